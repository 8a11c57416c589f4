/*
 * Registers the pop-up option editor for the Options kind and, by name, for the dispatcher, then
 * drives it over an OptionSelection. open() locks the form's stack, runs setUp(context) and then
 * show(), which builds the selection before the list asks for rows. tableViewLocation() takes its
 * frame from placementFor() and adds the foot view once. A row tap closes an empty list, commits a
 * single-select choice, or toggles a tick. "确定" in the foot commits every tick through
 * selectAction(), while "取消" in the foot only closes.
 */
#include "Classes/MainUI/UIController/Form/Editors/PopUpSelectFieldViewController.h"

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/MainUI/DKTableViewController.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Platform/Geometry/Color.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableViewCell.h"

namespace {

using base::Value;

// open() returns false when the form's navigation stack is gone, and then nothing is shown.
const DKFieldEditorRegistrar registeredOptions(DKFieldEditorKind::Options, [](const DKFieldEditorContext& context) {
    return PopUpSelectFieldViewController::open(context);
});

// Registered by name only: the dispatcher hands a formula's reply to the form below this pop-up.
const DKClassRegistrar<PopUpSelectFieldViewController> registeredPopUp("PopUpSelectFieldViewController");

// Given to both foot buttons so that they move and stretch with the foot's width when the view
// resizes.
constexpr unsigned kKeepsSideDistances = ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleWidth;

// The centred, half-white hint under a list that scrolls. It is the whole foot of a single-select
// list, or sits above the buttons of a multi-select one.
std::shared_ptr<ui::Label> hintLabel(ui::Rect frame) {
    auto hint = ui::Label::create(frame);
    hint->setText(PopUpSelectFieldViewController::kDragHint);
    hint->setTextAlignment(ui::TextAlignment::Center);
    hint->setTextColor(ui::Color::white(0.5));
    hint->setBackgroundColor(ui::Color::clear());
    return hint;
}

}  // namespace

// ======================================================================== placement

PopUpSelectFieldViewController::Placement PopUpSelectFieldViewController::placementFor(std::size_t count,
                                                                                         bool singleSelect,
                                                                                         double width, double height) {
    Placement p;
    const double n = static_cast<double>(count);
    // Without options there is one 50-high placeholder row, 20 below the middle, with no foot and
    // no scrolling.
    if (count == 0) {
        p.table = ui::Rect{0, height * 0.5 + 20, width, 50};
        return p;
    }
    // Each row takes 58 plus 12 overall; for example, 5 options need 5 * 58 + 12 = 302.
    const double content = n * 58 + 12;
    if (singleSelect) {
        // A single-select list is centred on the screen with no foot; on a 600-high view the 302
        // of 5 options starts at (600 - 302) / 2 = 149.
        const double y = (height - content) / 2;
        if (y >= 0) {
            p.table = ui::Rect{0, y, width, content};
            return p;
        }
        // Too tall to centre: the list scrolls from 20 down to 50 above the bottom, and a 30-high
        // hint waits just below the view's bottom edge.
        p.scrolls = true;
        p.foot = Placement::Foot::Hint;
        p.footFrame = ui::Rect{0, height, width, 30};
        p.table = ui::Rect{0, 20, width, height - 70};
        return p;
    }
    // A multi-select list keeps 60 for its buttons; 5 options on 600 start at (600 - 302 - 60) / 2
    // = 119.
    const double y = (height - content - 60) / 2;
    if (y >= 0) {
        p.foot = Placement::Foot::Buttons;
        p.footFrame = ui::Rect{0, height, width, 50};
        p.table = ui::Rect{0, y, width, content};
        return p;
    }
    // Too tall with buttons, for example 20 options needing 1172 on a 600-high view: the list
    // scrolls between 20 and 100 above the bottom, and an 80-high foot holds both the hint and the
    // buttons.
    p.scrolls = true;
    p.foot = Placement::Foot::HintAndButtons;
    p.footFrame = ui::Rect{0, height, width, 80};
    p.table = ui::Rect{0, 20, width, height - 100};
    return p;
}

