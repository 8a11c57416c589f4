#pragma once
// DKScrollPageView: pages laid side by side in a horizontally paged scroll view, with page dots
// and a slide-bar picture along the bottom edge. Only the current page is shown; the others are
// hidden until they become current. Each change of the current page made by scrolling posts
// "PageViewTitle" (object: this view, userInfo {"index": the new page index}).
//
// Made with create(); the view is its scroll view's delegate.
#include <memory>
#include <vector>

#include "Platform/UI/ImageView.h"
#include "Platform/UI/PageControl.h"
#include "Platform/UI/ScrollView.h"

class DKScrollPageView : public ui::View, public ui::ScrollViewDelegate {
public:
    static constexpr const char* kPageViewTitleNotification = "PageViewTitle";

    explicit DKScrollPageView(ui::Rect frame = {});
    static std::shared_ptr<DKScrollPageView> create(ui::Rect frame = {});
    std::string className() const override { return "DKScrollPageView"; }

    // Builds the scroll view, the slide bar and the page dots (create() does it).
    void initView();

    void setPages(std::vector<std::shared_ptr<ui::View>> pages);
    const std::vector<std::shared_ptr<ui::View>>& getPageArray() const { return pages_; }
    // The page at the page control's current index (null when there is none).
    std::shared_ptr<ui::View> currentViewController() const;
    void showPage_animated(int index, bool animated);
    // Hides every page but `page`.
    void viewAppear(const ui::View* page);
    void viewWillAppear(bool animated);
    void viewDidAppear(bool animated) { (void)animated; }
    void viewWillDisappear(bool animated);
    void pageChangeAction();
    void willChangeToPage(int index);

    // ---- scroll view delegate ----
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) override;

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<ui::PageControl>& pageControl() const { return pageControl_; }
    const std::shared_ptr<ui::ImageView>& slideBar() const { return slideBar_; }

private:
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::PageControl> pageControl_;
    std::shared_ptr<ui::ImageView> slideBar_;
    std::vector<std::shared_ptr<ui::View>> pages_;
    bool pageControlUsed_ = false;
};
