/*
 * Builds a two-label row. The constructor makes both bold labels and turns selection off,
 * initWithStyle_reuseIdentifier adds them to the content view once the shared object exists, and
 * show_withContent only replaces their text.
 */
#include "Classes/MainUI/UIController/Login/TableCellType1.h"

#include "Classes/Core/DKClassRegistry.h"
#include "Platform/UI/Font.h"

namespace {

const DKClassRegistrar<TableCellType1> registeredTableCellType1(
    "TableCellType1",
    [](ui::TableViewCellStyle style, std::string identifier) -> std::shared_ptr<ui::TableViewCell> {
        return TableCellType1::initWithStyle_reuseIdentifier(style, identifier);
    });

// Both labels share this setup: left-aligned bold 16-point black text on a clear background, with
// tag -1.
std::shared_ptr<ui::Label> makeLabel(ui::Rect frame) {
    auto label = ui::Label::create(frame);
    label->setTextAlignment(ui::TextAlignment::Left);
    label->setTag(-1);
    label->setFont(ui::Font::boldSystem(16));
    label->setTextColor(ui::Color::black());
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

}  // namespace

TableCellType1::TableCellType1(ui::TableViewCellStyle, std::string reuseIdentifier)
    : DKTableCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)),
      lbTitle_(makeLabel(ui::Rect{10, 10, 150, 25})),
      lbValue_(makeLabel(ui::Rect{170, 10, 160, 25})) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

std::shared_ptr<TableCellType1> TableCellType1::initWithStyle_reuseIdentifier(ui::TableViewCellStyle style,
                                                                             const std::string& reuseIdentifier) {
    // Cells must be built through this function; a cell made only with the constructor has no
    // labels in its content view.
    auto cell = std::make_shared<TableCellType1>(style, reuseIdentifier);
    cell->contentView()->addSubview(cell->lbTitle_);
    cell->contentView()->addSubview(cell->lbValue_);
    return cell;
}

void TableCellType1::show_withContent(const std::string& title, const std::string& content) {
    lbTitle_->setText(title);
    lbValue_->setText(content);
}
