/*
 * Tests the persistent settings store that keeps keyed values in an XML property list file. Stores
 * are opened on the same path one after another to stand for successive launches, and
 * Files::setWriteFaultHookForTesting is called on every file write: returning true makes the write
 * fail, false lets it go on, which lets tests both simulate a full disk and count writes. The
 * coalescing test drives the shared main RunLoop on a virtual clock and joins its workers, because
 * the delayed write is made off the loop.
 */
#include <gtest/gtest.h>

#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "testing/TempDir.h"

using base::UserDefaults;
using base::Value;

namespace {

struct UserDefaultsStore : ::testing::Test {
    testing::ScratchDir dir;
    std::string path() const { return dir.path() + "/Library/Preferences/com.dravik.client.plist"; }
    // Clearing the hook after each test keeps a failing or counting hook from reaching later
    // tests.
    void TearDown() override { base::Files::setWriteFaultHookForTesting(nullptr); }
};

// The first store is closed at the end of its block, and the second reads the same file afresh.
TEST_F(UserDefaultsStore, SettingsSurviveARestart) {
    const Value serverList = Value::array({Value{{"name", "总部"}, {"url", "http://127.0.0.1:8088"}, {"remember", true}}});
    {
        UserDefaults d(path());
        EXPECT_TRUE(d.setBool("isHelpHidden", true));
        EXPECT_TRUE(d.setInteger("packegeSkinNumber", 3));
        EXPECT_TRUE(d.setDouble("scale", 1.5));
        EXPECT_TRUE(d.setString("current_Member", "张三"));
        EXPECT_TRUE(d.setObject("serverList", serverList));
        EXPECT_TRUE(d.setString("gone", "x"));
        // The removed key must be absent after reopening, which leaves 5 of the 6 keys set.
        EXPECT_TRUE(d.removeObject("gone"));
    }
    UserDefaults d(path());  // a new process on the same file
    EXPECT_TRUE(d.boolForKey("isHelpHidden"));
    EXPECT_EQ(d.integerForKey("packegeSkinNumber"), 3);
    EXPECT_DOUBLE_EQ(d.doubleForKey("scale"), 1.5);
    EXPECT_EQ(d.stringForKey("current_Member"), "张三");
    EXPECT_EQ(d.objectForKey("serverList"), serverList);
    EXPECT_TRUE(d.objectForKey("gone").is_null());
    EXPECT_EQ(d.dictionaryRepresentation().size(), 5u);
    // the file is an XML property list
    auto text = base::Files::readFile(path());
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("<key>packegeSkinNumber</key>"), std::string::npos);
}

// Readers convert stored values: "YES" and "1" read as true, numeric texts parse, a number reads
// as its text, and a dictionary or missing key gives an empty string result, false or 0.
TEST_F(UserDefaultsStore, ReadersConvertAsThePlatformDoes) {
    UserDefaults d(path());
    d.setString("yes", "YES");
    d.setString("one", "1");
    d.setString("twelve", "12");
    d.setString("float", "2.75");
    d.setInteger("number", 8);
    d.setObject("dict", Value{{"a", 1}});
    EXPECT_TRUE(d.boolForKey("yes"));
    EXPECT_TRUE(d.boolForKey("one"));
    EXPECT_EQ(d.integerForKey("twelve"), 12);
    EXPECT_DOUBLE_EQ(d.doubleForKey("float"), 2.75);
    EXPECT_EQ(d.stringForKey("number"), "8");
    EXPECT_FALSE(d.stringForKey("dict"));
    EXPECT_FALSE(d.stringForKey("missing"));
    EXPECT_FALSE(d.boolForKey("missing"));
    EXPECT_EQ(d.integerForKey("dict"), 0);
}

TEST_F(UserDefaultsStore, AnInterruptedWriteLeavesTheOldFileIntact) {
    {
        UserDefaults d(path());
        d.setString("current_Server", "A");
    }
    const auto before = base::Files::readFile(path());
    ASSERT_TRUE(before);

    // From here on every write fails.
    base::Files::setWriteFaultHookForTesting([](const std::string&) { return true; });
    {
        base::LogCapture log;
        UserDefaults d(path());
        // The failed save is reported as false, yet the new value stays in memory for a later
        // save.
        EXPECT_FALSE(d.setString("current_Server", "B"));
        EXPECT_EQ(d.stringForKey("current_Server"), "B");  // kept in memory for a later write
        EXPECT_TRUE(log.contains("cannot save"));
    }
    // The old file is byte for byte as before, and only the settings file remains in the folder.
    EXPECT_EQ(base::Files::readFile(path()), before);
    EXPECT_EQ(*base::Files::listDirectory(dir.path() + "/Library/Preferences"),
              std::vector<std::string>{"com.dravik.client.plist"});  // no temporary file left
    EXPECT_EQ(UserDefaults(path()).stringForKey("current_Server"), "A");

    // once the disk has room again, the pending change is written
    base::Files::setWriteFaultHookForTesting(nullptr);
    // This store opens while writes work; its change is then made while they fail, and the capture
    // keeps the failure log out of the output.
    UserDefaults d(path());
    base::Files::setWriteFaultHookForTesting([](const std::string&) { return true; });
    base::LogCapture quiet;
    d.setString("current_Server", "C");
    base::Files::setWriteFaultHookForTesting(nullptr);
    // With the fault gone, synchronize writes the change still pending in memory.
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(UserDefaults(path()).stringForKey("current_Server"), "C");
}

