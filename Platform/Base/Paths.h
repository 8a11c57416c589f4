#pragma once
// The application's data folders, all under one data root: the executable's option sets it, tests
// give each test its own, and the default is $XDG_DATA_HOME/dravik (or ~/.local/share/dravik).
//
//   root/Documents              documentsDir()   layout cache, the platform folder
//   root/Library/Preferences    preferencesDir() the user-defaults store
//   root/tmp                    tmpDir()         private temporary files, mode 0700
//
// Each accessor creates its folder when missing, the root and every folder below it with mode
// 0700 (the user's business data); tmpDir() also takes away any rights wider than 0700 from an
// existing folder.
#include <string>

namespace base {

class Paths {
public:
    // An empty path restores the default.
    static void setDataRoot(const std::string& path);
    static std::string dataRoot();
    static std::string documentsDir();
    // Where documentsDir() is, nothing created: for looking up what may be there.
    static std::string documentsPath();
    static std::string preferencesDir();
    static std::string tmpDir();
    // The root the data folder defaults to when none was set.
    static std::string defaultDataRoot();
};

}  // namespace base
