/*
 * Implements the chosen-keys list and the behaviour all lookups share. `DKLookupChoice` keeps
 * `values_` and `labels_` as parallel vectors, and every mutator changes both together so index i
 * of each stays paired. `DKLookupScreen` seeds the choice from `fieldData_` and builds the query
 * filter from "lpft". On commit it writes the joined texts into `fieldData_`, `datas_`, the value
 * control and the screen directly below it on the navigation stack, then pops itself. The form is
 * found by stack position, so a lookup must be pushed directly above the form it fills.
 */
#include "Classes/MainUI/UIController/List/Lookup/DKLookupScreen.h"

#include <algorithm>

#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/FieldType.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextField.h"

namespace {

// Null reads as the empty text, so a missing value counts as nothing chosen. Any other value is
// turned into text by `base::description`.
std::string textOf(const base::Value& v) { return v.is_null() ? std::string() : base::description(v); }

// Joins with "," and no trailing comma: ["a","b"] gives "a,b", and no parts give the empty text.
std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += ",";
        out += parts[i];
    }
    return out;
}

}  // namespace

// ---- DKLookupChoice ----

void DKLookupChoice::initSingleItem(const base::Value& value, const base::Value& label) {
    clear();
    const std::string v = textOf(value);
    // An empty key text leaves the choice cleared, with no label.
    if (v.empty()) return;
    append(v, textOf(label));
}

void DKLookupChoice::initMultiItems(const base::Value& value, const base::Value& label) {
    clear();
    const std::string v = textOf(value);
    if (v.empty()) return;
    values_ = DKFunction::initSelectedValue(v);
    labels_ = DKFunction::initSelectedValue(textOf(label));
    // Labels are padded with their keys and then cut to the keys' count. Keys ["1","2","3"] with
    // labels ["A"] give ["A","2","3"]; two keys with three labels drop the last label.
    for (std::size_t i = labels_.size(); i < values_.size(); ++i) labels_.push_back(values_[i]);
    labels_.resize(values_.size());
}

std::optional<std::size_t> DKLookupChoice::indexOf(const std::string& key) const {
    auto it = std::find(values_.begin(), values_.end(), key);
    if (it == values_.end()) return std::nullopt;
    // The position of the first match, so with duplicate keys the earliest one wins.
    return static_cast<std::size_t>(it - values_.begin());
}

void DKLookupChoice::append(const std::string& key, const std::string& label) {
    values_.push_back(key);
    labels_.push_back(label);
}

void DKLookupChoice::removeAt(std::size_t index) {
    // An index out of range is ignored, so both vectors stay the same length.
    if (index >= values_.size()) return;
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(index));
    labels_.erase(labels_.begin() + static_cast<std::ptrdiff_t>(index));
}

void DKLookupChoice::chooseOnly(const std::string& key, const std::string& label) {
    clear();
    append(key, label);
}

void DKLookupChoice::clear() {
    values_.clear();
    labels_.clear();
}

bool DKLookupChoice::toggle(const std::string& key, const std::string& label) {
    if (auto at = indexOf(key)) {
        removeAt(*at);
        return false;
    }
    append(key, label);
    return true;
}

std::string DKLookupChoice::joinedValues() const { return join(values_); }
std::string DKLookupChoice::joinedLabels() const { return join(labels_); }

// ---- DKLookupScreen ----

bool DKLookupScreen::isMultiSelect() const {
    // The choice is multi-select only when the field's type is a lookup type that is also
    // multiple.
    const fieldtype::Info& type = fieldtype::of(base::textAt(field_, "type"));
    return type.isLookup() && type.multiple;
}

void DKLookupScreen::initChoiceFromField() {
    const base::Value* value = base::member(fieldData_, "value");
    const base::Value* label = base::member(fieldData_, "lbl");
    // A default `base::Value` is null, so a missing "value" or "lbl" reads as the empty text
    // through `textOf`.
    const base::Value none;
    if (isMultiSelect()) initMultiItems_label(value ? *value : none, label ? *label : none);
    else initSingleItem_label(value ? *value : none, label ? *label : none);
}

base::Value DKLookupScreen::lookupQueryFilter(const base::Value& lpft, const base::Value& datas) {
    base::Value filter = base::Value::array();
    if (!lpft.is_array()) return filter;
    for (const base::Value& condition : lpft) {
        // Each condition is copied, so the caller's "lpft" is not changed, and a non-object
        // condition passes through as it is.
        base::Value copy = condition;
        if (copy.is_object()) {
            if (const base::Value* rfld = base::member(copy, "rfld")) {
                const base::Value* entry = base::member(datas, textOf(*rfld));
                const base::Value* value = entry ? base::member(*entry, "value") : nullptr;
                // For example {"rfld":"dept"} with `datas` {"dept":{"value":"7"}} becomes
                // {"value":"7"}. A missing field or a null value gives "".
                copy["value"] = value && !value->is_null() ? *value : base::Value("");
                copy.erase("rfld");
            }
        }
        filter.push_back(std::move(copy));
    }
    return filter;
}

