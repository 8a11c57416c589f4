#pragma once
// OptionSelection: what an option editor knows apart from its views — the field's option list, the
// tick of each option, and what a choice writes into the form. The pop-up and the pushed option
// screens both show one and commit through it.
//
// Option dictionaries: "v" the stored value, "t" the label, "icon" an optional bundle picture,
// "s" (true for the chosen options) and "selected" ("1" or "0", the editor's tick). Entries that
// are not dictionaries are dropped; a missing "v" or "t" counts as the empty text.
//
// A tap only ticks: the options' "s" marks change when a choice is committed (one tap on a single
// select list, "确定" on a multi-select one), never on cancel, since the form derives the value of
// a field with record-level options from those marks.
#include <cstddef>
#include <string>
#include <vector>

#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Platform/Base/Value.h"

// What a commit comes to.
struct OptionChoice {
    // The chosen values and labels, joined with "," in the order of the list.
    std::string value;
    std::string label;
    // A chosen option (single select) or any option of the list (multi select) has an icon that
    // loads: the row shows the icons, so the value control keeps its text.
    bool showsIcons = false;
};

class OptionSelection {
public:
    // The most options an editor shows: a longer list is cut (and the user told), as a tree keeps
    // at most DKTreeNodeList::kMaxNodes nodes.
    static constexpr std::size_t kMaxOptions = 10000;
    static constexpr const char* kTooManyOptionsMessage = "选项过多，只显示前10000个。";

    // The options an editor of a field shows: the "list" of the record's options for the field
    // (`recordOptions`, the record's "so"), else of the field definition's own "so", read where it
    // is; of a longer list than kMaxOptions the first kMaxOptions and those of `currentValue` (the
    // field's "value"), `cut` telling that options were left out.
    static base::Value shownOptions(const base::Value& field, const base::Value* recordOptions,
                                    const std::string& fieldName, const std::string& currentValue, bool& cut);
    // A copy of a layout item or a field definition without its option list ("so"), which an
    // editor reads through shownOptions: a list of any length is not copied with them.
    static base::Value withoutOptionList(const base::Value& itemOrField);

    // `itemList`: the option list (anything but an array counts as empty); `field`: the field
    // definition, whose "type" "I" or "L" makes the list multi select; `currentValue`: the field's
    // "value", whose non-empty ","-separated parts are ticked.
    OptionSelection(const base::Value& itemList, const base::Value& field, const std::string& currentValue);

    static bool isMultiSelectType(const base::Value& field);
    bool isSingleSelect() const { return single_; }
    std::size_t count() const { return items_.size(); }
    const base::Value& itemList() const { return items_; }
    const base::Value& option(std::size_t index) const { return items_[index]; }
    std::string label(std::size_t index) const;
    std::string iconName(std::size_t index) const;
    bool isTicked(std::size_t index) const;
    // The values ticked when the editor opened.
    const std::vector<std::string>& selectedItems() const { return selectedItems_; }

    // Multi select: ticks an unticked option and unticks a ticked one. Out of range: nothing.
    void toggle(std::size_t index);
    // Single select: the option becomes the only one marked "s".
    OptionChoice choose(std::size_t index);
    // Multi select: every option's "s" follows its tick; the ticked ones are joined.
    OptionChoice commit();

    // The form write of a choice: the field's entry (`fieldData` with "value" and "lbl" replaced)
    // and the display entry {"value": label}.
    static DKFieldWrite fieldWrite(const std::string& fieldName, const base::Value& fieldData,
                                         const OptionChoice& choice);

    // True when the bundle has a picture of that name.
    static bool iconLoads(const std::string& name);

private:
    base::Value items_ = base::Value::array();
    bool single_ = true;
    std::vector<std::string> selectedItems_;
};
