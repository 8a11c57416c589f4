// The platform's folders include one another one way only, as their libraries link: geometry
// beneath drawing, drawing beneath the views, the painters of the view tree above the views. A
// drawing library that included a view header would tie the two together again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testing/BuildPaths.h"

namespace {

namespace fs = std::filesystem;

// Each folder of Platform/ and the folders it may include besides its own.
const std::map<std::string, std::set<std::string>> kBeneath = {
    {"Base", {}},
    {"Geometry", {}},
    {"Net", {"Base"}},
    {"Gfx", {"Base", "Geometry"}},
    {"UI", {"Base", "Geometry", "Gfx"}},
    {"Paint", {"Base", "Geometry", "Gfx", "UI"}},
    {"Services", {"Base", "Geometry", "Gfx", "Net", "UI"}},
};

// The project headers `file` includes, as written ("Platform/UI/View.h").
std::vector<std::string> projectIncludes(const fs::path& file) {
    std::vector<std::string> found;
    std::ifstream in(file);
    const std::string prefix = "#include \"";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) != 0) continue;
        const auto end = line.find('"', prefix.size());
        if (end != std::string::npos) found.push_back(line.substr(prefix.size(), end - prefix.size()));
    }
    return found;
}

}  // namespace

TEST(PlatformLayers, EachFolderIncludesOnlyItselfAndTheFoldersBeneathIt) {
    const fs::path platform = fs::path(testing::sourceDir()) / "Platform";
    std::set<std::string> folders;
    for (const auto& entry : fs::directory_iterator(platform))
        if (entry.is_directory()) folders.insert(entry.path().filename().string());
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder);
        const auto rule = kBeneath.find(folder);
        ASSERT_NE(rule, kBeneath.end()) << "a new platform folder needs its place among the layers";
        for (const auto& entry : fs::recursive_directory_iterator(platform / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            const std::string file = fs::relative(entry.path(), platform).string();
            for (const std::string& header : projectIncludes(entry.path())) {
                const std::string prefix = "Platform/";
                ASSERT_EQ(header.rfind(prefix, 0), 0u) << file << " includes " << header << " from outside";
                const std::string other = header.substr(prefix.size(), header.find('/', prefix.size()) - prefix.size());
                EXPECT_TRUE(other == folder || rule->second.count(other)) << file << " includes " << header;
            }
        }
    }
}
