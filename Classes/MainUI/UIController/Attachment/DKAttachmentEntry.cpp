/*
 * Implements the attachment-list helpers over plain values. files() finds or makes the "fi" list,
 * markOpened stamps unmarked entries "normal", shownRows filters out deleted entries, added builds
 * an "add" entry, markDeleted moves matching entries to their deleted marks, and displayText joins
 * names. The list screen calls files and markOpened when it opens, and shownRows after each change
 * to rebuild its rows from the field.
 */
#include "Classes/MainUI/UIController/Attachment/DKAttachmentEntry.h"

using base::Value;
namespace marks = attachment_marks;

Value& DKAttachmentEntry::files(Value& fieldData) {
    // A field that is not a dictionary is replaced by an empty one, so callers can always write
    // into the returned list; any earlier non-dictionary value is lost.
    if (!fieldData.is_object()) fieldData = Value::object();
    Value& list = fieldData["fi"];
    if (!list.is_array()) list = Value::array();
    return list;
}

void DKAttachmentEntry::markOpened(Value& files) {
    if (!files.is_array()) return;
    // Entries that already carry a state, such as "add" from an earlier visit, keep it; only
    // entries with no "state" key become "normal".
    for (Value& entry : files)
        if (entry.is_object() && !base::member(entry, "state")) entry["state"] = marks::kNormal;
}

Value DKAttachmentEntry::shownRows(const Value& files) {
    Value rows = Value::array();
    // The rows are copies, so changing a row does not change the field; deletion therefore goes
    // back through markDeleted on the field's own list.
    if (!files.is_array()) return rows;
    for (const Value& entry : files)
        if (entry.is_object() && !marks::isDeleted(entry)) rows.push_back(entry);
    return rows;
}

Value DKAttachmentEntry::added(const std::string& fileName, const std::string& location) {
    return Value{{"fname", fileName}, {"lcn", location}, {"state", marks::kAdd}};
}

int DKAttachmentEntry::markDeleted(Value& files, const Value& row) {
    if (!files.is_array()) return 0;
    const std::string name = base::textAt(row, "fname");
    const std::string location = base::textAt(row, "lcn");
    int changed = 0;
    // An entry must match on both "fname" and "lcn", so two uploads with the same name to
    // different locations stay apart.
    for (Value& entry : files) {
        if (!entry.is_object() || base::textAt(entry, "fname") != name || base::textAt(entry, "lcn") != location)
            continue;
        const std::string state = base::textAt(entry, "state");
        // Entries already "del" or "addDel", or with any other state, are left as they are and are
        // not counted.
        if (state == marks::kNormal) {
            entry["state"] = marks::kDel;
            ++changed;
        } else if (state == marks::kAdd) {
            entry["state"] = marks::kAddDel;
            ++changed;
        }
    }
    return changed;
}

bool DKAttachmentEntry::isAdded(const Value& entry) { return base::textAt(entry, "state") == marks::kAdd; }

std::string DKAttachmentEntry::displayText(const Value& rows) {
    std::string text;
    if (!rows.is_array()) return text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // For example, rows named a.doc and b.pdf give "a.doc,b.pdf".
        if (i > 0) text += ",";
        text += base::textAt(rows[i], "fname");
    }
    return text;
}
