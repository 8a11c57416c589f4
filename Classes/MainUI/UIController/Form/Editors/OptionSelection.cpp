#include "Classes/MainUI/UIController/Form/Editors/OptionSelection.h"

#include <algorithm>

#include "Classes/Core/FieldType.h"
#include "Platform/UI/Image.h"

namespace {

using base::Value;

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

OptionSelection::OptionSelection(const Value& itemList, const Value& field, const std::string& currentValue)
    : single_(!isMultiSelectType(field)), selectedItems_(nonEmptyParts(currentValue)) {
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
        if (iconLoads(iconName(i))) choice.showsIcons = true;
        if (!ticked) continue;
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
    write.entry = fieldData.is_object() ? fieldData : Value::object();
    write.entry["value"] = choice.value;
    write.entry["lbl"] = choice.label;
    write.displayEntry = Value{{"value", choice.label}};
    return write;
}

bool OptionSelection::iconLoads(const std::string& name) { return !name.empty() && ui::Image::named(name) != nullptr; }
