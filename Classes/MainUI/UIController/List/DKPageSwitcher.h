#pragma once
// The page switcher band ("VornRefreshTableHeaderView") as the lists that page by dragging use it:
// the data grid (ListCell) and the card lists place it below their last row (next page) or above
// their first (previous page), move it through its states while the user drags, and ask their
// screen for the page. The band registers itself by name with the factory
//
//     [](ui::Rect frame, int page, int totalPage, bool flag) -> std::shared_ptr<ui::View>
//
// (flag true: the next-page band at the end) and the view it makes is also a DKPageSwitcher. Where
// no such class is registered, makePageSwitcher gives a plain band that keeps the state only, so
// paging by dragging works all the same.
#include <memory>

#include "Platform/UI/View.h"

class DKPageSwitcher {
public:
    // 0 pulled far enough (release to load), 1 normal, 2 loading, 3 no further page this way.
    enum State { kPulling = 0, kNormal = 1, kLoading = 2, kNoMore = 3 };
    static constexpr double kHeight = 65;

    virtual ~DKPageSwitcher() = default;
    virtual int state() const = 0;
    virtual void setState(int state) = 0;
    // The page line shows "当前为第%d页".
    virtual void refreshPage(int page) = 0;

    // A load has ended (or failed): a band that was pulled or loading rests again and answers
    // true. A band made at the end of its way stays as it was made, whatever happened the other way.
    bool settle() {
        if (state() == kNoMore) return false;
        setState(kNormal);
        return true;
    }
};

// The registered band, or the plain one; never null. The view is also a DKPageSwitcher.
std::shared_ptr<ui::View> makePageSwitcher(ui::Rect frame, int page, int totalPage, bool flag);
inline DKPageSwitcher* pageSwitcherOf(const std::shared_ptr<ui::View>& view) {
    return dynamic_cast<DKPageSwitcher*>(view.get());
}
