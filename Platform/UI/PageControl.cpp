/*
 * Keeps a page count and a current page, clamping the current page into 0 ... count - 1 (0 when
 * there are no pages). A tap moves one page at a time and sends ValueChanged only when the page
 * really moved.
 */
#include "Platform/UI/PageControl.h"

#include <algorithm>

namespace ui {

PageControl::PageControl(Rect frame) : Control(frame) { setOpaque(false); }

void PageControl::describeState(std::map<std::string, std::string>& out) const {
    Control::describeState(out);
    out["page"] = std::to_string(current_) + "/" + std::to_string(pages_);
}

void PageControl::setNumberOfPages(int n) {
    pages_ = std::max(0, n);
    // Shrinking keeps the current page in range. With 5 pages, on page 4, setNumberOfPages(3)
    // moves it to page 2. With 0 pages the std::max keeps the upper bound at 0, so clamp never
    // gets an inverted range.
    current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
    touch();
}

void PageControl::setCurrentPage(int page) { setProperty(current_, std::clamp(page, 0, std::max(0, pages_ - 1))); }

void PageControl::setHidesForSinglePage(bool on) { setProperty(hidesForSinglePage_, on); }

bool PageControl::isShowingNoDots() const { return isHidden() || pages_ == 0 || (hidesForSinglePage_ && pages_ <= 1); }

void PageControl::setPageIndicatorTintColor(std::optional<Color> c) { setProperty(tint_, std::move(c)); }

void PageControl::setCurrentPageIndicatorTintColor(std::optional<Color> c) { setProperty(currentTint_, std::move(c)); }

Size PageControl::sizeForNumberOfPages(int pages) const {
    // 7-point dots 9 points apart.
    if (pages <= 0) return Size{0, 37};
    // Example: 3 pages give 3 * 7 + 2 * 9 = 39 wide. The height is 37 for any count.
    return Size{7.0 * pages + 9.0 * (pages - 1), 37};
}

Size PageControl::sizeThatFits(Size) const { return sizeForNumberOfPages(pages_); }

void PageControl::didTapInside(Point p) {
    if (pages_ <= 1) return;
    // A tap at or right of the middle goes forward, one to the left goes back. The clamp then
    // makes a step past either end equal to the current page, so a left tap on the first page does
    // nothing.
    int page = p.x >= bounds().midX() ? current_ + 1 : current_ - 1;
    page = std::clamp(page, 0, pages_ - 1);
    if (page == current_) return;
    current_ = page;
    touch();
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

}  // namespace ui
