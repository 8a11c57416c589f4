/*
 * Builds the login box and serves as its own table's data source. The constructor only sets the
 * frame; initWithPoint runs once the box is held by a shared pointer, because it hands the box to
 * the table as data source and delegate. The table then asks for two or three rows.
 * cellForRowAtIndexPath maps each row index to a Party, User or Password kind, builds that kind's
 * cell once and keeps a pointer to its field. The fields are filled from DKUserDefaults when cells
 * are made, and from refreshTextField later. The buttons reach the delegate through weak
 * references captured in their actions.
 */
#include "Classes/MainUI/UIController/Login/DKLoginView.h"

#include "Classes/Core/DKUserDefaults.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/TableViewCell.h"

// initWithPoint sets this same frame again; the constructor alone creates no table and no fields.
DKLoginView::DKLoginView(ui::Point point) : ui::View(ui::Rect{point.x, point.y, kWidth, kHeight}) {}

DKLoginView::~DKLoginView() = default;

DKUserDefaults& DKLoginView::defaults() { return DKUserDefaults::instance(); }

void DKLoginView::initWithPoint(ui::Point point) {
    setFrame(ui::Rect{point.x, point.y, kWidth, kHeight});

    // Systems before version 7 get a grouped table; later ones get a plain one.
    auto style = ui::Device::current().systemVersionNumber() < 7 ? ui::TableViewStyle::Grouped
                                                                 : ui::TableViewStyle::Plain;
    tableView_ = ui::TableView::create(ui::Rect{}, style);
    tableView_->setBackgroundColor(ui::Color::clear());
    tableView_->setAllowsSelection(false);
    tableView_->setScrollEnabled(false);
    tableView_->setSeparatorColor(tableSeparatorColor());
    // shared_from_this only works once a shared pointer owns the box, which is why this set-up
    // cannot live in the constructor.
    auto self = std::static_pointer_cast<DKLoginView>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));

    // A build-fixed or hidden member is still sent: its field lives outside the table.
    if (defaults().isHidePartyId()) {
        // makeRow never builds a Party row while the member is hidden, because rowKind maps row 0
        // to User. This zero-sized field, added to no view, is the only member field and carries
        // the stored id.
        partyIdField_ = ui::TextField::create(ui::Rect{});
        partyIdField_->setText(defaults().current_PartyId());
    }
}

// ---- parts ----

namespace {

// Both button factories share this helper. The four flexible margins keep the button's size and
// let it float when the box is resized.
std::shared_ptr<ui::Button> imageButton(ui::Rect frame, ui::ImagePtr image) {
    auto button = ui::Button::create(ui::ButtonType::Custom, frame);
    button->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin |
                                ui::FlexibleBottomMargin);
    button->setBackgroundImage(std::move(image));
    return button;
}

}  // namespace

std::shared_ptr<ui::Button> DKLoginView::addButton_withImage_withDelegate_withSelector(ui::Rect frame,
                                                                                     ui::ImagePtr image,
                                                                                     DelegateRef target,
                                                                                     Selector action) {
    auto button = imageButton(frame, std::move(image));
    // The target is captured weakly, so a tap after the delegate is gone does nothing. Otherwise
    // the pointer-to-member call runs, for example doLogin, on the live delegate.
    button->addAction(ui::ControlEvent::TouchUpInside, [target, action](ui::Control&) {
        if (auto d = target.lock()) ((*d).*action)();
    });
    return button;
}

std::shared_ptr<ui::Button> DKLoginView::addButton_withImage_withSelector(ui::Rect frame, ui::ImagePtr image,
                                                                         Selector action) {
    // The delegate is looked up at the tap, so a box made before its delegate was set still works.
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    auto button = imageButton(frame, std::move(image));
    // Capturing the box weakly avoids a cycle from box to button to action and back to box.
    button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf, action](ui::Control&) {
        auto self = std::static_pointer_cast<DKLoginView>(weakSelf.lock());
        if (!self) return;
        if (auto d = self->delegate()) ((*d).*action)();
    });
    addSubview(button);
    return button;
}

