#pragma once
// Page dots. A tap on the right half moves to the next page, on the left half to the previous
// one, and sends ValueChanged when the page changed.
#include "Platform/UI/Control.h"

namespace ui {

class PageControl : public Control {
public:
    explicit PageControl(Rect frame = {});
    static std::shared_ptr<PageControl> create(Rect frame = {}) { return std::make_shared<PageControl>(frame); }

    std::string className() const override { return "PageControl"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int n);  // negative: 0; the current page is kept within range
    int currentPage() const { return current_; }
    void setCurrentPage(int page);  // clamped to 0 ... pages - 1
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool on);
    // True when the dots are not shown (hidden, or a single page with hidesForSinglePage).
    bool isShowingNoDots() const;
    const std::optional<Color>& pageIndicatorTintColor() const { return tint_; }
    void setPageIndicatorTintColor(std::optional<Color> c);
    const std::optional<Color>& currentPageIndicatorTintColor() const { return currentTint_; }
    void setCurrentPageIndicatorTintColor(std::optional<Color> c);

    Size sizeForNumberOfPages(int pages) const;
    Size sizeThatFits(Size size) const override;

protected:
    void didTapInside(Point p) override;

private:
    int pages_ = 0;
    int current_ = 0;
    bool hidesForSinglePage_ = false;
    std::optional<Color> tint_, currentTint_;
};

}  // namespace ui
