/*
 * Makes the paging band for lists: the view registered as "VornRefreshTableHeaderView" when it is
 * a page switcher, otherwise a clear view that only holds state.
 */
#include "Classes/MainUI/UIController/List/DKPageSwitcher.h"

#include "Classes/Core/DKUserDefaults.h"

namespace {

// Keeps the state only; stands in when no band class is registered.
class PlainPageSwitcher : public ui::View, public DKPageSwitcher {
public:
    PlainPageSwitcher(ui::Rect frame, int page, int totalPage, bool flag) : ui::View(frame) {
        setBackgroundColor(ui::Color::clear());
        // Both ends count: page 3 of 3 gives kNoMore in either direction, and page 1 gives it for
        // the previous-page band.
        state_ = (page >= totalPage || (page <= 1 && !flag)) ? kNoMore : kNormal;
    }
    std::string className() const override { return "PageSwitcher"; }
    int state() const override { return state_; }
    void setState(int state) override { state_ = state; }
    void refreshPage(int) override {}

private:
    int state_ = kNormal;
};

}  // namespace

std::shared_ptr<ui::View> makePageSwitcher(ui::Rect frame, int page, int totalPage, bool flag) {
    if (const DKClass* cls = DKUserDefaults::instance().class_("VornRefreshTableHeaderView")) {
        auto view = cls->create<ui::View>(frame, page, totalPage, flag);
        if (view && pageSwitcherOf(view)) return view;
    }
    return std::make_shared<PlainPageSwitcher>(frame, page, totalPage, flag);
}
