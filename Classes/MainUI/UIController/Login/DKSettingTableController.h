#pragma once
// DKSettingTableController: what the first-run set-up and the settings screen share. Both are
// grouped tables that edit user settings in the screen until OK: the server address (when the
// screen shows its network section), a login section and a display section with the skin row.
//
// Every row has a code: row + 10 x s + e, where s is the section, plus 1 when there is no network
// section (so the login section always counts as 1 and the display section as 2), and e is 1 in
// the display section when fewer than two skins can be chosen (the skin row is then missing and
// the rows below it keep their codes). A subclass fills the row of each code.
//
// Each row's cell is built once and kept; when the table asks for a row again, only the skin
// row's value is set again. The skin row opens a picker that slides up from the foot of the
// screen; picking a skin slides it down and previews the skin on the navigation background and
// bar. Only OK stores anything.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Classes/MainUI/DKTableViewController.h"
#include "Platform/UI/PickerView.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TextField.h"

class DKSettingTableController : public DKTableViewController,
                                 public ui::TextFieldDelegate,
                                 public ui::PickerViewDataSource,
                                 public ui::PickerViewDelegate {
public:
    static constexpr double kPickerHeight = 216;
    static constexpr double kPickerDuration = 0.3;
    static constexpr int kSkinRowCode = 20;
    static constexpr int kSkinLabelTag = 20;
    static constexpr const char* kNetworkSection = "网络设置";
    static constexpr const char* kLoginSection = "登录设置";
    static constexpr const char* kDisplaySection = "显示设置";

    DKSettingTableController();

    // No logo header.
    int identiferId() const override { return 0; }

    // ---- values being edited ----
    const std::shared_ptr<ui::PickerView>& picker() const { return picker_; }
    int nPickerSelRow() const { return nPickerSelRow_; }
    const std::vector<std::string>& pickerNames() const { return pickerNames_; }
    const std::string& serverUrl() const { return serverUrl_; }
    bool isSavePassword() const { return isSavePassword_; }
    bool isGridMenu() const { return isGridMenu_; }
    // True when the screen shows the network section with the server address.
    virtual bool showsServerSection() const = 0;

    // The code of a row (see above).
    int rowCode(int section, int row) const;

    // ---- table ----
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    std::optional<std::string> tableView_titleForHeaderInSection(ui::TableView& tableView, int section) override;
    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // ---- fields and switches ----
    // Ends editing of the field (its return key).
    void textFieldDone(ui::TextField& field);
    virtual void switchValue(ui::Switch& sender) = 0;
    virtual void selectOk() = 0;

    // ---- skin picker ----
    int numberOfComponentsInPickerView(ui::PickerView& picker) override;
    int pickerView_numberOfRowsInComponent(ui::PickerView& picker, int component) override;
    std::shared_ptr<ui::View> pickerView_viewForRow_forComponent_reusingView(ui::PickerView& picker, int row,
                                                                           int component,
                                                                           std::shared_ptr<ui::View> reusing) override;
    void pickerView_didSelectRow_inComponent(ui::PickerView& picker, int row, int component) override;
    // End of the picker's closing slide: hides it, previews skin nPickerSelRow and reloads the table.
    void pickerHide();

protected:
    // The rows the login and display sections hold.
    virtual int loginRowCount() const = 0;
    int displayRowCount() const;
    virtual int displayRowsWithSkins() const = 0;
    // Fills a new cell for the row of `code`.
    virtual void buildRow(ui::TableViewCell& cell, int code) = 0;

    // Loads the skin names, puts the index back to 0 when it is not below their number, and
    // adds the hidden picker to the client view.
    void loadSkins();

    // Row parts, added to the cell's content view.
    void addRowLabel(ui::TableViewCell& cell, const std::string& text);
    std::shared_ptr<ui::TextField> addTextField(ui::TableViewCell& cell, ui::Rect frame, int tag,
                                                const std::string& value);
    std::shared_ptr<ui::Switch> addSwitch(ui::TableViewCell& cell, ui::Rect frame, int tag, bool on);
    std::shared_ptr<ui::Label> addSkinLabel(ui::TableViewCell& cell, ui::Rect frame);
    // Flexible margins for the parts of the settings screen (0 on the set-up).
    virtual unsigned partResizing() const { return 0; }
    // The cell kept for a row; null before the table asked for it.
    std::shared_ptr<ui::TableViewCell> keptCell(int section, int row) const;

    static const ui::Color& fieldTextColor();

    int nPickerSelRow_ = 0;
    std::vector<std::string> pickerNames_;
    std::string serverUrl_;
    bool isSavePassword_ = false;
    bool isGridMenu_ = false;

private:
    void showPicker();
    std::shared_ptr<ui::PickerView> picker_;
    std::map<std::pair<int, int>, std::shared_ptr<ui::TableViewCell>> cells_;
};
