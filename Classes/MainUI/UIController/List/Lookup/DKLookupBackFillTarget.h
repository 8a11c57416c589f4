#pragma once
// What a lookup writes into the form it was opened from, in two calls. A lookup finds the form on
// the screen directly below its own and writes into no other screen.
//
// 1. DKLookupFieldTarget::setLookupField, for every form that opens lookups (the query form too):
//    the lookup's own field (its entry, the "__" entry of its labels) and the values a
//    multi-select card lookup gathered for the fields its back-fills name. The lookup shows the
//    labels in the field's value control itself.
// 2. DKLookupBackFillTarget::setLookupBackFills, only for the forms that take them (the edit and
//    custom forms): the chosen record's back-fills, then the formula of the field.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Base/Value.h"

namespace ui {
class View;
}

// Field entries in the order they are written: form field name and entry.
using DKLookupEntries = std::vector<std::pair<std::string, base::Value>>;

// The first call: what a commit writes into the lookup's own field.
struct DKLookupFieldWrite {
    std::string fieldName;
    // The field's new {"value": keys, "lbl": labels}.
    base::Value entry;
    // {"value": labels}, kept under "__" + fieldName; null: none.
    base::Value displayEntry;
    // A multi-select card lookup's gathered values ({"value": joined values}, the rest of the
    // entry the form held kept), one per back-fill that gathered any.
    DKLookupEntries gathered;
};

// The second call: the back-fills of a single choice and the formula.
struct DKLookupBackFills {
    // For each "lpbf" entry in order: its "fld" and the chosen record's "data" entry under its
    // "bf" (an empty dictionary when the record has none).
    DKLookupEntries entries;
    // The inner control of the field's value control, whose formula runs after the back-fills;
    // null: no formula.
    std::shared_ptr<ui::View> formulaControl;
};

// Every form that opens lookups.
class DKLookupFieldTarget {
public:
    virtual ~DKLookupFieldTarget() = default;
    // Stores the entries as they stand in the form's data ("data"[name]) and shows them.
    virtual void setLookupField(const DKLookupFieldWrite& write) = 0;
};

// A form that also takes back-fills and formulas. (Virtual, so that a form may take the field's
// write in a base it shares with the query form.)
class DKLookupBackFillTarget : public virtual DKLookupFieldTarget {
public:
    // Each entry through setLookupBackFillByFieldName_fieldDataLookupBack, in order, then
    // doCalcAction with the formula control when there is one.
    virtual void setLookupBackFills(const DKLookupBackFills& backFills) {
        for (const auto& [fieldName, entry] : backFills.entries)
            setLookupBackFillByFieldName_fieldDataLookupBack(fieldName, entry);
        if (backFills.formulaControl) doCalcAction(backFills.formulaControl);
    }

    // Stores `entry` as the record entry of field `fieldName` in the form's data, completing an
    // empty label of a lookup field from the server first, and shows it. The forms' own merge of
    // initial values back-fills through it too.
    virtual void setLookupBackFillByFieldName_fieldDataLookupBack(const std::string& fieldName,
                                                                  const base::Value& entry) = 0;

    // Runs the formula of the field whose value control is `control` (the edit form does when
    // the control's formula style has a "lookup"; the custom form runs none).
    virtual void doCalcAction(const std::shared_ptr<ui::View>& control) { (void)control; }
};
