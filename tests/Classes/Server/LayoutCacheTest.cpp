// The layout cache: answered within the call, kept across logins in Documents, written safely.
#include <gtest/gtest.h>

#include "Platform/Base/PropertyList.h"
#include "ServerFixture.h"

namespace {

using base::Value;
using testing::FakeServer;
using testing::json;

// The five record files that a save writes besides "Config.plist"; the login test expects all of
// them to exist after saving only a list layout.
const char* const kRecordFiles[] = {"Menu.plist", "ListLayout.plist", "FormLayout.plist", "LookupConfig.plist",
                                    "ReportQueryLayout.plist"};

}  // namespace

// Each cacheable request goes to the server once; the same request again is answered from the
// cache before the call returns, and a request with another key goes to the server.
TEST_F(ServerTest, LayoutRequestsAreAnsweredFromTheCacheWithinTheCall) {
    // One cacheable operation: opt is the name that the fake server answers; ask sends it;
    // askOtherKey sends the same operation with one argument changed, or is null for getApps,
    // which takes no key.
    struct Row {
        const char* opt;
        std::function<void(DKServer2ViewDelegateRef)> ask;
        std::function<void(DKServer2ViewDelegateRef)> askOtherKey;
    };
    auto& facade = DravikServerDAO::sharedInstance();
    // For getFormConfig the two calls differ only in the editable flag ("1" against "0"), so the
    // test requires that flag to be part of the cache key.
    const std::vector<Row> rows = {
        {"getApps", [&](auto d) { facade.getAppsAsync(d); }, nullptr},
        {"getMenuOfApp", [&](auto d) { facade.getMenuOfAppAsync_otherParams_delegate("A1", nullptr, d); },
         [&](auto d) { facade.getMenuOfAppAsync_otherParams_delegate("A2", nullptr, d); }},
        {"getSubMenu", [&](auto d) { facade.getSubMenuAsync_otherParams_delegate("M1", nullptr, d); },
         [&](auto d) { facade.getSubMenuAsync_otherParams_delegate("M2", nullptr, d); }},
        {"getListConfig",
         [&](auto d) { facade.getListConfigAsync_layoutName_otherParams_delegate("Order", "L1", nullptr, d); },
         [&](auto d) { facade.getListConfigAsync_layoutName_otherParams_delegate("Item", "L1", nullptr, d); }},
        {"getFormConfig",
         [&](auto d) {
             facade.getFormConfigAsync_layoutName_editable_otherParams_delegate("Order", "F1", "1", nullptr, d);
         },
         [&](auto d) {
             facade.getFormConfigAsync_layoutName_editable_otherParams_delegate("Order", "F1", "0", nullptr, d);
         }},
        {"getReportConfig", [&](auto d) { facade.getReportConfigAsync_otherParams_delegate("R1", nullptr, d); },
         [&](auto d) { facade.getReportConfigAsync_otherParams_delegate("R2", nullptr, d); }},
    };
    // The cache is not emptied between rows; only the fake server's request log is cleared, so the
    // counts 1 and 2 apply to each row on its own.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.opt);
        // The null member means the equality checks also cover a null kept inside the cached copy.
        const Value layout = {{"layoutOf", row.opt}, {"empty", nullptr}};
        server_.reply(row.opt, FakeServer::Reply::success(layout));
        server_.clearRequests();

        auto first = recorder();
        row.ask(first);
        ASSERT_TRUE(waitForCalls(*first));
        EXPECT_EQ(first->successes, std::vector<Value>{layout});
        EXPECT_EQ(server_.requestCount(), 1u);

        // currentReq is the request counter that the About screen shows; a cache hit must leave it
        // unchanged.
        const long long sentBefore = DKUserDefaults::instance().currentReq();
        auto second = recorder();
        row.ask(second);
        // Checked before the loop runs: a cache hit calls the delegate synchronously, inside ask
        // itself.
        EXPECT_EQ(second->successes, std::vector<Value>{layout});  // before the loop ran again
        EXPECT_FALSE(activityShown());
        EXPECT_EQ(DKUserDefaults::instance().currentReq(), sentBefore);
        // Draining the loop afterwards shows that no delayed request was queued behind the cached
        // answer.
        base::RunLoop::main().drain();
        EXPECT_EQ(server_.requestCount(), 1u);

        if (row.askOtherKey) {
            auto third = recorder();
            row.askOtherKey(third);
            // A different key is not answered synchronously: nothing has arrived right after the
            // call, and then a second request reaches the server.
            EXPECT_TRUE(third->successes.empty());
            ASSERT_TRUE(waitForCalls(*third));
            EXPECT_EQ(server_.requestCount(), 2u);
        }
    }
}

