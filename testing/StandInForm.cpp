/*
 * Provides a test form that keeps its data in a FormRecord. Each incoming write is appended to
 * `writes` as a FormWrite before it is passed on to the record, and the table is reloaded
 * afterwards. Rows come from the record's layout through the form cells and the field-tap
 * dispatch, or, when makeCell is set, from the test's maker over `sections` × `rows`. StandInForm
 * adds back-fill, formula and automatic back-fill handling to the query form's single field write.
 */
#include "testing/StandInForm.h"

#include <ostream>

#include "Classes/MainUI/UIController/Form/Cells/DKFormCells.h"
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/MainUI/UIController/Form/Taps/DKFieldTap.h"
#include "Platform/UI/TableViewCell.h"

namespace testing {

using base::Value;

void PrintTo(const FormWrite& write, std::ostream* out) {
    *out << write.what << " " << write.fieldName << " " << base::toJson(write.entry);
}

StandInQueryForm::StandInQueryForm() : DKEditTableViewController(ui::TableViewStyle::Plain) {}

// Reads the "data" member of the record's form data, which is where setLayoutAndData places it
// through applyReply.
Value StandInQueryForm::data() const { return record_.formData().at("data"); }

void StandInQueryForm::setData(const Value& data) { setLayoutAndData(Value::object(), data); }

void StandInQueryForm::setLayoutAndData(const Value& layout, const Value& data) {
    record_.setFormLayout(layout);
    // The data is wrapped under the "data" key so that applyReply stores it where data() and
    // valueOf look for it.
    record_.applyReply(Value{{"data", data}});
    // Only a loaded view is reloaded; setting data before the view exists just fills the record.
    if (isViewLoaded()) reloadData();
}

std::string StandInQueryForm::valueOf(const std::string& fieldName) const {
    const Value* entry = record_.entry(fieldName);
    return entry ? base::textAt(*entry, "value") : std::string("<none>");
}

std::vector<std::string> StandInQueryForm::written() const {
    std::vector<std::string> names;
    for (const FormWrite& write : writes)
        if (!write.fieldName.empty()) names.push_back(write.what == "display" ? "__" + write.fieldName : write.fieldName);
    return names;
}

// ---- the rows ----

int StandInQueryForm::numberOfSectionsInTableView(ui::TableView&) {
    // With a maker, the counts come from the `sections` and `rows` fields instead of the record's
    // layout.
    return makeCell ? sections : static_cast<int>(record_.sectionCount());
}

int StandInQueryForm::tableView_numberOfRowsInSection(ui::TableView&, int section) {
    return makeCell ? rows : static_cast<int>(record_.rowCount(static_cast<std::size_t>(section)));
}

std::optional<double> StandInQueryForm::tableView_heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return 44;
}

std::shared_ptr<ui::TableViewCell> StandInQueryForm::tableView_cellForRowAtIndexPath(ui::TableView& table,
                                                                                    const ui::IndexPath& path) {
    if (makeCell) return makeCell(table, path);
    const Value* item = record_.item(static_cast<std::size_t>(path.section), static_cast<std::size_t>(path.row));
    // A path the record has no item for gets a bare cell instead of a null pointer.
    if (!item) return ui::TableViewCell::create();
    auto cell = DKFormCells::createCellForEditForm_appItem_indexPath_formView(table, *item, path, *view());
    // The value control is found by its tag, and its text is replaced with the record's display
    // text for the item.
    if (auto control = std::dynamic_pointer_cast<DKControl>(cell->contentView()->viewWithTag(DKFormCells::kValueTag))) {
        control->setText(record_.displayText(*item));
        // As the edit form: a field an editor fills lets the tap through to its row.
        control->setUserInteractionEnabled(control->style() != DKControl::kEditable || control->isEnabled());
    }
    return cell;
}

void StandInQueryForm::tableView_didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) {
    const Value* item = record_.item(static_cast<std::size_t>(path.section), static_cast<std::size_t>(path.row));
    // Taps do nothing on test-made cells or on rows without an item.
    if (makeCell || !item) return;
    // The item is copied into a new Value and passed along with the record's form data and a false
    // query-form flag, so the tap is handled as on the edit form.
    DKFieldTap::selectDetailForEditFormByAppItem_withCell_appItem_record_isQueryForm(
        shared_from_this(), table.cellForRowAtIndexPath(path), Value(*item), record_.formData(), false);
}

// ---- writes ----

void StandInQueryForm::writeField(const DKFieldWrite& write) {
    // Writes are recorded before the record changes, in this order: one "field" entry, a "display"
    // entry only when it is not null, then one "gathered" entry per gathered field.
    writes.push_back({"field", write.fieldName, write.entry});
    if (!write.displayEntry.is_null()) writes.push_back({"display", write.fieldName, write.displayEntry});
    for (const auto& [name, entry] : write.gathered) writes.push_back({"gathered", name, entry});
    record_.writeField(write);
    reloadData();
}

void StandInForm::setLookupBackFillByFieldName_fieldDataLookupBack(const std::string& fieldName, const Value& entry) {
    writes.push_back({"back-fill", fieldName, entry});
    record_.setLookupBackFill(fieldName, entry);
    reloadData();
}

void StandInForm::doCalcAction(const std::shared_ptr<ui::View>& control) {
    // A formula write has no field name and a null entry. The control is kept in `calcs` so a test
    // can check which one ran; nothing reloads because the record is unchanged.
    writes.push_back({"formula", "", Value()});
    calcs.push_back(control);
}

void StandInForm::autoBackFill_fieldValue(const std::string& fieldName, const std::string& value) {
    writes.push_back({"auto back-fill", fieldName, Value(value)});
    // The table reloads only when record_.autoBackFill returns true.
    if (record_.autoBackFill(fieldName, value)) reloadData();
}

}  // namespace testing
