/*
 * Lays out, draws and hit-tests the tab grid, and builds the breadcrumb strip's buttons. The
 * grid's geometry follows from its width alone: three columns with 10-point gaps. rectForTab maps
 * an index to a frame, tabAt maps a point back, draw paints only the rows inside the clip, and
 * touchesEnded records the selection and tells the delegate. The strip sizes its buttons to their
 * titles in layoutSubviews, and each button reports its index through tabTapped.
 */
#include "Classes/MainUI/UIController/List/Tree/DKTabViews.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "Platform/Gfx/TextMetrics.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Label.h"

namespace {

const ui::Color kTabColour = ui::Color::whiteColor();
const ui::Color kTabBorder = ui::Color::rgba(0.75, 0.78, 0.82);
// The selected colour fills and borders a selected grid tab and is the background of every strip
// button.
const ui::Color kSelectedColour = ui::Color::rgba(0.05, 0.48, 0.85);
const ui::Color kTitleColour = ui::Color::rgba(0.15, 0.15, 0.15);
constexpr double kTitleSize = 15;

}  // namespace

// ---- grid ----

DKTabGrid::DKTabGrid(ui::Rect frame) : ui::View(frame) {}

std::string DKTabGrid::text() const {
    std::string out;
    for (const auto& t : titles_) {
        if (!out.empty()) out += "\n";
        out += t;
    }
    return out;
}

std::vector<ui::AccessibilityElement> DKTabGrid::accessibilityElements() const {
    std::vector<ui::AccessibilityElement> out;
    out.reserve(titles_.size());
    for (std::size_t i = 0; i < titles_.size(); ++i) out.push_back({titles_[i], rectForTab(i)});
    return out;
}

// New titles clear the selection, so tapping the first tab is reported again.
void DKTabGrid::setTabItems(std::vector<std::string> titles) {
    titles_ = std::move(titles);
    selected_ = kNoSelection;
    setNeedsDisplay();
}

// Two gaps shared out among three columns: width 320 gives (320 − 20) / 3 = 100; widths under 20
// give 0.
double DKTabGrid::tabWidth(double width) const {
    return std::max(0.0, (width - kSpacing * (kColumns - 1)) / kColumns);
}

// E.g. index 4 at width 320: column 1, row 1, giving x 110, y 50, 100 by 40.
ui::Rect DKTabGrid::rectForTab(std::size_t index) const {
    const double w = tabWidth(bounds().width());
    const double col = static_cast<double>(index % kColumns);
    const double row = static_cast<double>(index / kColumns);
    return ui::Rect{col * (w + kSpacing), row * (kTabHeight + kSpacing), w, kTabHeight};
}

std::size_t DKTabGrid::tabAt(ui::Point p) const {
    const double w = tabWidth(bounds().width());
    // Negative coordinates are turned away before the casts to unsigned, and a zero width would
    // make every point land in column 0.
    if (p.x < 0 || p.y < 0 || w <= 0) return kNoSelection;
    const auto col = static_cast<std::size_t>(p.x / (w + kSpacing));
    const auto row = static_cast<std::size_t>(p.y / (kTabHeight + kSpacing));
    if (col >= static_cast<std::size_t>(kColumns)) return kNoSelection;
    const std::size_t index = row * kColumns + col;
    if (index >= titles_.size()) return kNoSelection;
    const ui::Rect r = rectForTab(index);
    // A point in a gap falls inside a step but outside the tab: x 105 at width 320 gives column 0,
    // whose tab ends at 100, so no tab.
    if (p.x > r.origin.x + r.size.width || p.y > r.origin.y + r.size.height) return kNoSelection;
    return index;
}

ui::Size DKTabGrid::sizeThatFits(ui::Size size) const {
    if (titles_.empty()) return ui::Size{size.width, 0};
    const std::size_t rows = (titles_.size() + kColumns - 1) / kColumns;
    // Rows rounded up, each a tab and a gap, with no gap after the last: 4 titles give 2 rows and
    // 2 × 50 − 10 = 90.
    return ui::Size{size.width, static_cast<double>(rows) * (kTabHeight + kSpacing) - kSpacing};
}

void DKTabGrid::touchesEnded(const std::vector<ui::Touch>& touches) {
    if (touches.empty()) return;
    const std::size_t index = tabAt(touches.front().location);
    // Only the first touch counts, and tapping the already selected tab tells the delegate
    // nothing.
    if (index == kNoSelection || index == selected_) return;
    selected_ = index;
    setNeedsDisplay();
    if (auto d = delegate_.lock()) d->tabBar_tabSelected(*this, index);
}