std::shared_ptr<ui::Label> DKLoginView::addLabel_withTitle(ui::Rect frame, const std::string& text) const {
    auto label = ui::Label::create(frame);
    label->setText(text);
    label->setTextAlignment(ui::TextAlignment::Left);
    label->setFont(ui::Font::boldSystem(18));
    label->setTextColor(tableCellTitleColor());
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

std::shared_ptr<ui::TextField> DKLoginView::addTextField_withPlaceholder(ui::Rect frame,
                                                                        const std::string& placeholder) {
    auto field = ui::TextField::create(frame);
    field->setBorderStyle(ui::TextBorderStyle::None);
    field->setClearsOnBeginEditing(false);
    field->setReturnKeyType(ui::ReturnKeyType::Done);
    field->setTextColor(tableCellContentColor());
    field->setFont(ui::Font::boldSystem(18));
    field->setPlaceholder(placeholder);
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    // The Done key ends editing through textFieldDone. The cast skips any sender that is not a
    // text field, and the lock skips the call once the box is gone.
    field->addAction(ui::ControlEvent::EditingDidEndOnExit, [weakSelf](ui::Control& sender) {
        auto self = std::static_pointer_cast<DKLoginView>(weakSelf.lock());
        if (auto* f = dynamic_cast<ui::TextField*>(&sender); self && f) self->textFieldDone(*f);
    });
    return field;
}

// ---- the table ----

int DKLoginView::tableView_numberOfRowsInSection(ui::TableView&, int) { return defaults().isHidePartyId() ? 2 : 3; }

std::optional<double> DKLoginView::tableView_heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

// With the member shown, rows 0, 1 and 2 are Party, User and Password. With it hidden, row 0 is
// User and row 1 is Password. Any larger index falls to Password in both cases.
DKLoginView::Row DKLoginView::rowKind(int row) const {
    bool withParty = !defaults().isHidePartyId();
    if (withParty) return row == 0 ? Row::Party : row == 1 ? Row::User : Row::Password;
    return row == 0 ? Row::User : Row::Password;
}

std::shared_ptr<ui::TableViewCell> DKLoginView::makeRow(Row kind) {
    auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "");
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    std::string title, placeholder;
    switch (kind) {
        case Row::Party: title = getPartyLabel(), placeholder = getPartyHolder(); break;
        case Row::User: title = getUserNameLabel(), placeholder = getUserNameHolder(); break;
        case Row::Password: title = getPasswordLabel(), placeholder = getPasswordHolder(); break;
    }
    auto label = addLabel_withTitle(ui::Rect{10, 10, 80, 25}, title);
    label->setTag(kRowLabelTag);
    cell->contentView()->addSubview(label);
    auto field = addTextField_withPlaceholder(ui::Rect{80, 10, 180, 25}, placeholder);
    cell->contentView()->addSubview(field);
    switch (kind) {
        // The box keeps the row's field so that refreshTextField and the login code can reach it
        // whatever the table does with the cell.
        case Row::Party: partyIdField_ = field; break;
        case Row::User: userIdField_ = field; break;
        case Row::Password: pWordField_ = field; break;
    }
    return cell;
}

void DKLoginView::fillStoredValues() {
    DKUserDefaults& d = defaults();
    if (partyIdField_) partyIdField_->setText(d.current_PartyId());
    if (userIdField_) userIdField_->setText(d.current_UserId());
    // A password that the user chose not to remember is not shown again.
    if (pWordField_) pWordField_->setText(d.isSavePassword() ? d.current_Password() : std::string());
}

std::shared_ptr<ui::TableViewCell> DKLoginView::tableView_cellForRowAtIndexPath(ui::TableView&,
                                                                                const ui::IndexPath& indexPath) {
    Row kind = rowKind(indexPath.row);
    // Cells are stored by kind, using the Row value as index 0 to 2, so each kind gets at most one
    // cell whatever row index it appears at.
    auto& cell = cells_[static_cast<int>(kind)];
    if (!cell) {
        cell = makeRow(kind);
        // This refills every field made so far, not just the new one.
        fillStoredValues();
    }
    // Colours and secure entry are applied on every request, not only at creation, so a reload
    // such as the one in refreshImages reapplies them to kept cells.
    cell->setBackgroundColor(tableCellBgColor());
    for (auto* field : {partyIdField_.get(), userIdField_.get(), pWordField_.get()})
        if (field) field->setTextColor(tableCellContentColor());
    if (auto label = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(kRowLabelTag)))
        label->setTextColor(tableCellTitleColor());
    if (pWordField_) pWordField_->setSecureTextEntry(true);
    return cell;
}

// ---- refreshing ----

void DKLoginView::refreshImages() {
    // These buttons exist only once a subclass has made them, hence the null checks.
    if (loginButton_) loginButton_->setBackgroundImage(defaults().skin_btnLoginImg());
    if (settingButton_) settingButton_->setBackgroundImage(defaults().skin_btnConfigImg());
    tableView_->setSeparatorColor(tableSeparatorColor());
    tableView_->reloadData();
}

void DKLoginView::refreshTextField(const std::vector<std::string>& values) {
    // For example, values {"a", "b"} set the member to "a", the user to "b" and the password to
    // "".
    auto at = [&values](std::size_t i) { return i < values.size() ? values[i] : std::string(); };
    if (partyIdField_) partyIdField_->setText(at(0));
    if (userIdField_) userIdField_->setText(at(1));
    if (pWordField_) pWordField_->setText(at(2));
}

void DKLoginView::textFieldDone(ui::TextField& field) { field.resignFirstResponder(); }

// The base box ignores toggle changes.
void DKLoginView::switchValueChange(ui::Control&) {}
