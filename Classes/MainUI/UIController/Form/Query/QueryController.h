#pragma once
// QueryController: the screen on which the user enters the conditions of a list or a report
// search. One row per query field of the layout (a range field gives a from and a to row), each
// with its label, its mode ("等于", "包含", "从", "到", "属于") and its value, which is typed in
// or chosen in the field's editor (the field-tap dispatch in query mode); "查询" below the rows.
//
// "查询" makes the filter (QueryConditions) and then opens the report with it (a report query),
// opens the list with it (a query before its list, "qft"), or hands it to the list or lookup the
// search came from, which asks again from page 1. "返回" leaves every filter as it was.
//
// Registered as "QueryController" (plain table style); set up through DKQueryScreen. Editors and
// lookups write the row's field through DKFieldWriteTarget; the query form takes no back-fills.
#include <memory>
#include <string>
#include <vector>

#include "Classes/MainUI/DKListScreen.h"
#include "Classes/MainUI/UIController/Form/Query/QueryConditions.h"
#include "Classes/MainUI/UIController/Form/Screens/DKEditTableViewController.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Classes/MainUI/WithFormButtonsBar.h"

class DKControl;
namespace ui {
class Switch;
}

class QueryController : public DKEditTableViewController,
                        public DKQueryScreen,
                        public DKFieldWriteTarget,
                        public DKWithFormButtonsDelegate {
public:
    static constexpr const char* kTitle = "查询条件";
    static constexpr const char* kBackTitle = "返回";
    static constexpr const char* kSearchTitle = "查询";
    static constexpr const char* kHelpPage = "/iphone/help/chapter04-01.html";
    static constexpr double kBarHeight = 54;
    static constexpr double kRotatedBarHeight = 44;
    static constexpr double kFontSize = 18;
    // Between the mode label and the value.
    static constexpr double kValueGap = 8;

    explicit QueryController(ui::TableViewStyle style = ui::TableViewStyle::Plain);
    ~QueryController() override;
    static std::shared_ptr<QueryController> initWithStyle(int style);
    std::string className() const override { return "QueryController"; }

    // ---- set-up (DKQueryScreen) ----
    const std::string& dataObjectName() const { return dataObjectName_; }
    void setDataObjectName(const std::string& name) override { dataObjectName_ = name; }
    const std::string& layoutName() const { return layoutName_; }
    void setLayoutName(const std::string& name) override { layoutName_ = name; }
    const base::Value& listLayout() const { return listLayout_; }
    void setListLayout(const base::Value& layout) override { listLayout_ = layout; }
    const base::Value& queryFilter() const { return queryFilter_; }
    void setQueryFilter(const base::Value& filter) override;
    bool queryFirst() const { return queryFirst_; }
    void setQueryFirst(bool queryFirst) override { queryFirst_ = queryFirst; }
    const std::string& reportDefId() const { return reportDefId_; }
    void setReportDefId(const std::string& reportDefId) override { reportDefId_ = reportDefId; }

    // ---- what the screen holds ----
    const std::vector<QueryRow>& queryDataArray() const { return queryDataArray_; }
    // What is entered, row by row: {"data": {row field name: {"value"}, ...}}.
    const FormRecord& record() const override { return record_; }
    FormRecord& record() override { return record_; }
    const base::Value& formData() const { return record_.formData(); }
    const std::shared_ptr<WithFormButtonsBar>& buttonBar() const { return buttonBar_; }

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;
    void keyboardDidHidden(const base::Notification& notification) override;

    // ---- table ----
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // ---- entering values ----
    // A typed value: the field's entry takes the text.
    void didEndEditing(ui::TextField& field) override;
    // A switch turned: its entry takes "1" or "0" at once, so a row scrolled away keeps it.
    void switchValue(ui::Switch& sender);
    // An editor's or a lookup's choice for a row's field.
    void writeField(const DKFieldWrite& write) override;

    // ---- buttons ----
    // "查询".
    void withFormButtonsAction(ui::Button& sender) override;
    // "返回": off the stack; nothing changes.
    void selectCancelAction();
    // The filter "查询" hands on for what is entered now.
    base::Value searchFilter() const;

private:
    std::shared_ptr<QueryController> self();
    void buildRows();
    // The "查询" bar `height` high, made anew and placed.
    void placeButtonBar(double height);
    // The table and the bar: the bar as the table's footer, or at the foot of the screen when the
    // rows leave it no room there.
    void layoutTableAndBar();
    void fillCell(ui::TableViewCell& cell, const QueryRow& row);
    void search();
    // Closes the date panel and the slide-up lookup when shown, before a tap on the row of
    // `tapped` (an empty item: before "查询").
    void closePanels(const base::Value& tapped);
    // Opens `name` ("ListController" or "AListController") with the filter over this screen.
    void openList(const base::Value& filter);
    void openReport(const base::Value& filter);
    void searchListBelow(const base::Value& filter);

    std::string dataObjectName_;
    std::string layoutName_;
    base::Value listLayout_ = base::Value::object();
    base::Value queryFilter_ = base::Value::array();
    std::vector<QueryRow> queryDataArray_;
    FormRecord record_{FormRecord::Kind::Query};
    bool queryFirst_ = false;
    std::string reportDefId_;
    std::shared_ptr<WithFormButtonsBar> buttonBar_;
};
