/*
 * Builds a toolbar holding one horizontally scrolling row of segments, one per title, and reports
 * selection changes to a delegate. Both public add methods collect titles through titlesOf and
 * hand them to addSegments. addSegments shortens each title with segmentTitle, sizes a scroll view
 * with scrollFrame and puts a segmented control as wide as all the segments inside it. The scroll
 * view is found again later only by its tag, through scrollView(), which refreshFrame_itemsCount
 * and segmentedControl() rely on.
 */
#include "Classes/MainUI/DKSectionBar.h"

#include "Classes/Core/DKUserDefaults.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/SegmentedControl.h"

namespace {

constexpr std::size_t kTitleLimit = 6;

// The byte offset of character `n` of UTF-8 `text` (its size when shorter).
std::size_t characterOffset(const std::string& text, std::size_t n) {
    std::size_t offset = 0;
    // Each pass steps over one lead byte and then every continuation byte (10xxxxxx), so one pass
    // is one character. For "ab" followed by a two-byte character and n = 3, the result is 4. A
    // text shorter than n stops at its size, and an empty text gives 0.
    for (std::size_t count = 0; offset < text.size() && count < n; ++count) {
        ++offset;
        while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
    }
    return offset;
}

// `titles` followed by every item's "lbl".
std::vector<std::string> titlesOf(const base::Value& items, std::vector<std::string> titles) {
    // Anything other than an array adds nothing, so the result is just the titles passed in. Each
    // array element adds exactly one entry, so segment positions stay aligned with item positions.
    if (items.is_array())
        for (const base::Value& item : items) titles.push_back(base::textAt(item, "lbl"));
    return titles;
}

}  // namespace

DKSectionBar::DKSectionBar(ui::Rect frame) : ui::Toolbar(frame) {
    setBarStyle(ui::BarStyle::Default);
    setTintColor(DKUserDefaults::instance().skin_segmentedControlColor());
}

std::shared_ptr<DKSectionBar> DKSectionBar::initWithFrame(ui::Rect frame) { return std::make_shared<DKSectionBar>(frame); }

ui::Rect DKSectionBar::scrollFrame(double barWidth, std::size_t count) {
    const double wide = kSegmentWidth * static_cast<double>(count);
    // When the segments are wider than the bar, the scroll view spans the bar less 10 points on
    // each side and scrolls. For 5 segments on a 320-point bar (450 > 320) this gives {10, 3, 300,
    // 30}.
    if (wide > barWidth) return ui::Rect{10, 3, barWidth - 20, kSegmentHeight};
    // Otherwise it is exactly as wide as the segments and centred: 3 segments on 320 points give x
    // = (320 - 270) / 2 = 25.
    return ui::Rect{(barWidth - wide) / 2, 3, wide, kSegmentHeight};
}

std::string DKSectionBar::segmentTitle(const std::string& label) {
    const std::size_t cut = characterOffset(label, kTitleLimit);
    // Only a label longer than kTitleLimit characters is cut, so "abcdefgh" becomes "abcdef..". A
    // label of exactly 6 characters, or an empty one, comes back unchanged.
    return cut < label.size() ? label.substr(0, cut) + ".." : label;
}

void DKSectionBar::addSectionBarItems_delegate(const base::Value& items,
                                               const std::weak_ptr<DKSectionBarDelegate>& delegate) {
    addSegments(titlesOf(items, {}), delegate);
}

void DKSectionBar::addSectionBar_withItems_delegate(const std::string& title, const base::Value& items,
                                                    const std::weak_ptr<DKSectionBarDelegate>& delegate) {
    addSegments(titlesOf(items, {title}), delegate);
}

void DKSectionBar::addSegments(std::vector<std::string> titles, const std::weak_ptr<DKSectionBarDelegate>& delegate) {
    const std::size_t n = titles.size();
    // The width comes from the title count, which shortening the titles does not change.
    const double wide = kSegmentWidth * static_cast<double>(n);
    for (auto& t : titles) t = segmentTitle(t);

    auto scroll = ui::ScrollView::create(scrollFrame(bounds().width(), n));
    scroll->setBackgroundColor(ui::Color::clear());
    scroll->setScrollEnabled(true);
    scroll->setShowsHorizontalScrollIndicator(false);
    // The scroll view resizes the same way the bar itself does.
    scroll->setAutoresizingMask(autoresizingMask());
    scroll->setTag(kScrollTag);
    // The content is as wide as every segment together, so the row scrolls exactly when this
    // exceeds the scroll view's own width.
    scroll->setContentSize(ui::Size{wide, kSegmentHeight});

    auto control = ui::SegmentedControl::create(titles);
    control->setFrame(ui::Rect{0, 0, wide, kSegmentHeight});
    control->setSegmentedControlStyle(ui::SegmentedControlStyle::Bar);
    // The skin's colour is a see-through wash meant to tint a bar; the segments draw their fill and
    // titles in it, which only reads when it is opaque and on a light ground.
    ui::Color tint = DKUserDefaults::instance().skin_segmentedControlColor();
    tint.a = 1;
    control->setTintColor(tint);
    control->setBackgroundColor(ui::Color::whiteColor());
    control->layer().cornerRadius = 4;
    control->layer().masksToBounds = true;
    // Segment 0 starts selected; with addSectionBar_withItems_delegate that is the extra title
    // segment.
    control->setSelectedSegmentIndex(0);
    // Only a weak reference to the delegate is held, and a delegate that is gone by the time of
    // the change gets no call.
    control->addTarget(delegate, ui::ControlEvent::ValueChanged, [delegate](ui::Control& sender) {
        if (auto target = delegate.lock()) target->changeSection(static_cast<ui::SegmentedControl&>(sender));
    });
    scroll->addSubview(control);
    addSubview(scroll);
}

void DKSectionBar::refreshFrame_itemsCount(ui::Rect frame, std::size_t count) {
    setFrame(frame);
    // Only the scroll view's frame is recomputed; its content size and the control keep the width
    // set in addSegments, so `count` has to be the number of segments the bar was built with.
    if (auto scroll = scrollView()) scroll->setFrame(scrollFrame(frame.width(), count));
}

std::shared_ptr<ui::ScrollView> DKSectionBar::scrollView() const {
    // Only direct subviews of the bar are searched, and the first tagged scroll view found is
    // returned.
    for (const auto& sub : subviews())
        if (sub->tag() == kScrollTag)
            if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(sub)) return scroll;
    return nullptr;
}

std::shared_ptr<ui::SegmentedControl> DKSectionBar::segmentedControl() const {
    auto scroll = scrollView();
    if (!scroll) return nullptr;
    // Returns the first segmented control in the scroll view, or null before any segments were
    // added.
    for (const auto& sub : scroll->subviews())
        if (auto control = std::dynamic_pointer_cast<ui::SegmentedControl>(sub)) return control;
    return nullptr;
}
