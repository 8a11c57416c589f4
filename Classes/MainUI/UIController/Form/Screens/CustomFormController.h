#pragma once
// CustomFormController: a form whose record is built on the device from its layout
// ("forward_custom_form", after "getCustomForm" returned the layout): each item's "fd" is its
// starting entry, the action's initial values fill in more, and items whose "v" is not true stay
// off the form while their entries are still sent. The buttons send {"dto": id, "layout": id,
// "data"}. It asks the server for nothing when it opens and runs no formulas.
#include <memory>
#include <string>

#include "Classes/MainUI/UIController/Form/Screens/EditableFormController.h"

class CustomFormController : public EditableFormController {
public:
    explicit CustomFormController(ui::TableViewStyle style = ui::TableViewStyle::Plain);
    static std::shared_ptr<CustomFormController> initWithStyle(int style);
    std::string className() const override { return "CustomFormController"; }

    // The custom form's id names its data object and layout at once.
    void setDataObjectName(const std::string& name) override { setCustomId(name); }
    void setLayoutName(const std::string&) override {}
    // Nothing to fetch: the record is built when the view loads.
    void getDataFromServer() override {}

    void viewDidLoad() override;
    // Builds the record from the layout ("fd", initial values, lookup labels and back-fills).
    void constructFormData();

protected:
    DKFormKind formKind() const override { return DKFormKind::Custom; }
};
