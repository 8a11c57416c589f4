/*
 * Exercises the SQLite store of saved view-controller records. open creates or reuses the database
 * file and its table; insertOneChannel adds one record; getChannels reads all records back grouped
 * by navigation stack; truncateChannels empties the table. Records persist in the file between
 * store objects. Each call checked on a store that is not open, or could not open, answers false
 * or an empty object.
 */
#include "WidgetsFixture.h"

#include <sqlite3.h>

#include "Classes/MainUI/Sqlite3DbManager.h"
#include "Platform/Base/Files.h"

namespace {

// Wraps the bytes as a binary value through a string_view, so embedded NUL bytes are kept and no
// terminator is added.
base::Value blob(std::string_view bytes) {
    return base::Value::binary(base::Value::binary_t::container_type(bytes.begin(), bytes.end()));
}

base::Value record(int navi, int push, std::string className, std::string title, std::string_view config,
                   std::string_view view) {
    // selectedIndex is pushIndex plus 10, so each record's value can be checked against its
    // position; config and view data go in as binary.
    return base::Value{{"naviId", navi},           {"pushIndex", push},       {"className", className},
                       {"title", title},           {"selectedIndex", push + 10}, {"configData", blob(config)},
                       {"viewData", blob(view)}};
}

}  // namespace

class Sqlite3DbManagerTest : public WidgetsTest {};

TEST_F(Sqlite3DbManagerTest, RecordsComeBackGroupedByNavigationStack) {
    Sqlite3DbManager store;
    ASSERT_TRUE(store.open());
    EXPECT_TRUE(base::Files::exists(Sqlite3DbManager::databasePath()));
    // An empty table gives an object with no keys, not null or an error.
    EXPECT_EQ(store.getChannels(), base::Value::object()) << "an empty table gives an empty dictionary";

    using namespace std::string_literals;
    // Bytes with NULs inside, and a title containing quotes and SQL words, check that values reach
    // the database as data and come back byte for byte.
    const std::string binary = "\x00\x01zip\x00"s;
    const std::string hostile = "O'Brien\"); DROP TABLE viewControllerData; --";
    ASSERT_TRUE(store.insertOneChannel(record(2, 0, "MenuController", "菜单", "{}", binary)));
    ASSERT_TRUE(store.insertOneChannel(record(1, 0, "ListController", hostile, "", "")));
    ASSERT_TRUE(store.insertOneChannel(record(2, 1, "ViewFormController", "详情", "cfg", "v")));

    const base::Value all = store.getChannels();
    // Records are grouped under their naviId, written as a string key. Stack 2's records come back
    // as push 0 then push 1, and the naviId itself is left out of each record.
    ASSERT_EQ(all.size(), 2u);
    ASSERT_TRUE(all.contains("1") && all.contains("2"));
    ASSERT_EQ(all["2"].size(), 2u);
    const base::Value& first = all["2"][0];
    EXPECT_EQ(first["pushIndex"], 0);
    EXPECT_EQ(first["className"], "MenuController");
    EXPECT_EQ(first["title"], "菜单");
    EXPECT_EQ(first["selectedIndex"], 10);
    EXPECT_EQ(first["configData"], blob("{}"));
    EXPECT_EQ(first["viewData"], blob(binary)) << "data keeps its length, NUL bytes included";
    EXPECT_EQ(all["2"][1]["className"], "ViewFormController");
    EXPECT_EQ(all["1"][0]["title"], hostile) << "values are stored as given";
    EXPECT_EQ(all["1"][0]["viewData"], blob(""));
    EXPECT_FALSE(first.contains("naviId"));

    // The records outlive the object.
    Sqlite3DbManager again;
    ASSERT_TRUE(again.open());
    // A second store over the same file reads back an equal object, so nothing is held only in
    // memory.
    EXPECT_EQ(again.getChannels(), all);
    ASSERT_TRUE(again.truncateChannels());
    EXPECT_EQ(again.getChannels(), base::Value::object());
}

TEST_F(Sqlite3DbManagerTest, AFileWithoutTheTableRecovers) {
    sqlite3* db = nullptr;
    // Puts a database with only an unrelated table at the store's path. open must still add its
    // own table, so the insert that follows succeeds.
    ASSERT_EQ(sqlite3_open(Sqlite3DbManager::databasePath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE other (x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    Sqlite3DbManager store;
    ASSERT_TRUE(store.open());
    EXPECT_TRUE(store.insertOneChannel(record(1, 0, "A", "a", "", "")));
    EXPECT_EQ(store.getChannels()["1"].size(), 1u);
}

TEST_F(Sqlite3DbManagerTest, FailuresAnswerNo) {
    Sqlite3DbManager closed;
    EXPECT_FALSE(closed.insertOneChannel(record(1, 0, "A", "a", "", "")));
    EXPECT_EQ(closed.getChannels(), base::Value::object());
    EXPECT_FALSE(closed.truncateChannels());
    // createChannelsTable takes a raw database handle; given null on a closed store, it must
    // report failure.
    EXPECT_FALSE(closed.createChannelsTable(nullptr));

    // Something that is not a database where the file should be.
    ASSERT_TRUE(base::Files::createDirectory(Sqlite3DbManager::databasePath(), true));
    Sqlite3DbManager blocked;
    EXPECT_FALSE(blocked.open());
    EXPECT_FALSE(blocked.isOpen());
    EXPECT_FALSE(blocked.insertOneChannel(record(1, 0, "A", "a", "", "")));
}