// ======================================================================== set-up and showing

std::shared_ptr<PopUpSelectFieldViewController> PopUpSelectFieldViewController::create() {
    return std::make_shared<PopUpSelectFieldViewController>();
}

// The form's stack is held weakly, so the editor opens only while that stack still exists; setUp
// must run before show().
bool PopUpSelectFieldViewController::open(const DKFieldEditorContext& context) {
    auto nav = context.nav.lock();
    if (!nav) return false;
    auto editor = create();
    editor->setUp(context);
    editor->show(nav);
    return true;
}

void PopUpSelectFieldViewController::show(const std::shared_ptr<ui::NavigationController>& nav) {
    if (!nav) return;
    // The form gives up its keyboard layout before it is covered.
    if (auto* keyboard = dynamic_cast<DKKeyboardDelegate*>(nav->visibleViewController().get()))
        keyboard->keyboardDidHidden(base::Notification{});
    // The ticks are set before the list first asks for its rows.
    selection();
    DKPopupViewController::show(nav);
}

// Turns scrolling on or off on each call. The foot view is made only once, and only after the view
// has loaded, so later calls reuse the first foot.
ui::Rect PopUpSelectFieldViewController::tableViewLocation() {
    const Placement p = placementFor(selection().count(), isSingleSelect(), width(), height());
    if (auto table = tableView()) table->setScrollEnabled(p.scrolls);
    if (!footView_ && p.foot != Placement::Foot::None && isViewLoaded()) {
        footView_ = makeFootView(p);
        view()->addSubview(footView_);
    }
    return p.table;
}

// Buttons are 80 wide with a 35 margin on each side: cancel sits at x 35 and confirm at width -
// 115. They are 10 from the top, or 25 when a 20-high hint sits above them.
std::shared_ptr<ui::View> PopUpSelectFieldViewController::makeFootView(const Placement& p) {
    const double w = p.footFrame.width();
    if (p.foot == Placement::Foot::Hint) return hintLabel(p.footFrame);
    auto foot = ui::View::create(p.footFrame);
    foot->setBackgroundColor(ui::Color::clear());
    double buttonTop = 10;
    if (p.foot == Placement::Foot::HintAndButtons) {
        foot->addSubview(hintLabel(ui::Rect{0, 0, w, 20}));
        buttonTop = 25;
    }
    auto cancel = ui::Button::create(ui::ButtonType::RoundedRect, ui::Rect{35, buttonTop, 80, 30});
    cancel->setTitle(std::string(kCancelTitle));
    cancel->setTag(kCancelTag);
    cancel->setAutoresizingMask(kKeepsSideDistances);
    // Cancel in the foot runs close(), so it writes nothing and leaves the options' "s" marks as
    // they were.
    cancel->addTarget(this, ui::ControlEvent::TouchUpInside, &PopUpSelectFieldViewController::close);
    auto confirm = ui::Button::create(ui::ButtonType::RoundedRect, ui::Rect{w - 115, buttonTop, 80, 30});
    confirm->setTitle(std::string(kConfirmTitle));
    confirm->setTag(kConfirmTag);
    confirm->setAutoresizingMask(kKeepsSideDistances);
    confirm->addTarget(this, ui::ControlEvent::TouchUpInside, &PopUpSelectFieldViewController::selectAction);
    foot->addSubview(cancel);
    foot->addSubview(confirm);
    return foot;
}

// ======================================================================== table

int PopUpSelectFieldViewController::tableView_numberOfRowsInSection(ui::TableView&, int) {
    const std::size_t count = selection().count();
    // selectionType_ is updated only as a side effect of this row count, so it stays 0 until the
    // list has asked for its rows.
    selectionType_ = count > 0 ? 1 : 0;
    // An empty list still reports one row, which is the "无选项数据！" placeholder.
    return count > 0 ? static_cast<int>(count) : 1;
}

