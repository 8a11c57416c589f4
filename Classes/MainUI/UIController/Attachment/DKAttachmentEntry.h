#pragma once
// DKAttachmentEntry: one file of a multi-file field, a dictionary in the field's "fi" list
// ({"fname", "lcn", ...}), and the client marks the attachment list leaves on it under "state"
// (attachment_marks):
//   "normal"  on the server, kept          (an entry without a mark, when the list opens)
//   "add"     uploaded in this edit        (appended after a successful upload)
//   "del"     on the server, to be deleted (a "normal" row deleted)
//   "addDel"  uploaded, then deleted       (an "add" row deleted)
// The form's commit turns the marks into operation codes (FormRecord::dataBeforeCommit: "add"
// → "opt" "A", "del" → "fname" "" and "opt" "D", "addDel" dropped). Keys the server sends stay.
// Everything here works on plain values; entries that are not dictionaries are left alone.
#include <string>

#include "Classes/Core/AttachmentMarks.h"
#include "Platform/Base/Value.h"

class DKAttachmentEntry {
public:
    DKAttachmentEntry() = delete;

    // The field's "fi" list, made (an empty list) where it is missing or not a list.
    static base::Value& files(base::Value& fieldData);
    // Every entry without a mark becomes "normal".
    static void markOpened(base::Value& files);
    // The rows to show: copies of the entries that are not deleted (attachment_marks::isDeleted).
    static base::Value shownRows(const base::Value& files);
    // The entry of a file uploaded to `location`.
    static base::Value added(const std::string& fileName, const std::string& location);
    // Deletes `row`: every entry with its "fname" and "lcn" goes from "normal" to "del" or from
    // "add" to "addDel". Answers how many entries changed.
    static int markDeleted(base::Value& files, const base::Value& row);
    static bool isAdded(const base::Value& entry);
    // The field's display text: the rows' "fname" joined with ",".
    static std::string displayText(const base::Value& rows);
};
