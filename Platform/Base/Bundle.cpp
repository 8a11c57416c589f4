/*
 * Finds the resources folder, caches its Info.plist and resolves resource names inside that
 * folder. The single instance from main() keeps an optional explicit path and the parsed
 * dictionary under one mutex. setResourcePath clears the cache, so the next infoDictionary call
 * reads the file from the new folder.
 */
#include "Platform/Base/Bundle.h"

#include <unistd.h>

#include <climits>

#include "Platform/Base/Files.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/Text.h"

namespace base {
namespace {

std::string defaultResourcePath() {
    char buf[PATH_MAX];
    // readlink adds no terminator, so the returned length is used. For an executable at
    // /opt/app/bin/client, the candidate is /opt/app/Resources.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        std::string exeDir = Files::deletingLastPathComponent(std::string(buf, static_cast<std::size_t>(n)));
        std::string candidate = Files::appendPathComponent(Files::deletingLastPathComponent(exeDir), "Resources");
        if (Files::isDirectory(candidate)) return candidate;
    }
    return "./Resources";
}

// True when `name` stays inside the folder it is joined to.
bool isContainedName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    for (const std::string& part : split(name, "/")) {
        if (part == "..") return false;
        for (char c : part)
            if (c == '\0' || c == '\\') return false;
    }
    return true;
}

}  // namespace

Bundle& Bundle::main() {
    // A function-local static, so it is built once on first use, even when threads race to call
    // main().
    static Bundle bundle;
    return bundle;
}

void Bundle::setResourcePath(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    resourcePath_ = dir;
    info_.reset();
}

std::string Bundle::resourcePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (resourcePath_.empty()) return defaultResourcePath();
    return resourcePath_;
}

Value Bundle::infoDictionary() const {
    std::string dir = resourcePath();
    // resourcePath() takes the same non-recursive mutex, so it is called before the lock is taken
    // here, which avoids locking it twice.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!info_) {
        auto loaded = PropertyList::readDictionaryFile(Files::appendPathComponent(dir, "Info.plist"));
        // A missing or unreadable file is also cached, as an empty dictionary, so it is not read
        // again until setResourcePath is called.
        info_ = loaded ? std::move(*loaded) : Value::object();
    }
    return *info_;
}

Value Bundle::objectForInfoDictionaryKey(std::string_view key) const {
    Value info = infoDictionary();
    const Value* v = member(info, key);
    return v ? *v : Value();
}

std::string Bundle::pathForResource(std::string_view name, std::string_view type) const {
    // "plist" and ".plist" give the same file name: "Info.plist" for the name "Info".
    if (!type.empty() && type.front() == '.') type.remove_prefix(1);
    std::string file(name);
    if (!type.empty()) file += "." + std::string(type);
    if (!isContainedName(file)) return std::string();
    std::string path = Files::appendPathComponent(resourcePath(), file);
    if (!Files::exists(path)) return std::string();
    return path;
}

}  // namespace base
