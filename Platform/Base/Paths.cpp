/*
 * Resolves the data root, either the one set under a mutex or a default computed from the
 * environment on every call, and hands out its subfolders. Missing folders are created with mode
 * 0700 through ensure(), which makes each path prefix in turn. Creation failures are only logged,
 * and the path is returned regardless.
 */
#include "Platform/Base/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"

namespace base {
namespace {

std::mutex gRootMutex;
std::string gRoot;  // empty: the default

// Creates the data root (its parents as usual) and, below it, each missing folder of `dir`
// with mode 0700: what the client keeps is the user's business data. Folders that exist keep
// their mode.
std::string ensure(const std::string& dir, const std::string& root) {
    // A folder that is there has its parents: nothing to create.
    if (Files::isDirectory(dir)) return dir;
    std::string error;
    const std::string parent = Files::deletingLastPathComponent(root);
    if (!parent.empty() && !Files::isDirectory(parent) && !Files::createDirectory(parent, true, &error))
        log("Paths: " + error);
    // Folders are made from the root onward when dir lies under it, else from the first slash.
    // Example: root /d/app and dir /d/app/Library/Preferences make /d/app, then /d/app/Library,
    // then the whole path once find returns npos.
    std::size_t pos = dir.size() >= root.size() && dir.compare(0, root.size(), root) == 0 ? root.size() : 0;
    std::string part = dir.substr(0, pos);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) log("Paths: cannot create " + part);
    while (pos != std::string::npos && pos < dir.size()) {
        pos = dir.find('/', pos + 1);
        part = dir.substr(0, pos);
        // Skips the prefix ending in a slash that a doubled or trailing slash yields.
        if (part.empty() || part.back() == '/') continue;
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) log("Paths: cannot create " + part);
    }
    if (!Files::isDirectory(dir)) log("Paths: " + dir + " is not a folder");
    return dir;
}

}  // namespace

std::string Paths::defaultDataRoot() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as is a relative HOME below.
    if (xdg && xdg[0] == '/') return Files::appendPathComponent(xdg, "dravik");
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
        home = h;
    } else if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    } else {
        home = "/tmp";
    }
    return Files::appendPathComponent(home, ".local/share/dravik");
}

void Paths::setDataRoot(const std::string& path) {
    std::lock_guard<std::mutex> lock(gRootMutex);
    gRoot = path;
}

std::string Paths::dataRoot() {
    {
        std::lock_guard<std::mutex> lock(gRootMutex);
        // The lock is released before defaultDataRoot(), which reads only the environment.
        if (!gRoot.empty()) return gRoot;
    }
    return defaultDataRoot();
}

std::string Paths::documentsDir() { return ensure(documentsPath(), dataRoot()); }

std::string Paths::documentsPath() { return Files::appendPathComponent(dataRoot(), "Documents"); }

std::string Paths::preferencesDir() {
    const std::string root = dataRoot();
    return ensure(Files::appendPathComponent(root, "Library/Preferences"), root);
}

std::string Paths::tmpDir() {
    const std::string root = dataRoot();
    ensure(root, root);
    const std::string dir = Files::appendPathComponent(root, "tmp");
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) log("Paths: cannot create " + dir);
    struct stat st{};
    // lstat rather than stat, so a symbolic link at tmp is reported as not a folder instead of
    // being followed and having its target's mode changed.
    if (::lstat(dir.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            log("Paths: " + dir + " is not a folder");
        } else if ((st.st_mode & 07777) != 0700) {
            ::chmod(dir.c_str(), 0700);
        }
    }
    return dir;
}

}  // namespace base
