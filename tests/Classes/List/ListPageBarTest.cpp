// The page bar of a list screen: its items page the screen's ListState, as the pulls of paging by
// dragging do, and a page is asked for only when one is due.
#include <gtest/gtest.h>

#include "Classes/MainUI/UIController/List/ListPageBar.h"
#include "testing/ClientApp.h"

namespace {

using base::Value;

// A list screen's paging side over a state of `total` pages, showing `page`.
class Pager : public ListPageBarDelegate {
public:
    ListState state;
    std::shared_ptr<ui::Toolbar> bar;
    std::vector<int> fetched;  // the pages asked for

    Pager(int page, int total) {
        state.beginRequest();
        state.applyReply(Value{{"rl", Value::array()}, {"tp", total}});
        state.setPage(page);
        state.setDataRefresh(true);
    }
    void search(ui::BarButtonItem&) override {}
    std::shared_ptr<ui::TextField> field() const { return pageField(); }

protected:
    ListState& pagedState() override { return state; }
    void fetchCurrentPage() override { fetched.push_back(state.page()); }
    std::shared_ptr<ui::Toolbar> pageBar() const override { return bar; }
};

}  // namespace

TEST(ListPageBar, ItemsPageTheListStateAndAskOnlyForADuePage) {
    testing::ClientApp app{{.repositoryResources = true}};
    enum Item { Previous = 0, Next = 2, Goto = 6, Reload = 8 };
    struct Case {
        const char* name;
        Item item;
        int page, total;
        const char* typed;  // the page field's text
        std::vector<int> fetched;
    };
    const Case cases[] = {
        {"previous", Previous, 3, 5, "", {2}},
        {"previous on the first page", Previous, 1, 5, "", {}},
        {"next", Next, 3, 5, "", {4}},
        {"next on the last page", Next, 5, 5, "", {}},
        {"goto", Goto, 1, 5, "4", {4}},
        {"goto the current page asks again", Goto, 2, 5, "2", {2}},
        {"goto beyond the last page", Goto, 1, 5, "9", {}},
        {"goto zero", Goto, 1, 5, "0", {}},
        {"goto letters", Goto, 1, 5, "abc", {}},
        {"goto the untouched field", Goto, 1, 5, "-", {}},
        {"reload", Reload, 3, 5, "", {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pager = std::make_shared<Pager>(c.page, c.total);
        pager->bar = DKUIToolkit::getPageBar_delegate(false, pager);
        pager->field()->setText(c.typed);
        EXPECT_TRUE(pager->bar->items()[c.item]->press());
        EXPECT_EQ(pager->fetched, c.fetched);
        EXPECT_EQ(pager->state.page(), c.fetched.empty() ? c.page : c.fetched.back());
        EXPECT_FALSE(pager->state.dataRefresh()) << "every paging action clears the refresh flag";
    }

    // First and last, which no item sends; and a screen without a bar.
    auto pager = std::make_shared<Pager>(3, 5);
    ui::BarButtonItem& sender = *DKUIToolkit::getPageBar_delegate(false, pager)->items()[0];
    pager->goFirst(sender);
    pager->goFirst(sender);
    pager->goLast(sender);
    pager->goLast(sender);
    pager->gotoPage(sender);
    EXPECT_EQ(pager->field(), nullptr);
    EXPECT_EQ(pager->fetched, (std::vector<int>{1, 5}));
}
