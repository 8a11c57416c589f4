#pragma once
// The application bundle: the folder of resources shipped with the client (constants, Info.plist,
// skins, images, pages). The executables set its place; without that it is
// "<folder of the executable>/../Resources" when that exists, else "./Resources".
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Base/Value.h"

namespace base {

class Bundle {
public:
    static Bundle& main();

    void setResourcePath(const std::string& dir);
    std::string resourcePath() const;
    // The bundle's own path; the bundle is its resources folder.
    std::string bundlePath() const { return resourcePath(); }

    // Info.plist of the resources folder (an empty dictionary when missing or unreadable).
    Value infoDictionary() const;
    // A member of the info dictionary, null when absent.
    Value objectForInfoDictionaryKey(std::string_view key) const;

    // Full path of the resource `name`.`type` ("skins", "plist"); `type` may be empty when `name`
    // carries its extension, and may be given with or without its dot. `name` may name a subfolder
    // ("images/skins"); folders are found too. Empty when there is no such entry, and for names that would leave the
    // resources folder (absolute, or with a ".." component).
    std::string pathForResource(std::string_view name, std::string_view type) const;

private:
    Bundle() = default;
    mutable std::mutex mutex_;
    std::string resourcePath_;
    mutable std::optional<Value> info_;
};

}  // namespace base
