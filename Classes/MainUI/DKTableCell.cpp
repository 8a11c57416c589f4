/*
 * Registers DKTableCell under its class name, and after the platform's layout stretches some
 * content subviews down toward the bottom of the cell.
 */
#include "Classes/MainUI/DKTableCell.h"

#include "Classes/Core/DKClassRegistry.h"
#include "Platform/Services/WebView.h"

namespace {

// Built during static initialisation, so the registry can create the class by name, as
// tableCell_withClass_withIdentifier does.
const DKClassRegistrar<DKTableCell> registeredDKTableCell(
    "DKTableCell", [](ui::TableViewCellStyle style, std::string identifier) -> std::shared_ptr<ui::TableViewCell> {
        return std::make_shared<DKTableCell>(style, std::move(identifier));
    });

}  // namespace

DKTableCell::DKTableCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {}

bool DKTableCell::fillsCellHeight(const ui::View& view) {
    // Web views are matched by type and the others only by className, so subclasses that report
    // another name are left alone.
    if (dynamic_cast<const svc::WebView*>(&view)) return true;
    std::string name = view.className();
    return name == "DKControl" || name == "DKImageView";
}

void DKTableCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    double cellHeight = bounds().height();
    for (const auto& sub : contentView()->subviews()) {
        if (!fillsCellHeight(*sub)) continue;
        ui::Rect f = sub->frame();
        // The height is measured from the view's own y: a 60-point cell with a subview at y 8
        // gives 60 - 8 - 10 = 42.
        sub->setFrame(ui::Rect{f.x(), f.y(), f.width(), cellHeight - f.y() - 10});
    }
}
