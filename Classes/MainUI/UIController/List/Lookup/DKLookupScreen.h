#pragma once
// DKLookupScreen: what every lookup shares. A lookup fills a form field of a lookup type ("3", "4"
// or "U") by choosing records of another list, tree or custom list.
//
// Set-up (the form-cell factory's calls, before the push; each lookup uses those it needs):
//   grid and card lookups   setFieldData, setValueField, setField, setDataObjectName, setListLayout,
//                           setQueryFilter, setPage(1), setDatas, setFieldName, setLookupBackFills
//   custom lookups          setLayoutName, setQueryFilter, setPage(1), setFieldData, setValueField,
//                           setField, setDatas, setFieldName, setLookupBackFills
//   tree lookup             setFieldData, setValueField, setField, setLayoutId, setQueryFilter,
//                           setDatas, setFieldName
// then pushed on the form's navigation stack and sent getDataFromServer.
//
// The choice (DKLookupChoice) starts from the field's current value and follows the user across
// pages. A commit writes the keys joined with "," as the entry's "value" and the labels as "lbl",
// shows the labels in the field's value control, keeps {"value": labels} under "__" + the field's
// name, and writes into the form below in two calls (DKFieldWriteTargets.h): the field's own
// entries to any form, then, to a form that takes them, the back-fills ("lpbf": {"bf": entry of
// the chosen record's "data", "fld": form field}) and the formula call. A commit that chose
// nothing, or whose last tap unticked the record, back-fills nothing: the form's other fields keep
// what they hold.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/MainUI/DKListScreen.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Platform/Base/Value.h"

namespace ui {
class View;
class ViewController;
}  // namespace ui

// The chosen keys and their labels, position by position (label i belongs to key i).
class DKLookupChoice {
public:
    // Single select: nothing chosen when `value` is missing or empty; else the value is the one
    // key and `label` (the empty text when missing) its label.
    void initSingleItem(const base::Value& value, const base::Value& label);
    // Multi select: keys and labels are the field's texts split at "," (DKFunction::initSelectedValue:
    // an empty first or last piece is dropped, an empty piece between two commas kept); the labels
    // are then brought to the keys' length position by position: a missing label is a copy of the
    // key at its position, surplus labels are dropped from the end.
    void initMultiItems(const base::Value& value, const base::Value& label);

    const std::vector<std::string>& values() const { return values_; }
    const std::vector<std::string>& labels() const { return labels_; }
    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    std::optional<std::size_t> indexOf(const std::string& key) const;
    bool contains(const std::string& key) const { return indexOf(key).has_value(); }

    void append(const std::string& key, const std::string& label);
    void removeAt(std::size_t index);
    // Single select: `key` becomes the only key.
    void chooseOnly(const std::string& key, const std::string& label);
    void clear();
    // Multi select: unticks `key` when chosen, else appends it; answers whether it is chosen now.
    bool toggle(const std::string& key, const std::string& label);

    // The field's texts: the keys joined with ",", the labels joined with ",".
    std::string joinedValues() const;
    std::string joinedLabels() const;

private:
    std::vector<std::string> values_;
    std::vector<std::string> labels_;
};

class DKLookupScreen : public virtual DKSearchable {
public:
    // ---- set-up ----
    // The form record's entry of the field ({"value", "lbl"}).
    virtual void setFieldData(const base::Value& fieldData) { fieldData_ = fieldData; }
    // The field's display control in the form (a label or a text field, or a view holding one).
    virtual void setValueField(std::shared_ptr<ui::View> valueField) { valueField_ = std::move(valueField); }
    // The field definition of the layout item ("name", "type", ...); "type" "U" is multi-select.
    virtual void setField(const base::Value& field) { field_ = field; }
    // The looked-up list's data object (grid and card lookups).
    virtual void setDataObjectName(const std::string& name) { dataObjectName_ = name; }
    // The custom list's layout (custom lookups).
    virtual void setLayoutName(const std::string& name) { layoutName_ = name; }
    // The tree's layout (tree lookup).
    virtual void setLayoutId(const std::string& layoutId) { layoutName_ = layoutId; }
    // The list layout read for the lookup (grid and card lookups).
    virtual void setListLayout(const base::Value& layout) { listLayout_ = layout; }
    // The form record's "data" (field name to entry).
    virtual void setDatas(const base::Value& datas) { datas_ = datas.is_object() ? datas : base::Value::object(); }
    virtual void setFieldName(const std::string& name) { fieldName_ = name; }
    // The field's "lpbf"; anything but an array counts as none.
    virtual void setLookupBackFills(const base::Value& backFills) {
        lookupBackFills_ = backFills.is_array() ? backFills : base::Value::array();
    }

