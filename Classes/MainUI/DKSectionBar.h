#pragma once
// DKSectionBar: a thin bar holding a sideways-scrolling row of segments, one per form section or
// sub-list tab (90 points each, titles cut to 6 characters and ".."). The segmented control is
// inside a scroll view (tag kScrollTag) and keeps the selection; a change goes to the delegate.
#include <memory>
#include <string>
#include <vector>

#include "Platform/Base/Value.h"
#include "Platform/UI/Toolbar.h"

namespace ui {
class ScrollView;
class SegmentedControl;
}  // namespace ui

class DKSectionBarDelegate {
public:
    virtual ~DKSectionBarDelegate() = default;
    // The user chose another segment; `sender.selectedSegmentIndex()` tells which.
    virtual void changeSection(ui::SegmentedControl& sender) = 0;
};

class DKSectionBar : public ui::Toolbar {
public:
    static constexpr int kTag = -321;
    static constexpr int kScrollTag = -876;
    static constexpr double kHeight = 36;
    static constexpr double kSegmentWidth = 90;
    static constexpr double kSegmentHeight = 30;

    explicit DKSectionBar(ui::Rect frame = {});
    static std::shared_ptr<DKSectionBar> initWithFrame(ui::Rect frame);
    std::string className() const override { return "DKSectionBar"; }

    // Where the scroll view goes for `count` segments on a bar `barWidth` wide.
    static ui::Rect scrollFrame(double barWidth, std::size_t count);
    // A segment's title: the first 6 characters and ".." when longer.
    static std::string segmentTitle(const std::string& label);

    // One segment per item's "lbl".
    void addSectionBarItems_delegate(const base::Value& items, const std::weak_ptr<DKSectionBarDelegate>& delegate);
    // A first segment titled `title`, then one per item (segment k stands for item k-1).
    void addSectionBar_withItems_delegate(const std::string& title, const base::Value& items,
                                          const std::weak_ptr<DKSectionBarDelegate>& delegate);
    // New frame; the scroll view is placed for `count` segments (when there is one).
    void refreshFrame_itemsCount(ui::Rect frame, std::size_t count);

    std::shared_ptr<ui::SegmentedControl> segmentedControl() const;
    std::shared_ptr<ui::ScrollView> scrollView() const;

private:
    void addSegments(std::vector<std::string> titles, const std::weak_ptr<DKSectionBarDelegate>& delegate);
};
