// Files of the private temporary folder that own themselves: made exclusively under fresh names,
// gone with their owner (and only while they are still the owner's), taken over only from that
// folder, and whatever an earlier run left removed at the start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Base/Files.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/TempFile.h"
#include "testing/TempDir.h"

using base::Files;
using base::TempFile;

namespace {

struct TempFileTest : ::testing::Test {
    testing::ScratchDir dir;
    void SetUp() override { base::Paths::setDataRoot(dir.path() + "/root"); }
    void TearDown() override { base::Paths::setDataRoot(""); }

    static std::string tmp(const std::string& name) { return Files::appendPathComponent(base::Paths::tmpDir(), name); }
    static std::vector<std::string> names() { return Files::listDirectory(base::Paths::tmpDir()).value_or(std::vector<std::string>{}); }
};

TEST_F(TempFileTest, NewFilesTakeTheNextFreeNamePrivatelyAndGoWithTheirOwner) {
    // Whatever is at a name (a link too) takes it; a link is never written through.
    ASSERT_EQ(::symlink((dir.path() + "/elsewhere").c_str(), tmp("1.png").c_str()), 0);
    std::optional<TempFile> second;
    {
        auto first = TempFile::create(".p/n\xE5g");  // only letters and digits of the extension
        ASSERT_TRUE(first);
        EXPECT_EQ(first->name(), "2.png");
        struct stat st{};
        ASSERT_EQ(::lstat(first->path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_size, 0);
        second = TempFile::create("png");
        ASSERT_TRUE(second);
        EXPECT_EQ(second->name(), "3.png");
        EXPECT_FALSE(Files::exists(dir.path() + "/elsewhere"));
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"1.png", "3.png"})) << "the first went with its owner";

    // Moved, the file has one owner; released, none.
    TempFile moved = std::move(*second);
    second.reset();
    EXPECT_TRUE(Files::exists(tmp("3.png")));
    const std::string kept = moved.release();
    moved = TempFile();
    EXPECT_EQ(kept, tmp("3.png"));
    EXPECT_TRUE(Files::exists(kept));
}

TEST_F(TempFileTest, AFileWrittenOverAnotherUnderItsNameIsLeftByTheOlderOwner) {
    auto older = TempFile::write("sig.png", "old");
    ASSERT_TRUE(older);
    auto newer = TempFile::write("sig.png", "new");
    ASSERT_TRUE(newer);
    older.reset();
    EXPECT_EQ(Files::readFile(tmp("sig.png")), "new") << "the newer signature stays";
    newer.reset();
    EXPECT_FALSE(Files::exists(tmp("sig.png")));

    for (const char* name : {"", ".", "..", "a/b", "../x", "a\nb"}) EXPECT_FALSE(TempFile::write(name, "x")) << name;
    EXPECT_TRUE(names().empty());
}

TEST_F(TempFileTest, OnlyAFileDirectlyInThePrivateFolderIsTakenOver) {
    ASSERT_TRUE(Files::writeFileAtomically(tmp("7.jpeg"), "jpeg"));
    ASSERT_TRUE(Files::createDirectory(tmp("sub"), false));
    ASSERT_TRUE(Files::writeFileAtomically(tmp("sub/8.jpeg"), "x"));
    ASSERT_EQ(::symlink(tmp("7.jpeg").c_str(), tmp("link.jpeg").c_str()), 0);
    const std::string document = Files::appendPathComponent(base::Paths::documentsDir(), "plan.doc");
    ASSERT_TRUE(Files::writeFileAtomically(document, "doc"));

    for (const std::string& path : {document, tmp("sub/8.jpeg"), tmp("link.jpeg"), tmp("sub"), tmp("missing"),
                                    base::Paths::tmpDir() + "/./7.jpeg"})
        EXPECT_FALSE(TempFile::adopt(path)) << path;
    EXPECT_TRUE(TempFile::adopt(tmp("7.jpeg")));  // and gone again at once
    EXPECT_FALSE(Files::exists(tmp("7.jpeg")));
    EXPECT_TRUE(Files::exists(document));
}

TEST_F(TempFileTest, WhatAnEarlierRunLeftIsRemovedAndTheFolderStaysPrivate) {
    ASSERT_TRUE(Files::writeFileAtomically(tmp("1.jpeg"), "x"));
    ASSERT_TRUE(Files::createDirectory(tmp("tree"), false));
    ASSERT_TRUE(Files::writeFileAtomically(tmp("tree/nodes.db"), "x"));
    const std::string outside = dir.path() + "/outside";
    ASSERT_TRUE(Files::writeFileAtomically(outside, "keep"));
    ASSERT_EQ(::symlink(outside.c_str(), tmp("link").c_str()), 0);

    TempFile::removeLeftovers();
    EXPECT_TRUE(names().empty());
    EXPECT_TRUE(Files::isDirectory(base::Paths::tmpDir()));
    EXPECT_EQ(Files::readFile(outside), "keep") << "a link is removed, not followed";
}

}  // namespace