// A null inside a value has no property list form, so setObject refuses it and stores nothing;
// setting a key to null removes it, and the removal is saved.
TEST_F(UserDefaultsStore, ValuesWithoutAFileFormAreRefusedAndNullRemoves) {
    UserDefaults d(path());
    d.setString("k", "v");
    base::LogCapture log;
    EXPECT_FALSE(d.setObject("bad", Value{{"x", nullptr}}));
    EXPECT_TRUE(d.objectForKey("bad").is_null());
    EXPECT_TRUE(d.setObject("k", nullptr));
    EXPECT_FALSE(UserDefaults(path()).stringForKey("k"));
}

// A malformed file is set aside under a ".unreadable" name and the store starts empty; a later
// save writes a new file and leaves the set-aside copy as it was.
TEST_F(UserDefaultsStore, AnUnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
    ASSERT_TRUE(base::Files::createDirectory(dir.path() + "/Library/Preferences", true));
    ASSERT_TRUE(base::Files::writeFileAtomically(path(), "<plist><dict><key>a</key>"));
    base::LogCapture log;
    UserDefaults d(path());
    EXPECT_TRUE(d.dictionaryRepresentation().empty());
    EXPECT_TRUE(base::Files::exists(path() + ".unreadable"));
    d.setBool("b", true);
    EXPECT_EQ(base::Files::readFile(path() + ".unreadable"), "<plist><dict><key>a</key>");
}

// The standard store finds its file from the data root; resetStandard drops the shared store so
// the next standard() reads from disk, and the root is cleared at the end for other tests.
TEST_F(UserDefaultsStore, StandardStoreLivesUnderTheDataRoot) {
    base::Paths::setDataRoot(dir.path());
    UserDefaults::resetStandard();
    UserDefaults::standard().setInteger("n", 1);
    EXPECT_TRUE(UserDefaults::synchronizeStandard());  // the standard store coalesces its writes
    EXPECT_TRUE(base::Files::exists(path()));
    UserDefaults::resetStandard();
    EXPECT_EQ(UserDefaults::standard().integerForKey("n"), 1);
    UserDefaults::resetStandard();
    base::Paths::setDataRoot("");
}

TEST_F(UserDefaultsStore, CoalescedWritesReachTheFileAfterTheDelayInOneWrite) {
    // The main loop is reset and put on a virtual clock so the coalescing delay passes only when
    // the test advances it.
    base::RunLoop::main().reset();
    base::RunLoop::main().setVirtualClock(true);
    int writes = 0;
    base::Files::setWriteFaultHookForTesting([&](const std::string&) {
        ++writes;
        return false;  // count, never fail
    });
    {
        UserDefaults d(path());
        d.setCoalescesWrites(true);
        for (int i = 0; i < 8; ++i) EXPECT_TRUE(d.setInteger("currentReq", i));
        EXPECT_EQ(writes, 0);                               // nothing written inside the burst
        EXPECT_FALSE(UserDefaults(path()).stringForKey("currentReq"));
        // Just short of the delay nothing is written yet.
        base::RunLoop::main().advance(UserDefaults::kCoalesceSeconds - 0.1);
        EXPECT_EQ(writes, 0);
        d.setInteger("currentRes", 3);                      // rides along with the armed write
        base::RunLoop::main().advance(0.2);
        // The coalesced write runs on a worker, so the count is checked only after joining it.
        base::RunLoop::main().joinWorkers();                // the write is made off the loop
        EXPECT_EQ(writes, 1);                               // one write for the whole burst
        // The burst set 0 to 7; only the last value reaches the file.
        EXPECT_EQ(UserDefaults(path()).integerForKey("currentReq"), 7);
        d.setString("current_Server", "A");                 // pending when the store closes
    }
    // Closing the store writes the pending change without waiting for the delay.
    EXPECT_EQ(*UserDefaults(path()).stringForKey("current_Server"), "A");
    base::RunLoop::main().advance(5);                       // the stale armed write is harmless
    // Restores the main loop so later tests find it empty and on the real clock.
    base::RunLoop::main().reset();
    base::RunLoop::main().setVirtualClock(false);
}

// A launch sets many values to what they already were: those write nothing, at once or at the end;
// a value that does change is written, and a change back is written too.
TEST_F(UserDefaultsStore, AValueSetToWhatItWasWritesNothing) {
    {
        UserDefaults d(path());
        d.setInteger("packegeSkinNumber", 3);
        d.setObject("serverList", Value::array({Value{{"name", "总部"}}}));
    }
    int writes = 0;
    base::Files::setWriteFaultHookForTesting([&](const std::string&) {
        ++writes;
        return false;  // count, never fail
    });
    {
        UserDefaults d(path());  // the next launch
        EXPECT_TRUE(d.setInteger("packegeSkinNumber", 3));
        EXPECT_TRUE(d.setObject("serverList", Value::array({Value{{"name", "总部"}}})));
        EXPECT_TRUE(d.synchronize());
        // Setting values equal to the ones read from the file, and synchronizing, writes nothing.
        EXPECT_EQ(writes, 0);
    }
    EXPECT_EQ(writes, 0);
    {
        UserDefaults d(path());
        d.setInteger("packegeSkinNumber", 4);
        d.setInteger("packegeSkinNumber", 3);
    }
    // Changing to 4 and back to 3 writes twice, even though the file ends with the value it
    // started with.
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(UserDefaults(path()).integerForKey("packegeSkinNumber"), 3);
}

}  // namespace
