/*
 * Builds the row cell for one saved account. The factory registered under the cell's name makes
 * each cell, and the constructor creates the two value labels. initWithStyle_reuseIdentifier then
 * lays out grey captions and value labels side by side in the content view. Callers fill in the
 * values through lbValue1 and lbValue2.
 */
#include "Classes/MainUI/UIController/Login/AccountTableCell.h"

#include "Classes/Core/DKClassRegistry.h"
#include "Platform/UI/Font.h"

namespace {

const DKClassRegistrar<AccountTableCell> registeredAccountTableCell(
    "AccountTableCell",
    [](ui::TableViewCellStyle style, std::string identifier) -> std::shared_ptr<ui::TableViewCell> {
        return AccountTableCell::initWithStyle_reuseIdentifier(style, identifier);
    });

// Every label gets left alignment, bold 16-point type and a clear background. Only the frame,
// colour and starting text differ. The text is empty by default, as it is for both value labels.
std::shared_ptr<ui::Label> makeLabel(ui::Rect frame, const ui::Color& color, const std::string& text = {}) {
    auto label = ui::Label::create(frame);
    label->setTextAlignment(ui::TextAlignment::Left);
    label->setFont(ui::Font::boldSystem(16));
    label->setTextColor(color);
    label->setBackgroundColor(ui::Color::clear());
    label->setText(text);
    return label;
}

}  // namespace

// The style that was asked for is dropped, and Default is used for every cell.
AccountTableCell::AccountTableCell(ui::TableViewCellStyle, std::string reuseIdentifier)
    : DKTableCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)),
      lbValue1_(makeLabel(ui::Rect{50, 10, 100, 25}, ui::Color::black())),
      lbValue2_(makeLabel(ui::Rect{190, 10, 100, 25}, ui::Color::black())) {}

std::shared_ptr<AccountTableCell> AccountTableCell::initWithStyle_reuseIdentifier(ui::TableViewCellStyle style,
                                                                                 const std::string& reuseIdentifier) {
    // The labels are added after the cell exists because they go into its contentView. The order
    // of addSubview places caption, member value, caption and user value left to right, at x 5,
    // 50, 140 and 190.
    auto cell = std::make_shared<AccountTableCell>(style, reuseIdentifier);
    const ui::Color grey = ui::Color::white(0.5);
    auto content = cell->contentView();
    content->addSubview(makeLabel(ui::Rect{5, 10, 40, 25}, grey, "会员:"));
    content->addSubview(cell->lbValue1_);
    content->addSubview(makeLabel(ui::Rect{140, 10, 40, 25}, grey, "用户:"));
    content->addSubview(cell->lbValue2_);
    return cell;
}
