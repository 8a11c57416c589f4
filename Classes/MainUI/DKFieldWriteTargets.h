#pragma once
// What the screens that edit a form's field hand back to the form they were opened from: the form
// below them on the navigation stack, or the form a slide-up panel shows in. An editor never holds
// the form's record: it works on copies and writes its result through these calls, so a form
// that is gone by then receives nothing, and the form's record (FormRecord) stays its only writer.
//
// 1. DKFieldWriteTarget::writeField, for every form that opens editors or lookups (the query form
//    too): the field's own entry, the "__" entry of its display text and the values a
//    multi-select card lookup gathered for the fields its back-fills name. The editor shows the
//    text in the field's value control itself.
// 2. DKLookupBackFillTarget, only for the forms that take back-fills (the edit and custom forms):
//    a lookup's back-fills, then the formula of the field. DKFieldEditorHost adds the option
//    editors' automatic back-fill.
// 3. DKAttachmentReceiver: a form that takes a file for upload into the attachment field tapped
//    last (the form's own picker, the signature pad, the document picker).
// 4. DKFormulaScreen: the edit form takes the "calc" reply from the dispatcher.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Base/Value.h"

namespace ui {
class View;
}

// Field entries in the order they are written: form field name and entry.
using DKFieldEntries = std::vector<std::pair<std::string, base::Value>>;

// What an editor writes into its own field.
struct DKFieldWrite {
    std::string fieldName;
    // The field's new entry ({"value", "lbl", "fi", ...}).
    base::Value entry;
    // {"value": display text}, kept under "__" + fieldName; null: none.
    base::Value displayEntry;
    // A multi-select card lookup's gathered values ({"value": joined values}, the rest of the
    // entry the form held kept), one per back-fill that gathered any.
    DKFieldEntries gathered;
};

// A lookup's back-fills of a single choice and the formula.
struct DKLookupBackFills {
    // For each "lpbf" entry in order: its "fld" and the chosen record's "data" entry under its
    // "bf" (an empty dictionary when the record has none).
    DKFieldEntries entries;
    // The inner control of the field's value control, whose formula runs after the back-fills;
    // null: no formula.
    std::shared_ptr<ui::View> formulaControl;
};

// Every form that opens editors.
class DKFieldWriteTarget {
public:
    virtual ~DKFieldWriteTarget() = default;
    // Stores the entries as they stand in the form's data ("data"[name]) and shows them.
    virtual void writeField(const DKFieldWrite& write) = 0;
};

// A form that also takes back-fills and formulas. (Virtual, so that a form may take the field's
// write in a base it shares with the query form.)
class DKLookupBackFillTarget : public virtual DKFieldWriteTarget {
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

// The edit and custom forms: what the option editors call besides the field's write.
class DKFieldEditorHost : public DKLookupBackFillTarget {
public:
    // When the form data holds an entry for `fieldName`: its "value" becomes `value` (the empty
    // text for none) and the form shows it; otherwise nothing.
    virtual void autoBackFill_fieldValue(const std::string& fieldName, const std::string& value) = 0;
};

// A form that takes a file for upload. The screens that produce a file hand it to the form below
// them: first getUploadFileName, then, before returning to the run loop, setCacheFile and
// setFileData. The location reply always comes later, so both are set by then.
class DKAttachmentReceiver {
public:
    virtual ~DKAttachmentReceiver() = default;
    // Asks the server for an upload location. False, and nothing asked, while an upload of this
    // form is still running: the file handed in is then not taken (the calls that follow are
    // ignored), so the running upload keeps its file and its field.
    virtual bool getUploadFileName() = 0;
    // The file's name in the client's private temporary folder; it becomes the entry's "fname".
    virtual void setCacheFile(const std::string& name) = 0;
    // The path of the file whose bytes are uploaded.
    virtual void setFileData(const std::string& path) = 0;
};

// The edit form's side for formulas: the "calc" reply, handed on whole.
class DKFormulaScreen {
public:
    virtual ~DKFormulaScreen() = default;
    virtual void setFormulaData(const base::Value& formulaReply) = 0;
};
