// Arbitrary bytes as a zip archive through the unpacker: whatever happens, only the target folder
// may appear beside the archive, and nothing inside it may be a link.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Classes/Tools/DKZipArchive.h"
#include "fuzz/scratch.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& dir = fuzzing::scratchFolder("fuzz-zip");
    const fs::path archive = dir / "in.zip";
    const fs::path target = dir / "out";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    DKZipArchive::unzipFile(archive.string(), target.string());

    for (const auto& entry : fs::directory_iterator(dir)) {
        const auto name = entry.path().filename();
        if (name != "in.zip" && name != "out") std::abort();  // written outside the target or left behind
    }
    std::error_code ec;
    if (fs::exists(target)) {
        for (const auto& entry : fs::recursive_directory_iterator(target))
            if (entry.is_symlink()) std::abort();
    }
    fs::remove_all(target, ec);
    return 0;
}
