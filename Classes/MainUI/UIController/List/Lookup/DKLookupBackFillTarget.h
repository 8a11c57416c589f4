#pragma once
// DKLookupBackFillTarget: the form a lookup was opened from, as the lookup writes a choice into
// it. The edit and custom forms implement it; a lookup finds it on the screen directly below its
// own and writes nothing into any other screen.
#include <memory>
#include <string>

#include "Platform/Base/Value.h"

namespace ui {
class View;
}

class DKLookupBackFillTarget {
public:
    virtual ~DKLookupBackFillTarget() = default;

    // Stores `entry` ({"value", "lbl"} or {"value"}) as the record entry of field `fieldName` in
    // the form's data ("data"[fieldName]) and shows it.
    virtual void setLookupBackFillByFieldName_fieldDataLookupBack(const std::string& fieldName,
                                                                  const base::Value& entry) = 0;

    // The lookup's own field after a commit: `entry` is the field's new {"value", "lbl"} and
    // `displayEntry` the {"value": labels} kept under "__" + the field's name (null: none). A form
    // stores both as they are; by default they go through the back-fill above.
    virtual void setLookupFieldEntry(const std::string& fieldName, const base::Value& entry,
                                     const base::Value& displayEntry) {
        setLookupBackFillByFieldName_fieldDataLookupBack(fieldName, entry);
        if (!displayEntry.is_null())
            setLookupBackFillByFieldName_fieldDataLookupBack("__" + fieldName, displayEntry);
    }

    // Runs the formula of the field whose value control is `control` (the edit form does when the
    // control's formula style has a "lookup"); called after the back-fills.
    virtual void doCalcAction(const std::shared_ptr<ui::View>& control) { (void)control; }
};
