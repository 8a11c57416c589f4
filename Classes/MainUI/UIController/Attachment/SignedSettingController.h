#pragma once
// SignedSettingController: the signature settings ("签名设置"): the stroke colour (a swatch; the
// colour picker chooses it), the line width (a wheel of 0.5 to 6.0 points that slides up from
// the foot) and the file name of later signatures. Nothing is stored until "确定"; leaving any
// other way keeps the settings as they were. A file name that could not be a plain file name of
// the temporary folder, or would break the file-transfer header (";", "="), is refused with a
// message and nothing is stored. A turn of the device lays the rows out for the new width and
// leaves the wheel put away or up as it was.
#include <memory>
#include <string>

#include "Classes/MainUI/DKTableViewController.h"
#include "Classes/MainUI/UIController/Attachment/ColorPickerViewController.h"
#include "Platform/Geometry/Color.h"
#include "Platform/UI/PickerView.h"
#include "Platform/UI/TextField.h"

namespace ui {
class Label;
}

class SignedSettingController : public DKTableViewController,
                                public ColorPickerDelegate,
                                public ui::PickerViewDataSource,
                                public ui::PickerViewDelegate,
                                public ui::TextFieldDelegate {
public:
    static constexpr const char* kTitle = "签名设置";
    static constexpr const char* kConfirmTitle = "确定";
    static constexpr const char* kCellIdentifier = "cellIdentifier_Style1";
    static constexpr const char* kBadNameMessage = "文件名不能包含 / \\ ; = 等字符!";
    static constexpr int kAccessoryTag = -1;
    static constexpr int kWidthRows = 12;
    static constexpr double kPickerHeight = 216;
    static constexpr double kSlideSeconds = 0.3;

    SignedSettingController();
    static std::shared_ptr<SignedSettingController> create() { return std::make_shared<SignedSettingController>(); }
    std::string className() const override { return "SignedSettingController"; }
    int identiferId() const override { return 0; }
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) const override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;

    // "确定": stores the three settings (the name only when one is typed) and closes the screen.
    void confirmAction();

    // The width the screen opened with, the swatch, the width text, the name field, the wheel.
    float lineWidth() const { return lineWidth_; }
    const std::shared_ptr<ui::View>& swatch() const { return swatch_; }
    const std::shared_ptr<ui::Label>& widthLabel() const { return widthLabel_; }
    const std::shared_ptr<ui::TextField>& nameField() const { return nameField_; }
    const std::shared_ptr<ui::PickerView>& lineWidthPicker() const { return lineWidthPicker_; }
    bool isWidthPickerShown() const;

    // ---- table ----
    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // ---- colour picker ----
    void colorPickerViewController_didSelectColor(ColorPickerViewController& picker, const ui::Color& color) override;

    // ---- width wheel ----
    int numberOfComponentsInPickerView(ui::PickerView&) override { return 1; }
    int pickerView_numberOfRowsInComponent(ui::PickerView&, int) override { return kWidthRows; }
    std::shared_ptr<ui::View> pickerView_viewForRow_forComponent_reusingView(ui::PickerView& picker, int row,
                                                                           int component,
                                                                           std::shared_ptr<ui::View> reusing) override;
    std::optional<double> pickerView_rowHeightForComponent(ui::PickerView&, int) override { return 50; }
    void pickerView_didSelectRow_inComponent(ui::PickerView& picker, int row, int component) override;

    // ---- name field ----
    bool shouldReturn(ui::TextField& field) override;
    void textFieldDone(ui::TextField& field);

private:
    void slideWidthPicker(bool up);
    // The swatch, the width text and the name field at the right end of their rows.
    void placeAccessories();

    float lineWidth_ = 3.5f;
    std::shared_ptr<ui::View> swatch_;
    std::shared_ptr<ui::Label> widthLabel_;
    std::shared_ptr<ui::TextField> nameField_;
    std::shared_ptr<ui::PickerView> lineWidthPicker_;
};
