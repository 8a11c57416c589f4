#pragma once
// EditFormController: the screen on which one record is edited ("forward_edit"; a new record when
// the key is empty). It asks the server for the record ("getFormData" with "e" "1"), merges the
// reply's field flags ("v" hides, "r" read-only, "m" required) and the action's initial values
// into its copy of the layout, and shows the fields grouped in sections or, in tab style, one
// section at a time under a section bar. Formulas run on the server through the "calc" action and
// come back through setFormulaData.
#include <memory>
#include <string>

#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Classes/MainUI/DKSectionBar.h"
#include "Classes/MainUI/UIController/Form/Screens/EditableFormController.h"

class EditFormController : public EditableFormController, public DKFormulaScreen, public DKSectionBarDelegate {
public:
    static constexpr const char* kDataFlag = "getFormData";

    explicit EditFormController(ui::TableViewStyle style = ui::TableViewStyle::Plain);
    static std::shared_ptr<EditFormController> initWithStyle(int style);
    std::string className() const override { return "EditFormController"; }

    // ---- life cycle ----
    void viewDidLoad() override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;

    // ---- the record ----
    // "getFormData" {"dto", "layout", "key", "e": "1"}.
    void getDataFromServer() override;
    bool getDataFromServerSuccess(const base::Value& result) override;
    // The reply is taken by move.
    bool takeDataFromServer(base::Value&& result) override;

    // ---- tab style ----
    int tabIndex() const { return tabIndex_; }
    std::shared_ptr<DKSectionBar> sectionBar() const;
    void changeSection(ui::SegmentedControl& sender) override;
    std::size_t layoutSection(int tableSection) const override;
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    std::optional<double> tableView_heightForHeaderInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::View> tableView_viewForHeaderInSection(ui::TableView& tableView, int section) override;

    // ---- formulas ----
    // Runs the formula of the field whose inner control is `control` (its formula style's
    // "lookup" and "action") through the dispatcher's "calc".
    void doCalcAction(const std::shared_ptr<ui::View>& control) override;
    // The "calc" reply: the named fields take the values.
    void setFormulaData(const base::Value& formulaReply) override;

    void keyboardDidHidden(const base::Notification& notification) override;

protected:
    DKFormKind formKind() const override { return DKFormKind::Edit; }
    void layoutTable() override;

private:
    // The section bar under the title bar, made when missing, placed for the width.
    void placeSectionBar();
    double contentTop() const;

    int tabIndex_ = 0;
};
