#pragma once
// The form a test puts below an editor, a lookup or a file screen, in place of the real ones: it
// keeps its data in a FormRecord as the forms do, takes every write through the interfaces of
// DKFieldWriteTargets.h and records each in order (writes), and draws its rows as the edit form
// does: form cells of the record's layout, whose taps go to the field-tap dispatch, or the cells a
// test makes (makeCell) in `sections` x `rows`.
//
// StandInQueryForm takes a field's own write only, as the query form does; StandInForm also takes
// back-fills, formulas and the automatic back-fill, as the edit form does.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Classes/MainUI/UIController/Form/FormRecord.h"
#include "Classes/MainUI/UIController/Form/Screens/DKEditTableViewController.h"
#include "Platform/Base/Value.h"

namespace testing {

// One write a form took.
struct FormWrite {
    // "field" (its own entry), "display" (the "__" entry), "gathered", "back-fill", "formula",
    // "auto back-fill".
    std::string what;
    std::string fieldName;
    base::Value entry;
    bool operator==(const FormWrite&) const = default;
};
void PrintTo(const FormWrite& write, std::ostream* out);

class StandInQueryForm : public DKEditTableViewController, public virtual DKFieldWriteTarget {
public:
    StandInQueryForm();
    std::string className() const override { return "StandInForm"; }

    FormRecord& record() override { return record_; }
    const FormRecord& record() const override { return record_; }
    // A copy of the record's "data" (field name to entry).
    base::Value data() const;
    // The record holds `data` and no layout.
    void setData(const base::Value& data);
    // The record shows `layout` and holds `data`, as after the edit form's reply.
    void setLayoutAndData(const base::Value& layout, const base::Value& data);
    // The "value" of a field's entry; "<none>" without an entry.
    std::string valueOf(const std::string& fieldName) const;
    // The names written, in order (each write's field name).
    std::vector<std::string> written() const;

    // ---- the rows ----
    // Without a maker the rows are the record's layout; with one, `sections` x `rows` of its cells.
    std::function<std::shared_ptr<ui::TableViewCell>(ui::TableView&, const ui::IndexPath&)> makeCell;
    int sections = 1;
    int rows = 1;
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView& tableView,
                                                            const ui::IndexPath& indexPath) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // ---- writes ----
    void writeField(const DKFieldWrite& write) override;
    std::vector<FormWrite> writes;

protected:
    FormRecord record_{FormRecord::Kind::Edit};
};

class StandInForm : public StandInQueryForm, public DKFieldEditorHost {
public:
    void setLookupBackFillByFieldName_fieldDataLookupBack(const std::string& fieldName,
                                                          const base::Value& entry) override;
    void doCalcAction(const std::shared_ptr<ui::View>& control) override;
    void autoBackFill_fieldValue(const std::string& fieldName, const std::string& value) override;

    // The controls the formula was run for.
    std::vector<std::shared_ptr<ui::View>> calcs;
};

}  // namespace testing
