/*
 * Registers this form so it can be created by its class name with a style number. When the view
 * loads it runs the editable form's set-up, turns on row separators, then calls constructFormData.
 * That method rebuilds the record from the layout, sets the title and buttons only once the view
 * exists, and reloads the table.
 */
#include "Classes/MainUI/UIController/Form/Screens/CustomFormController.h"

#include "Classes/Core/DKClassRegistry.h"

namespace {

const DKClassRegistrar<CustomFormController> registeredCustomFormController(
    "CustomFormController",
    [](int style) -> std::shared_ptr<DKViewController> { return CustomFormController::initWithStyle(style); });

}  // namespace

CustomFormController::CustomFormController(ui::TableViewStyle style)
    : EditableFormController(FormRecord::Kind::Custom, style) {}

std::shared_ptr<CustomFormController> CustomFormController::initWithStyle(int style) {
    // Style 1 gives a grouped table; any other number gives a plain one.
    return std::make_shared<CustomFormController>(style == 1 ? ui::TableViewStyle::Grouped : ui::TableViewStyle::Plain);
}

void CustomFormController::viewDidLoad() {
    EditableFormController::viewDidLoad();
    setSeparator(true);
    constructFormData();
}

void CustomFormController::constructFormData() {
    record_.constructFormData();
    sayIfUnreadable();
    if (isViewLoaded()) {
        setTitle(record_.title());
        placeButtons();
    }
    reloadData();
}