    // ---- what a lookup holds ----
    const base::Value& fieldData() const { return fieldData_; }
    const std::shared_ptr<ui::View>& valueField() const { return valueField_; }
    const base::Value& field() const { return field_; }
    const std::string& dataObjectName() const { return dataObjectName_; }
    const std::string& layoutName() const { return layoutName_; }
    const base::Value& listLayout() const { return listLayout_; }
    const base::Value& datas() const { return datas_; }
    const std::string& fieldName() const { return fieldName_; }
    const base::Value& lookupBackFills() const { return lookupBackFills_; }
    const DKLookupChoice& choice() const { return choice_; }
    const std::vector<std::string>& valueBufferArray() const { return choice_.values(); }
    const std::vector<std::string>& labelBufferArray() const { return choice_.labels(); }
    // True for a lookup of several records (field type "U").
    bool isMultiSelect() const;

    void initSingleItem_label(const base::Value& value, const base::Value& label) { choice_.initSingleItem(value, label); }
    void initMultiItems_label(const base::Value& value, const base::Value& label) { choice_.initMultiItems(value, label); }
    // The choice from the field's current value: multi or single by the field's type.
    void initChoiceFromField();

    // The query filter a lookup asks with: a copy of the field's "lpft" in which each condition
    // with "rfld" takes as "value" the "value" of that field of `datas` (the empty text when
    // missing) and loses its "rfld". Anything but an array gives an empty filter.
    static base::Value lookupQueryFilter(const base::Value& lpft, const base::Value& datas);

    // The screen directly below `lookup` on its navigation stack when it takes a lookup's writes.
    static DKFieldWriteTarget* formBelow(ui::ViewController& lookup);
    // The back-fills from `record`'s "data", in the order of the field's "lpbf" (an entry the
    // record lacks gives an empty dictionary).
    DKFieldEntries backFillEntries(const base::Value& record) const { return backFillEntries(lookupBackFills_, record); }
    // The same for the back-fill pairs `backFills` (the slide-up lookup's too).
    static DKFieldEntries backFillEntries(const base::Value& backFills, const base::Value& record);
    // Shows `text` in a value control: a label or text field, or the first one inside it.
    static void showText(const std::shared_ptr<ui::View>& valueField, const std::string& text);
    // The inner control of a value control, as the formula call takes it.
    static std::shared_ptr<ui::View> innerControl(const std::shared_ptr<ui::View>& valueField);

protected:
    struct Commit {
        // The record whose "data" feeds the back-fills; null: none (nothing back-filled).
        const base::Value* backFillRecord = nullptr;
        // Keep {"value": labels} under "__" + the field's name.
        bool displayEntry = true;
        // Call the form's formula for the field after the back-fills.
        bool formula = true;
        // Written with the field's own entries (the multi-select card lookup's gathered values).
        DKFieldEntries gathered;
    };
    // Writes the current choice into the field and the form below (see above), then pops `lookup`.
    // Nothing is popped when the lookup is not on a navigation stack.
    void commitChoice(ui::ViewController& lookup, const Commit& how);

    base::Value fieldData_ = base::Value::object();
    std::shared_ptr<ui::View> valueField_;
    base::Value field_ = base::Value::object();
    std::string dataObjectName_;
    std::string layoutName_;
    base::Value listLayout_ = base::Value::object();
    base::Value datas_ = base::Value::object();
    std::string fieldName_;
    base::Value lookupBackFills_ = base::Value::array();
    DKLookupChoice choice_;
};
