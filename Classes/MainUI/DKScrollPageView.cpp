/*
 * Lays pages side by side in a paging scroll view and keeps the page dots, the visible page and
 * the "PageViewTitle" posts in step. The page changes in two ways. A tap on the dots scrolls with
 * pageControlUsed_ set, so scroll reports are ignored until that scroll animation ends. A drag
 * reports offsets to scrollViewDidScroll, which derives the nearest page; willChangeToPage then
 * moves the dots, shows that page and posts. Either way, when scrolling stops the flag clears and
 * only the current page stays visible.
 */
#include "Classes/MainUI/DKScrollPageView.h"

#include <cmath>

#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Image.h"

DKScrollPageView::DKScrollPageView(ui::Rect frame) : ui::View(frame) {}

std::shared_ptr<DKScrollPageView> DKScrollPageView::create(ui::Rect frame) {
    auto view = std::make_shared<DKScrollPageView>(frame);
    // initView needs shared_from_this, which works only once a shared_ptr owns the view; that is
    // why construction goes through create.
    view->initView();
    return view;
}

void DKScrollPageView::initView() {
    setBackgroundColor(ui::Color::clear());
    const ui::Rect b = bounds();

    scrollView_ = ui::ScrollView::create(b);
    scrollView_->setPagingEnabled(true);
    scrollView_->setScrollEnabled(true);
    scrollView_->setBounces(true);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setScrollsToTop(false);
    scrollView_->setDelaysContentTouches(true);
    scrollView_->setCanCancelContentTouches(true);
    scrollView_->setDelegate(std::static_pointer_cast<DKScrollPageView>(shared_from_this()));
    addSubview(scrollView_);

    // Example: bounds 320x480 at the origin put the slide bar at x 100, y 468, size 120x11, and
    // the dots one point higher, over it.
    const double midX = b.origin.x + b.size.width / 2;
    const double bottom = b.origin.y + b.size.height;
    slideBar_ = ui::ImageView::create(ui::Rect{midX - 60, bottom - 12, 120, 11});
    slideBar_->setImage(ui::Image::named("pageSlidebar.png"));
    addSubview(slideBar_);

    pageControl_ = ui::PageControl::create(ui::Rect{midX - 60, bottom - 13, 120, 11});
    // The dots hide themselves for one page; the slide bar is hidden separately in setPages for
    // fewer than two.
    pageControl_->setHidesForSinglePage(true);
    std::weak_ptr<DKScrollPageView> weak = std::static_pointer_cast<DKScrollPageView>(shared_from_this());
    // The action holds the view weakly, so the page control does not keep its own superview alive.
    pageControl_->addAction(ui::ControlEvent::ValueChanged, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->pageChangeAction();
    });
    addSubview(pageControl_);

    pages_.clear();
}

void DKScrollPageView::setPages(std::vector<std::shared_ptr<ui::View>> pages) {
    // Old pages leave the scroll view first. Each new page i sits at x = i * width; three pages on
    // a 320-wide view give a content width of 960 and pages at 0, 320 and 640.
    for (auto& page : pages_) page->removeFromSuperview();
    pages_ = std::move(pages);
    slideBar_->setHidden(pages_.size() < 2);
    const ui::Size size = scrollView_->frame().size;
    scrollView_->setContentSize(ui::Size{size.width * static_cast<double>(pages_.size()), size.height});
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        pages_[i]->setFrame(ui::Rect{size.width * static_cast<double>(i), 0, size.width, size.height});
        scrollView_->addSubview(pages_[i]);
    }
    pageControl_->setNumberOfPages(static_cast<int>(pages_.size()));
    // The dots are reset without posting a title, and page 0 is shown without animation; with no
    // pages nothing is shown.
    pageControl_->setCurrentPage(0);
    showPage_animated(0, false);
}

std::shared_ptr<ui::View> DKScrollPageView::currentViewController() const {
    const int index = pageControl_->currentPage();
    // An index outside the pages gives null, and viewAppear(null) then hides every page.
    if (index < 0 || static_cast<std::size_t>(index) >= pages_.size()) return nullptr;
    return pages_[static_cast<std::size_t>(index)];
}

void DKScrollPageView::showPage_animated(int index, bool animated) {
    const ui::Size size = scrollView_->frame().size;
    // The scroll happens for any index, but only an index within the pages changes which page is
    // visible.
    scrollView_->scrollRectToVisible(ui::Rect{size.width * index, 0, size.width, size.height}, animated);
    if (index >= 0 && static_cast<std::size_t>(index) < pages_.size())
        viewAppear(pages_[static_cast<std::size_t>(index)].get());
}

void DKScrollPageView::viewAppear(const ui::View* page) {
    // Pages are hidden rather than removed, so they keep their frames in the scroll view.
    for (auto& p : pages_) p->setHidden(p.get() != page);
}

void DKScrollPageView::viewWillAppear(bool animated) {
    (void)animated;
    viewAppear(currentViewController().get());
}

void DKScrollPageView::viewWillDisappear(bool animated) {
    (void)animated;
    for (auto& p : pages_) p->setHidden(true);
}

void DKScrollPageView::pageChangeAction() {
    // The scroll that follows would report the pages it passes; the page dots already know.
    pageControlUsed_ = true;
    showPage_animated(pageControl_->currentPage(), true);
}

void DKScrollPageView::willChangeToPage(int index) {
    // A scroll that stays on the same page posts nothing, however many offsets it reports.
    if (index == pageControl_->currentPage()) return;
    pageControl_->setCurrentPage(index);
    viewAppear(currentViewController().get());
    base::Value info = base::Value::object();
    info["index"] = index;
    base::NotificationCenter::defaultCenter().post(kPageViewTitleNotification, this, std::move(info));
}

void DKScrollPageView::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (pageControlUsed_) return;
    const double width = scrollView.frame().size.width;
    if (width <= 0) return;
    // A page becomes current once more than half of it is in view. With width 320: offset 470
    // gives floor(0.97) + 1 = 1, and offset 500 gives floor(1.06) + 1 = 2.
    const double page = std::floor((scrollView.contentOffset().x - width / 2) / width) + 1;
    // A bounce past either edge yields pages outside the range, such as -1 at offset -200, and
    // these are ignored.
    if (page >= 0 && page < static_cast<double>(pages_.size())) willChangeToPage(static_cast<int>(page));
}

void DKScrollPageView::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    (void)scrollView;
    // A drag ends here and a scroll started by the dots ends below; both clear the flag so later
    // drags are tracked again.
    pageControlUsed_ = false;
    viewAppear(currentViewController().get());
}

void DKScrollPageView::scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) {
    (void)scrollView;
    pageControlUsed_ = false;
    viewAppear(currentViewController().get());
}
