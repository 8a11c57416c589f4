#pragma once
// DKLookupBackFillTarget: the form a lookup was opened from, as the lookup writes a choice into
// it. The edit and custom forms implement it; a lookup finds it on the screen below its own.
#include <string>

#include "Platform/Base/Value.h"

class DKLookupBackFillTarget {
public:
    virtual ~DKLookupBackFillTarget() = default;

    // Stores `entry` ({"value", "lbl"} or {"value"}) as the record entry of field `fieldName` in
    // the form's data ("data"[fieldName]) and shows it.
    virtual void setLookupBackFillByFieldName_fieldDataLookupBack(const std::string& fieldName,
                                                                  const base::Value& entry) = 0;
};
