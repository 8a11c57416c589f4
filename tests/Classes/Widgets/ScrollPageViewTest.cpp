/*
 * Tests DKScrollPageView in a 320x200 frame attached to the app window. The fixture records the
 * "index" of each page-title notification that this view posts, using -1 when the index is
 * missing. The tests cover page layout and replacement, and switching the current page once a
 * scroll passes half a page, with a notification only when the page changes. They also cover page
 * visibility on appear and disappear, and scrolling driven by the page dots, which posts no
 * notifications.
 */
#include "WidgetsFixture.h"

#include "Classes/MainUI/DKScrollPageView.h"
#include "Platform/Base/NotificationCenter.h"

namespace {

std::vector<std::shared_ptr<ui::View>> makePages(int n) {
    std::vector<std::shared_ptr<ui::View>> pages;
    for (int i = 0; i < n; ++i) pages.push_back(ui::View::create());
    return pages;
}

std::vector<bool> shown(const DKScrollPageView& v) {
    std::vector<bool> out;
    // A page counts as shown when it is not hidden, so shown() gives one flag per page in page
    // order.
    for (const auto& p : v.getPageArray()) out.push_back(!p->isHidden());
    return out;
}

}  // namespace

class ScrollPageViewTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        view_ = DKScrollPageView::create(ui::Rect{0, 0, 320, 200});
        app().window().addSubview(view_);
        // Passing view_ as the sender limits the observer to notifications from this view.
        base::NotificationCenter::defaultCenter().addObserver(
            this, DKScrollPageView::kPageViewTitleNotification, view_.get(),
            [this](const base::Notification& n) { posted_.push_back(base::intAt(n.userInfo, "index", -1)); });
    }
    void TearDown() override {
        base::NotificationCenter::defaultCenter().removeObserver(this);
        WidgetsTest::TearDown();
    }
    std::shared_ptr<DKScrollPageView> view_;
    std::vector<int> posted_;
};

TEST_F(ScrollPageViewTest, PagesLieSideBySideAndOnlyTheFirstShows) {
    EXPECT_EQ(view_->slideBar()->frame(), (ui::Rect{100, 188, 120, 11}));
    EXPECT_EQ(view_->pageControl()->frame(), (ui::Rect{100, 187, 120, 11}));

    view_->setPages(makePages(3));
    // The content width is pages × view width: 3 × 320 = 960.
    EXPECT_EQ(view_->scrollView()->contentSize(), (ui::Size{960, 200}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(view_->getPageArray()[static_cast<std::size_t>(i)]->frame(), (ui::Rect{320.0 * i, 0, 320, 200}));
    EXPECT_EQ(shown(*view_), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(view_->pageControl()->numberOfPages(), 3);
    EXPECT_FALSE(view_->slideBar()->isHidden());
    EXPECT_FALSE(view_->pageControl()->isShowingNoDots());
    EXPECT_TRUE(posted_.empty());

    // New pages replace the old ones in the scroll view.
    auto old = view_->getPageArray();
    view_->setPages(makePages(1));
    for (const auto& p : old) EXPECT_FALSE(p->superview());
    // With a single page, the slide bar hides and the page control shows no dots.
    EXPECT_TRUE(view_->slideBar()->isHidden());
    EXPECT_TRUE(view_->pageControl()->isShowingNoDots());
}

TEST_F(ScrollPageViewTest, ScrollingPastHalfAPageChangesThePage) {
    view_->setPages(makePages(3));
    struct Step {
        double offset;
        int page;
        std::vector<int> posted;
    };
    // The page changes once the offset passes half a page: 100 / 320 ≈ 0.31 stays on 0, and 170 /
    // 320 ≈ 0.53 moves to 1. Offsets of 300 and 900 leave the page unchanged and post nothing new.
    // An offset past the end or below zero stays clamped to the last or first page.
    const Step steps[] = {
        {100, 0, {}},
        {170, 1, {1}},
        {300, 1, {1}},
        {500, 2, {1, 2}},
        {900, 2, {1, 2}},
        {1300, 2, {1, 2}},  // past the end: no such page
        {10, 0, {1, 2, 0}},
        {-200, 0, {1, 2, 0}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("offset " + std::to_string(s.offset));
        view_->scrollView()->setContentOffset(ui::Point{s.offset, 0});
        EXPECT_EQ(view_->pageControl()->currentPage(), s.page);
        EXPECT_EQ(posted_, s.posted);
        std::vector<bool> only(3, false);
        only[static_cast<std::size_t>(s.page)] = true;
        EXPECT_EQ(shown(*view_), only);
    }
    view_->viewWillDisappear(false);
    // Disappearing hides every page; appearing shows page 0 again.
    EXPECT_EQ(shown(*view_), (std::vector<bool>{false, false, false}));
    view_->viewWillAppear(false);
    EXPECT_EQ(shown(*view_), (std::vector<bool>{true, false, false}));
}

TEST_F(ScrollPageViewTest, ThePageDotsScrollWithoutReportingThePagesPassed) {
    view_->setPages(makePages(3));
    view_->pageControl()->setCurrentPage(2);
    view_->pageChangeAction();
    // Page 2 sits at 2 × 320 = 640.
    EXPECT_EQ(view_->scrollView()->contentOffset().x, 640);
    // Pages passed during the scroll driven by the dots post nothing.
    EXPECT_TRUE(posted_.empty());
    EXPECT_EQ(shown(*view_), (std::vector<bool>{false, false, true}));
    robot().advance(ui::ScrollView::kAnimationDuration);
    // Tracking is back once the scroll has ended.
    view_->scrollView()->setContentOffset(ui::Point{330, 0});
    // An offset of 330 / 320 ≈ 1.03 lands on page 1, which is posted because tracking has resumed.
    EXPECT_EQ(posted_, std::vector<int>{1});
}
