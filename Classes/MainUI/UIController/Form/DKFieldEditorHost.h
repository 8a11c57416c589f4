#pragma once
// DKFieldEditorHost: what field editors, lookups and the dispatcher call on the form that opened
// them. Every form that opens editors takes an editor's write of its own field through
// DKLookupFieldTarget::setLookupField (the field's entry and its "__" display entry; the query form
// too). The edit and custom forms also take back-fills and the option editors' automatic back-fill;
// the edit form alone runs formulas (doCalcAction) and takes their replies (DKFormulaScreen).
#include <string>

#include "Classes/MainUI/UIController/List/Lookup/DKLookupBackFillTarget.h"

class DKFieldEditorHost : public DKLookupBackFillTarget {
public:
    // When the form data holds an entry for `fieldName`: its "value" becomes `value` (the empty
    // text for none) and the form shows it; otherwise nothing.
    virtual void autoBackFill_fieldValue(const std::string& fieldName, const std::string& value) = 0;
};
