// Unpacking archives: all or nothing, and never outside the target folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Classes/Core/DKFunction.h"
#include "Classes/Tools/DKZipArchive.h"
#include "Platform/Base/Files.h"
#include "testing/TestApp.h"

namespace fs = std::filesystem;

namespace {

// With `link` set, the entry is written as a symbolic link, and `content` is the link's target.
struct Entry {
    std::string name;
    std::string content;
    bool link = false;
};

// Writes a zip of `entries`; `stored` keeps the bytes uncompressed (so tests can find them).
void writeZip(const fs::path& path, const std::vector<Entry>& entries, bool stored = false) {
    // APPEND_STATUS_CREATE starts a new archive, replacing any file at `path`.
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_TRUE(zf);
    for (const auto& e : entries) {
        zip_fileinfo info{};
        // The Unix mode goes in the upper 16 bits of the external attributes. Together with
        // versionMadeBy 3<<8, which names a Unix host, this marks the entry as a symbolic link.
        if (e.link) info.external_fa = static_cast<uLong>(S_IFLNK | 0777) << 16;
        // Method 0 stores the bytes as they are, which lets the damaged-archive test find and
        // alter them. Otherwise deflate is used, with raw windows of -MAX_WBITS.
        ASSERT_EQ(zipOpenNewFileInZip4(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                       stored ? 0 : Z_DEFLATED, stored ? 0 : Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                                       DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, /*versionMadeBy*/ 3 << 8, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zf, e.content.data(), static_cast<unsigned>(e.content.size())), ZIP_OK);
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
}

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Every path below `dir`, relative, sorted.
std::vector<std::string> tree(const fs::path& dir) {
    std::vector<std::string> out;
    // Paths are made relative and sorted, so comparisons do not depend on the order in which the
    // file system lists entries.
    for (auto& e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

class ZipArchiveTest : public ::testing::Test {
protected:
    // Every test starts with skins/old.png, so it can check whether a refused archive left the old
    // folder as it was.
    void SetUp() override {
        root_ = app_.dataRoot() / "work";
        fs::create_directories(root_);
        write(root_ / "skins" / "old.png", "old");
    }
    testing::TestApp app_;
    fs::path root_;
};

TEST_F(ZipArchiveTest, AGoodArchiveReplacesTheFolder) {
    writeZip(root_ / "skins.dat", {{"a.png", "A"}, {"images/", ""}, {"images/skins.plist", "<plist/>"}});
    std::string error;
    ASSERT_TRUE(DKZipArchive::unzipFile((root_ / "skins.dat").string(), (root_ / "skins").string(), &error)) << error;
    // old.png is gone, so the folder is replaced and not merged. The "images/" entry becomes a
    // folder.
    EXPECT_EQ(tree(root_ / "skins"), (std::vector<std::string>{"a.png", "images", "images/skins.plist"}));
    EXPECT_EQ(read(root_ / "skins" / "images" / "skins.plist"), "<plist/>");
    EXPECT_EQ(tree(root_), (std::vector<std::string>{"skins", "skins.dat", "skins/a.png", "skins/images",
                                                     "skins/images/skins.plist"}))
        << "no staging folder is left behind";
}

TEST_F(ZipArchiveTest, UnsafeEntriesRefuseTheWholeArchive) {
    struct Case {
        const char* name;
        Entry bad;
    };
    const Case cases[] = {
        {"parent folder", {"../evil.txt", "x"}},
        {"parent folder deeper", {"images/../../evil.txt", "x"}},
        {"absolute", {"/tmp/evil.txt", "x"}},
        {"backslashes", {"..\\evil.txt", "x"}},
        {"link", {"images/link", "/etc/passwd", true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // bad.zip is rewritten for each case. The good "a.png" placed before the bad entry must
        // not appear either.
        writeZip(root_ / "bad.zip", {{"a.png", "A"}, c.bad});
        std::string error;
        EXPECT_FALSE(DKZipArchive::unzipFile((root_ / "bad.zip").string(), (root_ / "skins").string(), &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(tree(root_), (std::vector<std::string>{"bad.zip", "skins", "skins/old.png"}));
        // Nothing may be written outside the target, even beside the work folder.
        EXPECT_FALSE(fs::exists(app_.dataRoot() / "evil.txt"));
    }
}

TEST_F(ZipArchiveTest, AnArchiveOverItsLimitsIsRefusedWhole) {
    DKZipArchive::Limits limits;
    limits.maxEntries = 3;
    limits.maxUnpackedBytes = 1000;
    // Runs of zeros compress to a few bytes, so the limit must be checked on unpacked sizes and
    // not on the archive's size.
    const std::string zeros(600, '\0');  // packs small, unpacks large
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        bool unpacks;
    };
    // Limits are inclusive: 500+500 bytes is exactly 1000, and the folder entry "c/" brings the
    // count to exactly 3. Four entries, one 1200-byte entry, or 600+600 bytes are refused.
    const Case cases[] = {
        {"at both limits", {{"a.png", std::string(500, 'a')}, {"b.png", std::string(500, 'b')}, {"c/", ""}}, true},
        {"one entry too many", {{"a.png", "A"}, {"b.png", "B"}, {"c.png", "C"}, {"d.png", "D"}}, false},
        {"one entry unpacking past the cap", {{"big.png", zeros + zeros}}, false},
        {"entries unpacking past the cap together", {{"a.png", zeros}, {"b.png", zeros}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The skins folder is rebuilt for each case, so that one case's result does not carry into
        // the next.
        fs::remove_all(root_ / "skins");
        write(root_ / "skins" / "old.png", "old");
        writeZip(root_ / "pack.zip", c.entries);
        std::string error;
        bool ok = DKZipArchive::unzipFile((root_ / "pack.zip").string(), (root_ / "skins").string(), limits, &error);
        EXPECT_EQ(ok, c.unpacks) << error;
        if (!c.unpacks) {
            EXPECT_EQ(tree(root_), (std::vector<std::string>{"pack.zip", "skins", "skins/old.png"}));
        } else {
            EXPECT_EQ(read(root_ / "skins" / "b.png"), std::string(500, 'b'));
        }
    }
}

TEST_F(ZipArchiveTest, ADamagedArchiveLeavesTheOldFolder) {
    // Not a zip at all.
    write(root_ / "junk.zip", "PK\x03\x04 certainly not an archive");
    EXPECT_FALSE(DKZipArchive::unzipFile((root_ / "junk.zip").string(), (root_ / "skins").string()));
    EXPECT_FALSE(DKZipArchive::unzipFile((root_ / "missing.zip").string(), (root_ / "skins").string()));

    // A good directory but a damaged second entry: the first one must not show either.
    writeZip(root_ / "crc.zip", {{"a.png", "first entry"}, {"b.png", "SECOND-ENTRY-BYTES"}}, /*stored*/ true);
    std::string bytes = read(root_ / "crc.zip");
    auto at = bytes.find("SECOND-ENTRY-BYTES");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'X';
    write(root_ / "crc.zip", bytes);
    std::string error;
    EXPECT_FALSE(DKZipArchive::unzipFile((root_ / "crc.zip").string(), (root_ / "skins").string(), &error));
    EXPECT_NE(error.find("check sum"), std::string::npos) << error;

    // None of the three failures touched skins, and none left anything behind.
    EXPECT_EQ(tree(root_), (std::vector<std::string>{"crc.zip", "junk.zip", "skins", "skins/old.png"}));
}

TEST_F(ZipArchiveTest, ThePlatformFolderFormTakesNamesInsideIt) {
    // Names are resolved inside the folder above the documents path.
    const fs::path platform = fs::path(DKFunction::documentPath()).parent_path();
    writeZip(platform / "skins.dat", {{"a.png", "A"}});
    write(platform / "skins" / "old.png", "old");
    EXPECT_TRUE(DKFunction::unzipFile_withPath("skins.dat", "skins"));
    EXPECT_EQ(tree(platform / "skins"), std::vector<std::string>{"a.png"});

    // A folder name with "..", or an absolute archive path, is refused, and nothing is created
    // above that folder.
    EXPECT_FALSE(DKFunction::unzipFile_withPath("skins.dat", "../skins"));
    EXPECT_FALSE(DKFunction::unzipFile_withPath("/etc/skins.dat", "skins"));
    EXPECT_FALSE(fs::exists(platform.parent_path() / "skins"));
}

TEST(ZipEntryNames, OnlyNamesInsideTheFolderAreSafe) {
    struct Case {
        const char* name;
        bool safe;
    };
    // ".." is unsafe only as a whole path part, so "a..b.png" and "..a" pass. "./a.png" passes,
    // but "." and "./" alone do not. Empty names, absolute names and backslashes are refused.
    const Case cases[] = {
        {"a.png", true},      {"images/a.png", true}, {"images/", true},  {"./a.png", true},
        {"a..b.png", true},   {"..a", true},          {"", false},        {"/a", false},
        {"..", false},        {"a/..", false},        {"a/../b", false},  {"a\\b", false},
        {"./", false},        {".", false},
    };
    for (const auto& c : cases) EXPECT_EQ(DKZipArchive::isSafeEntryName(c.name), c.safe) << '"' << c.name << '"';
    // The length 3 keeps the embedded NUL, which must make the name unsafe.
    EXPECT_FALSE(DKZipArchive::isSafeEntryName(std::string("a\0b", 3)));
}

}  // namespace