std::shared_ptr<ui::TableViewCell> PopUpSelectFieldViewController::optionCell(ui::TableView& tableView,
                                                                             const OptionSelection& selection,
                                                                             std::optional<std::size_t> index) {
    // Cells are reused, so both branches below reset the text colour, alignment, image, accessory
    // and selection style; otherwise a reused option row could keep a stale icon or tick.
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, kCellIdentifier);
    auto label = cell->textLabel();
    label->setFont(ui::Font::system(kFontSize));
    label->setNumberOfLines(2);
    // Without an index, or with one past the end, the cell becomes the grey, non-selectable
    // placeholder.
    if (!index || *index >= selection.count()) {
        label->setText(kNoOptionsText);
        label->setTextColor(ui::Color::white(1.0 / 3));
        label->setTextAlignment(ui::TextAlignment::Center);
        cell->imageView()->setImage(nullptr);
        cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        return cell;
    }
    label->setText(selection.label(*index));
    label->setTextColor(ui::Color::black());
    label->setTextAlignment(ui::TextAlignment::Left);
    // An icon that is not in the bundle leaves the label alone in the row.
    ui::Image::Ptr icon;
    // An icon found in the bundle is scaled to kIconSize on both sides.
    if (const std::string name = selection.iconName(*index); !name.empty())
        if (auto picture = ui::Image::named(name))
            icon = DKFunction::scaleAndRotateImage_width_height(*picture, kIconSize, kIconSize);
    cell->imageView()->setImage(icon);
    // The checkmark follows the editor's current tick, not the committed "s" mark.
    cell->setAccessoryType(selection.isTicked(*index) ? ui::TableViewCellAccessoryType::Checkmark
                                                      : ui::TableViewCellAccessoryType::None);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);
    return cell;
}

std::shared_ptr<ui::TableViewCell> PopUpSelectFieldViewController::tableView_cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
    OptionSelection& options = selection();
    // With no options, every row index draws the placeholder.
    if (options.count() == 0) return optionCell(tableView, options, std::nullopt);
    return optionCell(tableView, options, static_cast<std::size_t>(indexPath.row));
}

void PopUpSelectFieldViewController::tableView_didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath& indexPath) {
    // Taps that arrive while the pop-up is closing are ignored, so a choice cannot be written
    // twice.
    if (isClosing()) return;
    OptionSelection& options = selection();
    const auto row = static_cast<std::size_t>(indexPath.row);
    // A tap on the placeholder just closes the pop-up.
    if (options.count() == 0) {
        close();
    } else if (isSingleSelect()) {
        chooseSingle(row);
    } else {
        options.toggle(row);
        // Only the tapped cell is updated instead of reloading the list. An off-screen cell is
        // null here, and it picks up its tick when optionCell draws it again.
        if (auto cell = tableView.cellForRowAtIndexPath(indexPath))
            cell->setAccessoryType(options.isTicked(row) ? ui::TableViewCellAccessoryType::Checkmark
                                                         : ui::TableViewCellAccessoryType::None);
    }
    // Runs in every branch, including after close().
    tableView.deselectRowAtIndexPath(indexPath, true);
}

// ======================================================================== commits

void PopUpSelectFieldViewController::chooseSingle(std::size_t index) {
    // A row past the end of the list commits nothing.
    if (index >= selection().count()) return;
    // choose() makes this option the only one marked "s". The value is written before
    // afterSingleChoice runs and before the pop-up closes.
    const OptionChoice choice = selection().choose(index);
    writeChoice(choice);
    afterSingleChoice(choice);
    close();
}

void PopUpSelectFieldViewController::selectAction() {
    // Guards against a second "确定" while closing, which would write the choice again.
    if (isClosing()) return;
    writeChoice(selection().commit());
    // The form is reloaded only when it is a table controller, so that its rows show the new
    // value.
    if (auto table = std::dynamic_pointer_cast<DKTableViewController>(form())) table->reloadData();
    close();
}

void PopUpSelectFieldViewController::selectCancelAction() {
    auto nav = navigationController();
    // Acts only while this controller is on top of its stack; otherwise a second cancel could pop
    // the form itself.
    if (!nav || nav->topViewController() != shared_from_this()) return;
    restoreNavigationBar();
    nav->popViewController(true);
    followTheDevice();
}