void DKTabGrid::draw(cairo_t* cr, const ui::Rect& bounds) const {
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const double step = kTabHeight + kSpacing;
    // Only rows that meet the clip are drawn: clip y 120 to 220 with a step of 50 gives rows 2 to
    // 5, the extra row covering one cut at the bottom.
    const std::size_t firstRow = y1 > 0 ? static_cast<std::size_t>(y1 / step) : 0;
    const std::size_t lastRow = static_cast<std::size_t>(std::max(0.0, std::min(y2, bounds.height()) / step)) + 1;
    const gfx::FontSpec font{kTitleSize, false, false};
    for (std::size_t row = firstRow; row <= lastRow; ++row) {
        for (std::size_t col = 0; col < static_cast<std::size_t>(kColumns); ++col) {
            const std::size_t index = row * kColumns + col;
            // The first index past the titles ends both loops.
            if (index >= titles_.size()) return;
            const ui::Rect r = rectForTab(index);
            const bool selected = index == selected_;
            gfx::Renderer::roundedRect(cr, r, 6);
            gfx::Renderer::setSource(cr, selected ? kSelectedColour : kTabColour);
            // The path is kept after the fill so the same rounded rectangle is stroked.
            cairo_fill_preserve(cr);
            gfx::Renderer::setSource(cr, selected ? kSelectedColour : kTabBorder);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            // ceil(15 × 1.4) = 21, so the text sits (40 − 21) / 2 = 9.5 points down, inset 4
            // points from each side.
            const double lineHeight = std::ceil(kTitleSize * 1.4);
            const ui::Rect textRect{r.origin.x + 4, r.origin.y + (kTabHeight - lineHeight) / 2, r.size.width - 8,
                                    lineHeight};
            gfx::Renderer::drawText(cr, titles_[index], font, selected ? ui::Color::whiteColor() : kTitleColour,
                                    textRect, ui::TextAlignment::Center, 1);
        }
    }
}

// ---- breadcrumb ----

DKTabStrip::DKTabStrip(ui::Rect frame) : ui::View(frame) {}

void DKTabStrip::setTabItems(std::vector<std::string> titles) {
    titles_ = std::move(titles);
    // Iterates over a copy, since removing a view changes the subviews list.
    for (auto sub : std::vector<std::shared_ptr<ui::View>>(subviews())) sub->removeFromSuperview();
    selected_ = kStripSelection;
    // The buttons capture the strip weakly, so they don't keep it alive; shared_from_this needs
    // the strip to be owned by a shared_ptr.
    std::weak_ptr<DKTabStrip> weakSelf = std::static_pointer_cast<DKTabStrip>(shared_from_this());
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        auto tab = ui::Button::create(ui::ButtonType::Custom);
        tab->setTitle(titles_[i]);
        tab->setTitleColor(ui::Color::whiteColor());
        tab->setBackgroundColor(kSelectedColour);
        tab->layer().cornerRadius = 6;
        tab->setSelected(true);
        tab->addTarget(weakSelf, ui::ControlEvent::TouchUpInside, [weakSelf, i](ui::Control&) {
            if (auto self = weakSelf.lock()) self->tabTapped(i);
        });
        addSubview(tab);
    }
    setNeedsLayout();
}

void DKTabStrip::layoutSubviews() {
    const gfx::FontSpec font = ui::Font::system(15).spec();
    double x = 6;
    const double h = std::max(0.0, bounds().height() - 12);
    std::size_t i = 0;
    for (const auto& sub : subviews()) {
        auto tab = std::dynamic_pointer_cast<ui::Button>(sub);
        if (!tab || i >= titles_.size()) continue;
        // Each button is its title's width plus 20, capped at 140, with 6-point margins and gaps;
        // views that are not buttons are skipped and use no title.
        const double w = std::min(140.0, gfx::TextMetrics::measure(titles_[i++], font).width + 20);
        tab->setFrame(ui::Rect{x, 6, w, h});
        x += w + 6;
    }
}

void DKTabStrip::tabTapped(std::size_t index) {
    // selected_ stays at kStripSelection and is not changed here, so any tab index reaches the
    // delegate.
    if (index == selected_) return;
    if (auto d = delegate_.lock()) d->tabBar_tabSelected(*this, index);
}
