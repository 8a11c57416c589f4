#pragma once
// The marks the attachment list leaves on the files of a multi-file field ("state" of each entry
// of the field's "fi" list), and the one rule for a file that is deleted. The form's commit turns
// the marks into operation codes ("opt": "A" added, "D" deleted), and a deleted single file
// carries "D" at once; either way, a deleted file is shown nowhere and counts for nothing.
#include <string>

#include "Platform/Base/Value.h"

namespace attachment_marks {

inline constexpr const char* kNormal = "normal";  // on the server, kept
inline constexpr const char* kAdd = "add";        // uploaded in this edit
inline constexpr const char* kDel = "del";        // on the server, to be deleted
inline constexpr const char* kAddDel = "addDel";  // uploaded in this edit, then deleted

inline constexpr const char* kAddedCode = "A";
inline constexpr const char* kDeletedCode = "D";

// A file marked deleted ("del", "addDel") or coded deleted ("opt" "D").
inline bool isDeleted(const base::Value& file) {
    const std::string state = base::textAt(file, "state");
    return state == kDel || state == kAddDel || base::textAt(file, "opt") == kDeletedCode;
}

}  // namespace attachment_marks
