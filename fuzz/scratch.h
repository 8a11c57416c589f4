#pragma once
// The scratch folder of a fuzz target's process, made on the first call and removed as the
// process exits. It lies in the folder the runner names (DRAVIK_FUZZ_SCRATCH; scripts/fuzz removes
// it when the run is over, as libFuzzer ends a run that found a fault without the exit handlers),
// else in the system's temporary folder (or, with `inMemory`, in /dev/shm where there is one).
// The settings store, which writes itself when it goes, goes first.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "Platform/Base/UserDefaults.h"

namespace fuzzing {

inline const std::filesystem::path& scratchFolder(const std::string& name, bool inMemory = false) {
    namespace fs = std::filesystem;
    static const fs::path folder = [&] {
        std::error_code ec;
        fs::path base;
        if (const char* runner = std::getenv("DRAVIK_FUZZ_SCRATCH"); runner && *runner)
            base = runner;
        else if (inMemory && fs::is_directory("/dev/shm", ec))
            base = "/dev/shm";
        else
            base = fs::temp_directory_path(ec);
        std::string pattern = (base / (name + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    // Registered once the folder is made, so the handler runs while it is still there.
    static const bool removedAtExit = std::atexit([] {
        base::UserDefaults::resetStandard();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }) == 0;
    (void)removedAtExit;
    return folder;
}

}  // namespace fuzzing
