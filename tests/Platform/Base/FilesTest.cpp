/*
 * Exercises the file helpers, data-folder paths and resource bundle inside a fresh scratch folder
 * per test. Atomic writes are made to fail or to stop half-way through a fault hook that the
 * library calls during the write. The fixture clears that hook and the data root after each test
 * so neither carries into the next. Modes are read with lstat, so a link is judged by itself, not
 * by its target.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Base/Bundle.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/PropertyList.h"
#include "testing/TempDir.h"

using base::Files;

namespace {

// Only permission bits are kept; a failed lstat leaves st zeroed, so a missing path reads as mode
// 0.
mode_t modeOf(const std::string& path) {
    struct stat st{};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

struct FilesInScratch : ::testing::Test {
    testing::ScratchDir dir;
    std::string at(const std::string& name) const { return dir.path() + "/" + name; }
    void TearDown() override {
        Files::setWriteFaultHookForTesting(nullptr);
        base::Paths::setDataRoot("");
    }
};

TEST_F(FilesInScratch, DataFoldersLiveUnderTheRootAndTmpIsPrivate) {
    const std::string root = at("root");
    base::Paths::setDataRoot(root);
    // After these calls both folders exist on disk.
    EXPECT_EQ(base::Paths::documentsDir(), root + "/Documents");
    EXPECT_EQ(base::Paths::preferencesDir(), root + "/Library/Preferences");
    EXPECT_TRUE(Files::isDirectory(root + "/Documents"));
    EXPECT_TRUE(Files::isDirectory(root + "/Library/Preferences"));
    // the user's business data: nobody else may list or read it, at any level (umask aside)
    const mode_t old = ::umask(0);
    base::Paths::setDataRoot(at("other/root"));
    base::Paths::preferencesDir();
    ::umask(old);
    for (const char* folder : {"other/root", "other/root/Library", "other/root/Library/Preferences"})
        EXPECT_EQ(modeOf(at(folder)), 0700u) << folder;
    for (const char* folder : {"root", "root/Documents", "root/Library"}) EXPECT_EQ(modeOf(at(folder)) & 077, 0u) << folder;
    base::Paths::setDataRoot(root);

    const std::string tmp = base::Paths::tmpDir();
    EXPECT_EQ(tmp, root + "/tmp");
    EXPECT_EQ(modeOf(tmp), 0700u);
    ::chmod(tmp.c_str(), 0777);  // someone widened it
    base::Paths::tmpDir();
    EXPECT_EQ(modeOf(tmp), 0700u);
}

TEST(Paths, DefaultRootFollowsXdgDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(base::Paths::defaultDataRoot(), "/srv/data/dravik");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(base::Paths::defaultDataRoot().find("relative"), std::string::npos);
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST_F(FilesInScratch, AtomicWriteReplacesWholeFilesAndKeepsTheirMode) {
    const std::string path = at("layout.plist");
    ASSERT_TRUE(Files::writeFileAtomically(path, "first"));
    // A new file gets 0644; replacing it keeps the existing mode, here 0600.
    EXPECT_EQ(modeOf(path), 0644u);
    ::chmod(path.c_str(), 0600);
    // The explicit length keeps the bytes after the NUL, 15 in all, so the write must carry binary
    // data whole.
    ASSERT_TRUE(Files::writeFileAtomically(path, std::string("second\0with nul", 15)));
    EXPECT_EQ(Files::readFile(path), std::string("second\0with nul", 15));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(Files::fileSize(path), 15u);

    ASSERT_TRUE(Files::writeFileAtomicallyWithMode(at("credentials"), "secret", 0600));
    EXPECT_EQ(modeOf(at("credentials")), 0600u);
    // The listing holds only the two files, so no temporary was left, and it comes back sorted, as
    // this comparison requires.
    EXPECT_EQ(*Files::listDirectory(dir.path()), (std::vector<std::string>{"credentials", "layout.plist"}));
}

TEST_F(FilesInScratch, AFailedAtomicWriteLeavesTheOldFileAndNoTemporary) {
    const std::string path = at("Config.plist");
    ASSERT_TRUE(Files::writeFileAtomically(path, "old contents"));
    // The hook returning true for this path makes the write fail as a full disk would, and the
    // error text says so.
    Files::setWriteFaultHookForTesting([&](const std::string& p) { return p == path; });
    std::string error;
    EXPECT_FALSE(Files::writeFileAtomically(path, std::string(100000, 'x'), &error));
    EXPECT_NE(error.find("No space"), std::string::npos) << error;
    EXPECT_EQ(Files::readFile(path), "old contents");
    // The old contents survive and the temporary was removed.
    EXPECT_EQ(*Files::listDirectory(dir.path()), std::vector<std::string>{"Config.plist"});

    // into a folder that does not exist: an error, nothing created
    EXPECT_FALSE(Files::writeFileAtomically(at("no/such/file"), "x", &error));
    EXPECT_FALSE(Files::exists(at("no")));
}

// A write cut off half-way (the process ends inside it) leaves its temporary beside the file,
// readable by the owner alone when the file is private; the next start removes such leftovers of
// that file and nothing else, links and folders included.
TEST_F(FilesInScratch, WhatAWriteCutOffLeftIsRemovedAtTheNextStartAndNothingElse) {
    const std::string path = at("com.dravik.client.credentials.plist");
    ASSERT_TRUE(Files::writeFileAtomicallyWithMode(path, "old", 0600));
    struct CutOff {};
    std::vector<std::string> during;
    // Stands for the process ending inside the write: nothing after this point runs. (The
    // write's descriptor stays open, as a process's would until it is gone.)
    Files::setWriteFaultHookForTesting([&](const std::string&) -> bool {
        // The listing is taken while the temporary exists; the throw then abandons the write with
        // no cleanup.
        during = *Files::listDirectory(dir.path());
        throw CutOff{};
    });
    EXPECT_THROW(Files::writeFileAtomicallyWithMode(path, "password", 0600), CutOff);
    Files::setWriteFaultHookForTesting(nullptr);
    // The temporary and the file; the temporary's leading dot sorts it first.
    ASSERT_EQ(during.size(), 2u);
    const std::string leftover = during[0];
    // A leftover is named dot, file name, dot, suffix; rfind at position 0 tests that prefix.
    ASSERT_EQ(leftover.rfind(".com.dravik.client.credentials.plist.", 0), 0u) << leftover;
    EXPECT_EQ(modeOf(at(leftover)), 0600u) << "the temporary is private from its creation";

    ASSERT_TRUE(Files::createDirectory(at("keep"), false));
    ASSERT_TRUE(Files::writeFileAtomically(at("keep/target"), "not ours"));
    struct Other {
        std::string name;
        enum { File, Folder, Link } kind;
    };
    // Each differs from a leftover of path in one way and must survive: another file's prefix, a
    // suffix that is not six letters or digits, no leading dot, or an entry that is not a regular
    // file.
    const std::vector<Other> kept = {
        {"com.dravik.client.plist", Other::File},
        {".com.dravik.client.plist.Ab12Cd", Other::File},                // another file's leftover
        {".com.dravik.client.credentials.plist.unreadable", Other::File},
        {".com.dravik.client.credentials.plist.Ab12C", Other::File},      // five marks
        {".com.dravik.client.credentials.plist.Ab12Cde", Other::File},    // seven
        {".com.dravik.client.credentials.plist.Ab-12C", Other::File},     // not mkstemp's letters
        {"com.dravik.client.credentials.plist.Ab12Cd", Other::File},      // no leading dot
        {".com.dravik.client.credentials.plist.Folder", Other::Folder},
        {".com.dravik.client.credentials.plist.Link01", Other::Link},
    };
    for (const Other& other : kept) {
        switch (other.kind) {
            case Other::File: ASSERT_TRUE(Files::writeFileAtomically(at(other.name), "x")); break;
            case Other::Folder: ASSERT_TRUE(Files::createDirectory(at(other.name), false)); break;
            // The link points into keep, so removing through the link would show there.
            case Other::Link: ASSERT_EQ(::symlink(at("keep/target").c_str(), at(other.name).c_str()), 0); break;
        }
    }

    Files::removeInterruptedWrites(path);
    EXPECT_FALSE(Files::exists(at(leftover)));
    EXPECT_EQ(Files::readFile(path), "old");
    for (const Other& other : kept) {
        struct stat st{};
        EXPECT_EQ(::lstat(at(other.name).c_str(), &st), 0) << other.name;
    }
    EXPECT_EQ(Files::readFile(at("keep/target")), "not ours");
    // Nothing to remove is no failure; a folder that is missing neither.
    Files::removeInterruptedWrites(path);
    Files::removeInterruptedWrites(at("missing/Config.plist"));
    // What is left is the kept entries plus keep and the file itself.
    EXPECT_EQ(Files::listDirectory(dir.path())->size(), kept.size() + 2);
}

TEST_F(FilesInScratch, ExclusiveCreateNeverOpensWhatIsAlreadyThere) {
    const std::string path = at("3.jpg");
    ASSERT_TRUE(Files::createExclusive(path, 0600, "abc"));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(Files::readFile(path), "abc");
    std::string error;
    // A second create on the same name fails and leaves the first contents.
    EXPECT_FALSE(Files::createExclusive(path, 0600, "other", &error));
    EXPECT_EQ(Files::readFile(path), "abc");

    // a planted link is not followed
    ASSERT_EQ(::symlink(at("target").c_str(), at("link").c_str()), 0);
    // A dangling link in the way makes the create fail, and its target is not made.
    EXPECT_FALSE(base::FileHandle::createExclusive(at("link"), 0600));
    EXPECT_FALSE(Files::exists(at("target")));

    // a handle opened for writing truncates
    auto h = base::FileHandle::openForWriting(path);
    ASSERT_TRUE(h);
    // Opening for writing emptied the file, so one byte leaves "z", not "zbc".
    EXPECT_TRUE(h->write("z"));
    EXPECT_TRUE(h->close());
    EXPECT_EQ(Files::readFile(path), "z");
}

TEST_F(FilesInScratch, FoldersAreCreatedListedAndRemoved) {
    std::string error;
    // Without recursion a missing parent is an error. A recursive create accepts a folder that
    // already exists; a non-recursive one does not.
    EXPECT_FALSE(Files::createDirectory(at("a/b/c"), false, &error));
    EXPECT_TRUE(Files::createDirectory(at("a/b/c"), true));
    EXPECT_TRUE(Files::createDirectory(at("a/b/c"), true));  // already there: fine
    EXPECT_FALSE(Files::createDirectory(at("a/b/c"), false));
    EXPECT_TRUE(Files::createDirectory(at("a/d"), false));
    ASSERT_TRUE(Files::writeFileAtomically(at("a/b/c/f.txt"), "x"));
    ASSERT_TRUE(Files::writeFileAtomically(at("a/file"), "x"));
    EXPECT_FALSE(Files::createDirectory(at("a/file/sub"), true, &error));
    EXPECT_EQ(*Files::listDirectory(at("a")), (std::vector<std::string>{"b", "d", "file"}));
    EXPECT_TRUE(Files::isDirectory(at("a/b")));
    EXPECT_FALSE(Files::isDirectory(at("a/file")));
    // Size and read both fail on a folder rather than giving a value.
    EXPECT_FALSE(Files::fileSize(at("a/b")));
    EXPECT_FALSE(Files::readFile(at("a/b"), &error));

    // removal is recursive and does not follow links out of the tree
    ASSERT_TRUE(Files::writeFileAtomically(at("outside"), "keep"));
    // The link points back at the scratch root; following it during removal would delete outside
    // and the rest of the scratch folder.
    ASSERT_EQ(::symlink(dir.path().c_str(), at("a/b/up").c_str()), 0);
    EXPECT_TRUE(Files::removeItem(at("a")));
    EXPECT_FALSE(Files::exists(at("a")));
    EXPECT_EQ(Files::readFile(at("outside")), "keep");
    error.clear();
    EXPECT_FALSE(Files::removeItem(at("a"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(Files::listDirectory(at("a")));
}

// A plain name is not empty, is not . or .., and holds no slash, backslash, NUL or control
// character such as newline, tab or DEL. Dots inside a name and non-ASCII text are allowed.
TEST(FileNames, OnlyPlainNamesAreJoinedToAFolder) {
    const std::pair<std::string, bool> cases[] = {
        {"report.pdf", true},    {"合同 2024.docx", true}, {".hidden", true},     {"a..b", true},
        {"", false},             {".", false},            {"..", false},         {"../etc/passwd", false},
        {"a/b", false},          {"/abs", false},         {"a\\b", false},       {std::string("a\0b", 3), false},
        {"line\nbreak", false},  {"tab\t", false},        {"del\x7f", false},
    };
    for (const auto& [name, plain] : cases) {
        EXPECT_EQ(Files::isPlainFileName(name), plain) << name;
        EXPECT_EQ(Files::plainFileName(name).has_value(), plain) << name;
    }
}

TEST(FileNames, PathHelpersSplitLikeThePlatform) {
    struct Case {
        const char* path;
        const char* last;
        const char* parent;
        const char* ext;
        const char* noExt;
    };
    // Trailing slashes are ignored and a bare name has an empty parent. The root is its own last
    // part and its own parent, and a leading dot does not start an extension.
    const Case cases[] = {
        {"/a/b/c.tar.gz", "c.tar.gz", "/a/b", "gz", "/a/b/c.tar"},
        {"/a/b/", "b", "/a", "", "/a/b"},
        {"file", "file", "", "", "file"},
        {"/file.png", "file.png", "/", "png", "/file"},
        {"dir/.profile", ".profile", "dir", "", "dir/.profile"},
        {"/", "/", "/", "", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Files::lastPathComponent(c.path), c.last);
        EXPECT_EQ(Files::deletingLastPathComponent(c.path), c.parent);
        EXPECT_EQ(Files::pathExtension(c.path), c.ext);
        EXPECT_EQ(Files::deletingPathExtension(c.path), c.noExt);
    }
    // Joining folds the slashes on both sides into one.
    EXPECT_EQ(Files::appendPathComponent("/a/", "/b"), "/a/b");
    EXPECT_EQ(Files::appendPathComponent("/a", "b"), "/a/b");
}

TEST_F(FilesInScratch, BundleFindsResourcesAndItsInfoDictionary) {
    // main returns one shared bundle, so its resource path is saved here and put back at the end.
    auto& bundle = base::Bundle::main();
    const std::string saved = bundle.resourcePath();
    const std::string res = at("Resources");
    ASSERT_TRUE(Files::createDirectory(res + "/images", true));
    ASSERT_TRUE(Files::writeFileAtomically(res + "/DravikConstant.plist", "x"));
    ASSERT_TRUE(Files::writeFileAtomically(res + "/images/skins.plist", "x"));
    ASSERT_TRUE(Files::writeFileAtomically(at("secret.plist"), "x"));
    ASSERT_TRUE(base::PropertyList::writeXmlFile(base::Value{{"CFBundleDisplayName", "松溪工坊"}}, res + "/Info.plist"));

    bundle.setResourcePath(res);
    EXPECT_EQ(bundle.resourcePath(), res);
    EXPECT_EQ(bundle.bundlePath(), res);
    // The type may be given with or without its dot, or as part of the name with an empty type.
    EXPECT_EQ(bundle.pathForResource("DravikConstant", "plist"), res + "/DravikConstant.plist");
    EXPECT_EQ(bundle.pathForResource("DravikConstant.plist", ""), res + "/DravikConstant.plist");
    EXPECT_EQ(bundle.pathForResource("DravikConstant", ".plist"), res + "/DravikConstant.plist");
    EXPECT_EQ(bundle.pathForResource("images/skins", "plist"), res + "/images/skins.plist");
    EXPECT_EQ(bundle.pathForResource("missing", "png"), "");
    // Names that reach outside the resource folder, by .. or as an absolute path, find nothing
    // even though the file exists.
    EXPECT_EQ(bundle.pathForResource("../secret", "plist"), "");
    EXPECT_EQ(bundle.pathForResource(at("secret"), "plist"), "");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleDisplayName"), "松溪工坊");
    EXPECT_TRUE(bundle.objectForInfoDictionaryKey("missing").is_null());

    bundle.setResourcePath(at("elsewhere"));  // no Info.plist there
    // The info dictionary follows the resource path and is empty where no Info.plist exists.
    EXPECT_TRUE(bundle.infoDictionary().empty());
    bundle.setResourcePath(saved);
}

}  // namespace
