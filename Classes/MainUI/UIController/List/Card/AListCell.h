#pragma once
// AListCell: the field area of one card row. The toolkit's card row makes it by name and feeds it
// the card field entries of its record; it lays them out as labels on the card's lines. The
// layout of the entries themselves (widths, lines, fonts) is the toolkit's.
//
// The entries' lines are as wide as the card; the row's content view may be narrower (an
// accessory, a section index at its right). The area ends with the content view, and when its
// fields would run past the area's right edge they are narrowed, in proportion, to end there.
#include <memory>
#include <utility>
#include <vector>

#include "Classes/Core/DKUIToolkit.h"
#include "Platform/UI/View.h"

class AListCell : public ui::View, public DKCardFieldArea {
public:
    // Cards lower than this keep their text centred in a row of kShortCardRowHeight.
    static constexpr double kShortCardLimit = 28;
    static constexpr double kShortCardRowHeight = 44;
    static constexpr double kIconSize = 24;
    static constexpr double kIconPitch = 28;
    static constexpr double kLeftMargin = 10;

    explicit AListCell(ui::Rect frame);
    static std::shared_ptr<AListCell> initWithFrame(ui::Rect frame);
    std::string className() const override { return "AListCell"; }

    // One label per entry, image fields ("S") left out.
    void addFieldOfCell(const base::Value& entries) override;

    void layoutSubviews() override;

private:
    // Each field's label with the frame its entry gives it.
    std::vector<std::pair<std::shared_ptr<ui::View>, ui::Rect>> fields_;
};
