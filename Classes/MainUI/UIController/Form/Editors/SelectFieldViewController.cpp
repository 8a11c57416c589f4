/*
 * Runs the option editor as a pushed table screen over the same OptionFieldEditor set-up as the
 * pop-up, and draws its rows with the pop-up's optionCell. viewDidLoad adds "确定" for multi-select
 * lists and "取消" for all lists, then builds the selection. A single-select tap commits and pops; a
 * multi-select tap toggles a tick until selectAction commits. Every way out goes through popSelf.
 */
#include "Classes/MainUI/UIController/Form/Editors/SelectFieldViewController.h"

#include "Classes/MainUI/UIController/Form/Editors/PopUpSelectFieldViewController.h"
#include "Platform/Geometry/Color.h"
#include "Platform/UI/NavigationController.h"

std::shared_ptr<SelectFieldViewController> SelectFieldViewController::create() {
    return std::make_shared<SelectFieldViewController>();
}

void SelectFieldViewController::viewDidLoad() {
    setAddHelpButton(true);
    setHelpUrl(std::string(kHelpPage));
    DKTableViewController::viewDidLoad();
    setTitle(base::textAt(field(), "lbl"));
    // Only a multi-select list needs a confirm button, because a single-select tap commits at
    // once.
    if (!isSingleSelect())
        rightBarButton_withStyle_selector(kConfirmTitle, 2, &SelectFieldViewController::selectAction);
    leftBarButton_withStyle_selector(kCancelTitle, 0, &SelectFieldViewController::selectCancelAction);
    if (auto table = tableview()) table->setBackgroundColor(ui::Color::clear());
    // Builds the ticks before the table first asks for its rows.
    selection();
}

int SelectFieldViewController::tableView_numberOfRowsInSection(ui::TableView&, int) {
    // Unlike the pop-up, an empty list shows no placeholder row.
    return static_cast<int>(selection().count());
}

std::shared_ptr<ui::TableViewCell> SelectFieldViewController::tableView_cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
    return PopUpSelectFieldViewController::optionCell(tableView, selection(), static_cast<std::size_t>(indexPath.row));
}

void SelectFieldViewController::tableView_didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                 const ui::IndexPath& indexPath) {
    OptionSelection& options = selection();
    const auto row = static_cast<std::size_t>(indexPath.row);
    // A row past the end of the list does nothing.
    if (row >= options.count()) return;
    // The choice is written, then afterSingleChoice runs, then the screen leaves without
    // deselecting the row.
    if (isSingleSelect()) {
        const OptionChoice choice = options.choose(row);
        writeChoice(choice);
        afterSingleChoice(choice);
        popSelf();
        return;
    }
    // A multi-select tap only ticks; the "s" marks change in selectAction.
    options.toggle(row);
    if (auto cell = tableView.cellForRowAtIndexPath(indexPath))
        cell->setAccessoryType(options.isTicked(row) ? ui::TableViewCellAccessoryType::Checkmark
                                                     : ui::TableViewCellAccessoryType::None);
    tableView.deselectRowAtIndexPath(indexPath, true);
}

void SelectFieldViewController::selectAction() {
    writeChoice(selection().commit());
    popSelf();
}

void SelectFieldViewController::selectCancelAction() { popSelf(); }

void SelectFieldViewController::popSelf() {
    // Pops only when this screen is on top, so a repeated action after leaving does not pop the
    // form.
    auto nav = navigationController();
    if (nav && nav->topViewController() == shared_from_this()) nav->popViewController(true);
}
