#pragma once
// Scratch folders for tests: each one new and empty under the system's temporary folder.
//
//     testing::ScratchDir dir;                         // removed with its contents at the end
//     base::Files::writeFile(dir.path() + "/a", "x");
#include <filesystem>
#include <string>

namespace testing {

// Makes a new, empty folder named `prefix`-XXXXXX in the temporary folder; throws when it cannot.
std::filesystem::path makeTempDir(const std::string& prefix = "dravik-test");

// A folder made by makeTempDir, removed with everything in it when the object goes.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& prefix = "dravik-test");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return std::filesystem::path(path_) / name; }

private:
    std::string path_;
};

}  // namespace testing
