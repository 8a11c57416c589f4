#pragma once
// The client's data root for a suite of benchmarks: a new folder in the temporary folder, its
// settings begun afresh, and removed with everything in it when the benchmark program ends, so
// that a run leaves nothing behind.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Platform/Base/Log.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/UserDefaults.h"
#include "testing/TempDir.h"

namespace bench {

// Makes a folder named `prefix`-XXXXXX the data root (logging quiet) and returns its path.
inline std::string useNewDataRoot(const std::string& prefix) {
    static std::vector<std::string> roots;  // made before the handler below, so it outlives it
    static const bool removedAtExit = [] {
        std::atexit([] {
            base::UserDefaults::synchronizeStandard();  // nothing left to write after the removal
            std::error_code ec;
            for (const std::string& root : roots) std::filesystem::remove_all(root, ec);
        });
        return true;
    }();
    (void)removedAtExit;
    std::string root = testing::makeTempDir(prefix).string();
    roots.push_back(root);
    base::setLogQuiet(true);
    base::Paths::setDataRoot(root);
    base::UserDefaults::resetStandard();
    return root;
}

}  // namespace bench
