/*
 * Creates uniquely named temporary folders with mkdtemp and deletes them, with their contents,
 * when a ScratchDir is destroyed.
 */
#include "testing/TempDir.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>
#include <vector>

namespace testing {

std::filesystem::path makeTempDir(const std::string& prefix) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    // Falls back to /tmp when the system temporary path cannot be determined.
    if (ec) base = "/tmp";
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("cannot create a temporary folder in " + base.string());
    return std::filesystem::path(buf.data());
}

ScratchDir::ScratchDir(const std::string& prefix) : path_(makeTempDir(prefix).string()) {}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace testing