DKFieldWriteTarget* DKLookupScreen::formBelow(ui::ViewController& lookup) {
    auto nav = lookup.navigationController();
    if (!nav) return nullptr;
    const auto& stack = nav->viewControllers();
    auto self = std::find_if(stack.begin(), stack.end(), [&](const auto& vc) { return vc.get() == &lookup; });
    // Null when the lookup is not on the stack or is at its bottom, and when the screen below is
    // not a `DKFieldWriteTarget`.
    if (self == stack.end() || self == stack.begin()) return nullptr;
    return dynamic_cast<DKFieldWriteTarget*>((self - 1)->get());
}

std::shared_ptr<ui::View> DKLookupScreen::innerControl(const std::shared_ptr<ui::View>& valueField) {
    if (!valueField) return nullptr;
    // Checks the control itself first, then its first direct subview that is a label or text
    // field. Failing both, the view itself is returned, and `showText` then sets nothing.
    if (std::dynamic_pointer_cast<ui::Label>(valueField) || std::dynamic_pointer_cast<ui::TextField>(valueField))
        return valueField;
    for (const auto& sub : valueField->subviews())
        if (std::dynamic_pointer_cast<ui::Label>(sub) || std::dynamic_pointer_cast<ui::TextField>(sub)) return sub;
    return valueField;
}

void DKLookupScreen::showText(const std::shared_ptr<ui::View>& valueField, const std::string& text) {
    auto control = innerControl(valueField);
    if (auto label = std::dynamic_pointer_cast<ui::Label>(control)) label->setText(text);
    else if (auto field = std::dynamic_pointer_cast<ui::TextField>(control)) field->setText(text);
}

DKFieldEntries DKLookupScreen::backFillEntries(const base::Value& backFills, const base::Value& record) {
    DKFieldEntries entries;
    if (!backFills.is_array()) return entries;
    const base::Value* data = base::member(record, "data");
    for (const base::Value& entry : backFills) {
        // A missing "data" or a missing "bf" entry gives an empty dictionary, so each "lpbf" pair
        // yields exactly one entry, in its order.
        const base::Value* source = data ? base::member(*data, base::textAt(entry, "bf")) : nullptr;
        entries.emplace_back(base::textAt(entry, "fld"), source ? *source : base::Value::object());
    }
    return entries;
}

void DKLookupScreen::commitChoice(ui::ViewController& lookup, const Commit& how) {
    const std::string values = choice_.joinedValues();
    const std::string labels = choice_.joinedLabels();
    // Makes sure the field data is a dictionary before its members are assigned below.
    if (!fieldData_.is_object()) fieldData_ = base::Value::object();
    fieldData_["value"] = values;
    fieldData_["lbl"] = labels;
    showText(valueField_, labels);
    // This stays null when no display entry is kept, and null is what `writeField` then receives.
    base::Value displayEntry;
    if (how.displayEntry) {
        displayEntry = base::Value{{"value", labels}};
        datas_["__" + fieldName_] = displayEntry;
    }
    // `datas_` takes the updated entry too, so later reads of the form data on this lookup see the
    // new choice.
    datas_[fieldName_] = fieldData_;
    if (DKFieldWriteTarget* form = formBelow(lookup)) {
        form->writeField(DKFieldWrite{fieldName_, fieldData_, displayEntry, how.gathered});
        // Only a form that takes back-fills hears of them and of the formula (not the query form).
        if (auto* backFillForm = dynamic_cast<DKLookupBackFillTarget*>(form)) {
            DKLookupBackFills backFills;
            // Back-fills need a record and a non-empty choice. A commit that ends unticked sends
            // only the formula control, if any.
            if (how.backFillRecord && !choice_.empty()) backFills.entries = backFillEntries(*how.backFillRecord);
            if (how.formula) backFills.formulaControl = innerControl(valueField_);
            // The back-fill call is skipped when there are no entries and no formula control.
            if (!backFills.entries.empty() || backFills.formulaControl) backFillForm->setLookupBackFills(backFills);
        }
    }
    // The pop comes last, after all writes, so the form below has its new values when it shows
    // again.
    if (auto nav = lookup.navigationController()) nav->popViewController(true);
}
