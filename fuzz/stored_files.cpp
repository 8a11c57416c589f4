// Arbitrary bytes as the property-list files the client reads at start and at login: the
// constants and the skins list of the resources folder, and the layout cache's records. Reading
// them, and everything derived from them (skins, colours, cached layouts), must never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Server/DravikServerConfigCache.h"
#include "Platform/Base/Bundle.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/PropertyList.h"
#include "fuzz/scratch.h"

namespace {

std::string gResources;

void setUpOnce() {
    static bool done = [] {
        // Files live in memory: rewriting the same few files on a disk makes the file system
        // flush them each time (truncate-and-rewrite), which cost almost all of the time per input.
        const std::string folder = fuzzing::scratchFolder("fuzz-files", true).string();
        base::Paths::setDataRoot(folder + "/root");
        gResources = folder + "/resources";
        base::Files::createDirectory(gResources, true);
        base::Bundle::main().setResourcePath(gResources);
        return true;
    }();
    (void)done;
}

void put(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUpOnce();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string documents = base::Paths::documentsDir();

    put(gResources + "/DravikConstant.plist", bytes);
    put(gResources + "/skins.plist", bytes);
    DKUserDefaults::resetInstanceForTesting();
    DKUserDefaults& defaults = DKUserDefaults::instance();
    const int skins = defaults.skin_number();
    for (int i = -1; i <= skins && i < 8; ++i) (void)defaults.skinName(i);
    (void)defaults.skin_navigationBarColor();
    (void)defaults.skin_menuFontColor();
    (void)defaults.current_ServerUrl();

    // The cache's records behind a "Config.plist" that vouches for them.
    base::Value config{{"timeStamp", "t1"}, {"server", "s"}, {"party", "p"}, {"user", "u"}};
    auto configXml = base::PropertyList::writeXml(config);
    if (!configXml) std::abort();
    put(base::Files::appendPathComponent(documents, "Config.plist"), *configXml);
    for (const char* name : {"Menu.plist", "ListLayout.plist", "FormLayout.plist", "ReportQueryLayout.plist"})
        put(base::Files::appendPathComponent(documents, name), bytes);
    DravikServerConfigCache::resetSharedInstanceForTesting();
    auto& cache = DravikServerConfigCache::sharedInstance();
    cache.loadCacheFromStore_server_party_user("t1", "s", "p", "u");
    (void)cache.getApps();
    (void)cache.getListConfig_layoutName("Order", "L1");
    (void)cache.getFormConfig_layoutName_editable("Order", "F1", "1");
    (void)cache.getReportConfig("R1");
    return 0;
}
