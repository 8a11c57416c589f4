/*
 * Builds the option list an editor shows and keeps its marks on each option object: "selected"
 * ("1" or "0") for the ticks while the editor is open, and "s" (a bool) for the committed choice.
 * The constructor ticks the options whose "v" is among the comma-separated current value. toggle
 * flips one tick, choose marks one option alone, and commit turns each tick into "s" and joins the
 * ticked labels and values. fieldWrite then turns a choice into the entries the form stores.
 */
#include "Classes/MainUI/UIController/Form/Editors/OptionSelection.h"

#include <algorithm>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/FieldType.h"
#include "Platform/UI/Image.h"

namespace {

using base::Value;

// Splits on commas and drops empty parts: "a,,b," gives "a" then "b", and an empty text gives no
// part.
std::vector<std::string> nonEmptyParts(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// "a,b," -> "a,b".
void cutFinalComma(std::string& text) {
    if (!text.empty() && text.back() == ',') text.pop_back();
}

}  // namespace

Value OptionSelection::shownOptions(const Value& field, const Value* recordOptions, const std::string& fieldName,
                                    const std::string& currentValue, bool& cut) {
    const Value* options = DKUIToolkit::selectOptionOfField(field, recordOptions, fieldName);
    const Value* list = options ? base::arrayAt(*options, "list") : nullptr;
    // cut is true only when the list is longer than kMaxOptions; with no list it is false and the
    // result is an empty array.
    cut = list && list->size() > kMaxOptions;
    if (!list) return Value::array();
    if (!cut) return *list;
    Value shown(Value::array_t(list->begin(), list->begin() + static_cast<std::ptrdiff_t>(kMaxOptions)));
    // The options the field holds stay in the list, ticked, wherever they stand: a multi-select
    // commit writes the ticked options alone, and must not drop a value the user never saw.
    const std::vector<std::string> chosen = nonEmptyParts(currentValue);
    if (chosen.empty()) return shown;
    // Options past the cut that the field holds are appended in list order after the first
    // kMaxOptions.
    for (auto it = list->begin() + static_cast<std::ptrdiff_t>(kMaxOptions); it != list->end(); ++it)
        if (std::find(chosen.begin(), chosen.end(), base::textAt(*it, "v")) != chosen.end()) shown.push_back(*it);
    return shown;
}

Value OptionSelection::withoutOptionList(const Value& itemOrField) {
    if (!itemOrField.is_object()) return itemOrField;
    // A member at a time, so that the list is never copied to be dropped.
    auto without = [](const Value& dict, auto&& inner) {
        Value copy = Value::object();
        for (auto it = dict.begin(); it != dict.end(); ++it) {
            if (it.key() == "so") continue;
            copy[it.key()] = inner(it.key(), it.value());
        }
        return copy;
    };
    // Drops "so" at the top level and inside a "fld" or "rfld" member that is an object; members
    // deeper than that are copied whole.
    return without(itemOrField, [&](const std::string& key, const Value& member) {
        const bool field = (key == "fld" || key == "rfld") && member.is_object();
        return field ? without(member, [](const std::string&, const Value& v) { return v; }) : member;
    });
}

OptionSelection::OptionSelection(const Value& itemList, const Value& field, const std::string& currentValue)
    : single_(!isMultiSelectType(field)), selectedItems_(nonEmptyParts(currentValue)) {
    // Entries that are not objects are dropped, so every index used below counts object entries
    // only.
    if (itemList.is_array())
        for (const Value& entry : itemList)
            if (entry.is_object()) items_.push_back(entry);
    for (Value& entry : items_) {
        const bool ticked =
            std::find(selectedItems_.begin(), selectedItems_.end(), base::textAt(entry, "v")) != selectedItems_.end();
        entry["selected"] = ticked ? "1" : "0";
    }
}

bool OptionSelection::isMultiSelectType(const Value& field) {
    const fieldtype::Info& type = fieldtype::of(base::textAt(field, "type"));
    return type.isOption() && type.multiple;
}

std::string OptionSelection::label(std::size_t index) const {
    return index < items_.size() ? base::textAt(items_[index], "t") : std::string();
}

std::string OptionSelection::iconName(std::size_t index) const {
    return index < items_.size() ? base::textAt(items_[index], "icon") : std::string();
}

bool OptionSelection::isTicked(std::size_t index) const {
    return index < items_.size() && base::textAt(items_[index], "selected") == "1";
}

void OptionSelection::toggle(std::size_t index) {
    if (index >= items_.size()) return;
    items_[index]["selected"] = isTicked(index) ? "0" : "1";
}

OptionChoice OptionSelection::choose(std::size_t index) {
    // An index out of range returns an empty choice and leaves every "s" as it was.
    if (index >= items_.size()) return {};
    for (Value& entry : items_) entry["s"] = false;
    Value& chosen = items_[index];
    chosen["s"] = true;
    return OptionChoice{base::textAt(chosen, "v"), base::textAt(chosen, "t"), iconLoads(iconName(index))};
}

OptionChoice OptionSelection::commit() {
    OptionChoice choice;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Value& entry = items_[i];
        const bool ticked = isTicked(i);
        entry["s"] = ticked;
        // Any option whose icon loads, ticked or not, makes the choice show icons.
        if (iconLoads(iconName(i))) choice.showsIcons = true;
        if (!ticked) continue;
        // Ticked "A"/"1" and "C"/"3" give label "A,C" and value "1,3"; with nothing ticked both
        // stay empty strings.
        choice.label += base::textAt(entry, "t") + ",";
        choice.value += base::textAt(entry, "v") + ",";
    }
    cutFinalComma(choice.label);
    cutFinalComma(choice.value);
    return choice;
}

DKFieldWrite OptionSelection::fieldWrite(const std::string& fieldName, const Value& fieldData,
                                               const OptionChoice& choice) {
    DKFieldWrite write;
    write.fieldName = fieldName;
    // The rest of the field's entry is kept; the display entry holds only the label, as its
    // "value".
    write.entry = fieldData.is_object() ? fieldData : Value::object();
    write.entry["value"] = choice.value;
    write.entry["lbl"] = choice.label;
    write.displayEntry = Value{{"value", choice.label}};
    return write;
}

bool OptionSelection::iconLoads(const std::string& name) { return !name.empty() && ui::Image::named(name) != nullptr; }