// The blocking getters share the cache with the async ones: the second identical call is served
// without a request.
TEST_F(ServerTest, SynchronousLayoutRequestsStoreWhatTheyFetched) {
    const Value layout = json(R"({"flds":[1,2]})");
    server_.reply("getFormConfig", FakeServer::Reply::success(layout));
    auto& facade = DravikServerDAO::sharedInstance();
    EXPECT_EQ(facade.getFormConfig_layoutName_editable("Order", "F1", "1"), layout);
    EXPECT_EQ(facade.getFormConfig_layoutName_editable("Order", "F1", "1"), layout);
    EXPECT_EQ(server_.requestsFor("getFormConfig").size(), 1u);

    // An error reply makes the getter return null.
    server_.reply("getReportConfig", FakeServer::Reply::error("5", "没有报表"));
    EXPECT_TRUE(facade.getReportConfig("R1").is_null());
    EXPECT_TRUE(facade.getReportConfig("R1").is_null());
    EXPECT_EQ(server_.requestsFor("getReportConfig").size(), 2u);  // a failure is not cached
}

// A second login finds the cached layouts only with the same time stamp, server, member and user.
TEST_F(ServerTest, TheCacheComesBackOnlyForTheSameLogin) {
    // One second launch: the login values passed to the load, and whether the layout saved under
    // ("t1", s, "P", "U") should be found.
    struct Row {
        const char* name;
        Value timeStamp, server, party, user;
        bool found;
    };
    // s is only a login value that the cache compares; this test sends no requests to it.
    const std::string s = "http://127.0.0.1:9";
    const Value layout = json(R"({"cols":["a"]})");
    const std::vector<Row> rows = {
        {"same login", "t1", s, "P", "U", true},
        {"new time stamp", "t2", s, "P", "U", false},
        {"other server", "t1", "http://127.0.0.1:10", "P", "U", false},
        {"other member", "t1", s, "Q", "U", false},
        {"other user", "t1", s, "P", "V", false},
        {"no time stamp", nullptr, s, "P", "U", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a relaunched cache with no stored login or list layouts, so the
        // previous row's final save cannot affect it.
        testing::ClientApp::relaunchLayoutCache();
        for (const char* f : {"Config.plist", "ListLayout.plist"}) base::Files::removeItem(documentsFile(f));
        auto& first = DravikServerConfigCache::sharedInstance();
        first.loadCacheFromStore_server_party_user("t1", s, "P", "U");
        first.addListLayout_forKey(layout, DravikServerConfigCache::listConfigKey("Order", "L1"));
        first.saveCacheToStore();
        // Every record file is written, even for records that got no layout.
        for (const char* f : kRecordFiles) EXPECT_TRUE(base::Files::exists(documentsFile(f))) << f;
        // "Config.plist" holds exactly the four login values that a later load compares.
        EXPECT_EQ(base::PropertyList::readDictionaryFile(documentsFile("Config.plist")),
                  Value({{"timeStamp", "t1"}, {"server", s}, {"party", "P"}, {"user", "U"}}));

        // The relaunch drops the in-memory cache, so the lookup can only be answered from
        // Documents.
        testing::ClientApp::relaunchLayoutCache();  // a new launch
        auto& cache = DravikServerConfigCache::sharedInstance();
        cache.loadCacheFromStore_server_party_user(row.timeStamp, row.server, row.party, row.user);
        auto hit = cache.findListConfig("Order", "L1");
        ASSERT_EQ(hit != nullptr, row.found);
        if (hit) {
            EXPECT_EQ(*hit, layout);
        }

        // The next save records this login, and the layouts of the old one are gone.
        cache.saveCacheToStore();
        cache.loadCacheFromStore_server_party_user(row.timeStamp, row.server, row.party, row.user);
        EXPECT_EQ(cache.findListConfig("Order", "L1") != nullptr, row.found);
    }
}

// One save writes the five record files in a fixed order with "Config.plist" last, then empties
// the in-memory cache.
TEST_F(ServerTest, SavingWritesTheLayoutsBeforeConfigAndEmptiesTheMemory) {
    auto& cache = DravikServerConfigCache::sharedInstance();
    cache.loadCacheFromStore_server_party_user("t1", "S", "P", "U");
    cache.addMenu_forKey(Value::array(), "Apps:");
    std::vector<std::string> written;
    // The hook logs each file name; returning false lets the write go ahead, and returning true
    // makes it fail (see the failed-write test).
    base::Files::setWriteFaultHookForTesting([&](const std::string& path) {
        written.push_back(base::Files::lastPathComponent(path));
        return false;
    });
    cache.saveCacheToStore();
    const std::vector<std::string> order = {"Menu.plist",         "ListLayout.plist",        "FormLayout.plist",
                                            "LookupConfig.plist", "ReportQueryLayout.plist", "Config.plist"};
    EXPECT_EQ(written, order);
    // After the save, neither the menu nor the login config remains in memory.
    EXPECT_EQ(cache.findMenu("Apps:"), nullptr);
    EXPECT_TRUE(cache.config().is_null());

    written.clear();
    // With memory empty, a second save writes no file at all.
    cache.saveCacheToStore();  // the second save of a termination finds nothing to write
    EXPECT_TRUE(written.empty());

    // The same login again: only the record that got a layout is written; the files of the others
    // and "Config.plist" already hold what they would be written with.
    cache.loadCacheFromStore_server_party_user("t1", "S", "P", "U");
    cache.addListLayout_forKey(Value::object(), DravikServerConfigCache::listConfigKey("Order", "L1"));
    cache.saveCacheToStore();
    EXPECT_EQ(written, std::vector<std::string>{"ListLayout.plist"});
    // Both layouts load back: the menu from the first save's "Menu.plist", and the list layout
    // from the last save.
    base::Files::setWriteFaultHookForTesting(nullptr);
    cache.loadCacheFromStore_server_party_user("t1", "S", "P", "U");
    EXPECT_NE(cache.findMenu("Apps:"), nullptr);
    EXPECT_NE(cache.findListConfig("Order", "L1"), nullptr);
}

// A layout file that cannot be written takes "Config.plist" with it, so the layouts of the
// previous time stamp left in the other files are not served as current.
TEST_F(ServerTest, AFailedLayoutWriteRemovesConfig) {
    const Value oldLayout = json(R"({"version":1})");
    auto& cache = DravikServerConfigCache::sharedInstance();
    cache.loadCacheFromStore_server_party_user("t1", "S", "P", "U");
    cache.addListLayout_forKey(oldLayout, DravikServerConfigCache::listConfigKey("Order", "L1"));
    cache.saveCacheToStore();

    // A new time stamp with a new version of the same list layout.
    cache.loadCacheFromStore_server_party_user("t2", "S", "P", "U");
    cache.addListLayout_forKey(json(R"({"version":2})"), DravikServerConfigCache::listConfigKey("Order", "L1"));
    // Only the write of "ListLayout.plist" fails.
    base::Files::setWriteFaultHookForTesting(
        [](const std::string& path) { return base::Files::lastPathComponent(path) == "ListLayout.plist"; });
    cache.saveCacheToStore();
    base::Files::setWriteFaultHookForTesting(nullptr);

    EXPECT_FALSE(base::Files::exists(documentsFile("Config.plist")));
    // t2's layout was never written, and t1's copy is unreachable now that "Config.plist" is gone,
    // so neither login finds it.
    for (const char* ts : {"t1", "t2"}) {
        cache.loadCacheFromStore_server_party_user(ts, "S", "P", "U");
        EXPECT_EQ(cache.findListConfig("Order", "L1"), nullptr) << ts;
    }
}

TEST_F(ServerTest, NullsInLayoutsSurviveASaveAndALoad) {
    // Nulls sit at the top level, inside a nested object and as an array element, next to a
    // fraction and non-ASCII text.
    const Value layout = json(R"({"title":null,"cols":[{"fld":{"name":"a","lng":null}},null],"w":12.5,"t":"名称"})");
    auto& cache = DravikServerConfigCache::sharedInstance();
    cache.loadCacheFromStore_server_party_user("t1", "S", "P", "U");
    cache.addFormLayout_forKey(layout, DravikServerConfigCache::formConfigKey("Order", "F1", "1"));
    // Only the F1 entry ends up in the file, as the size check of 1 shows.
    cache.addFormLayout_forKey(nullptr, "FormConfig::Order:F2:1");  // an absent value adds nothing
    cache.saveCacheToStore();

    auto stored = base::PropertyList::readDictionaryFile(documentsFile("FormLayout.plist"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 1u);
    // The layout is stored under its key as a string, not as a nested dictionary.
    ASSERT_TRUE((*stored)["FormConfig::Order:F1:1"].is_string());

    testing::ClientApp::relaunchLayoutCache();
    auto& again = DravikServerConfigCache::sharedInstance();
    again.loadCacheFromStore_server_party_user("t1", "S", "P", "U");
    // After a relaunch, the tree read back through the cache's own getter equals the original,
    // nulls included.
    EXPECT_EQ(again.getFormConfig_layoutName_editable("Order", "F1", "1"), layout);
}

// A layout is stored as the server wrote it, not written out again from the tree.
TEST_F(ServerTest, ALayoutIsStoredAsTheTextTheServerSent) {
    // The spacing and "1.50" would not survive a re-serialisation, so only a verbatim copy makes
    // the stored string match.
    const std::string layoutText = R"({ "w": 1.50, "t": "名称", "cols": [ "a", {"res": 1} ] })";
    // The layout is sent as the "res" member of a reply envelope with code "0".
    server_.reply("getFormConfig", FakeServer::Reply::text(R"({"code":"0", "res": )" + layoutText + R"(, "msg":""})",
                                                           "application/json;charset=UTF-8"));
    auto& cache = DravikServerConfigCache::sharedInstance();
    cache.loadCacheFromStore_server_party_user("t1", "S", "P", "U");
    auto asked = recorder();
    DravikServerDAO::sharedInstance().getFormConfigAsync_layoutName_editable_otherParams_delegate("Order", "F1", "1",
                                                                                                  nullptr, asked);
    ASSERT_TRUE(waitForCalls(*asked));
    // The delegate gets the parsed tree, while the file keeps the text.
    ASSERT_EQ(asked->successes, std::vector<Value>{json(layoutText)});
    cache.saveCacheToStore();

    auto stored = base::PropertyList::readDictionaryFile(documentsFile("FormLayout.plist"));
    ASSERT_TRUE(stored);
    // The stored value is byte for byte the text between "res": and the following member.
    EXPECT_EQ((*stored)["FormConfig::Order:F1:1"], layoutText);
}
