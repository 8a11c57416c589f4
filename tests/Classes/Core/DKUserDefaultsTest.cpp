/*
 * Tests DKUserDefaults over the base::UserDefaults store. It checks which settings survive a
 * relaunch and which the constants plist or launch rules set again, and how the current account is
 * chosen from stored values, a guest login and a build-fixed member id. It also checks that saved
 * passwords move to a separate credentials file with mode 0600, that first use is detected through
 * the stored bundle path, and how the day and month traffic counters are stored as colon-separated
 * text. launch() makes the settings object again, and store() plants or reads raw keys behind its
 * back. sys/stat.h provides the permission check on the credentials file.
 */
#include <sys/stat.h>

#include "SettingsFixture.h"
#include "Platform/Base/Text.h"

using base::Value;

// ---- launch rules and persistence ----

TEST_F(SettingsTest, SettingsSurviveARestartAndEachLaunchResetsWhatItMust) {
    // Every flag set here is set the opposite way on the first launch, so the next launch shows
    // the constants taking over again.
    writeConstants({{"isGridMenu", true},
                    {"isSavePassword", true},
                    {"isAutoLogin", false},
                    {"isSetupFirst", true},
                    {"serverUrl", "http://const:1"},
                    {"needModifyPassword", true},
                    {"contactSync", "YES"},
                    {"packegeSkinNumber", 2},
                    {"needLogoHeader", {{"isValid", true}, {"logoName", "top"}, {"hideNavigationBar", true}}}});
    auto& first = launch();
    first.setIsGridMenu(false);
    first.setIsSavePassword(false);
    first.setIsAutoLogin(true);
    first.setIsSetupFirst(false);
    first.setIsShowHelp(true);
    first.setIsShowOpenOffice(true);
    first.setSkin_index(2);
    first.setMsgTime(45);
    first.setCtime("2024-02-29");
    first.setDeviceToken("<abcd 1234>");
    first.setCurrent_ServerUrl("http://server:2");
    first.setCurrent_PartyId("P");
    first.setCurrent_UserId("U");
    first.setCurrent_GuestUserId("guest");
    first.setCurrentReq(40);
    first.setCurrentRes(50);
    // A total above 32 bits shows that the counter keeps its full value through the settings file.
    first.setTotalReq(5'000'000'000LL);
    first.setTotalRes(7);

    // This launch reopens the store from disk, as after a restart.
    auto& next = launch();
    // The constants win again at every launch ...
    EXPECT_TRUE(next.isGridMenu());
    EXPECT_TRUE(next.isSavePassword());
    EXPECT_FALSE(next.isAutoLogin());
    EXPECT_TRUE(next.isSetupFirst());
    // ... the run's counters start at 0 and the guest id is gone ...
    EXPECT_EQ(next.currentReq(), 0);
    EXPECT_EQ(next.currentRes(), 0);
    // The guest id is removed from the store at launch, not just blanked.
    EXPECT_TRUE(store().objectForKey("current_GuestUserId").is_null());
    EXPECT_EQ(next.current_GuestUserId(), "");
    // ... and everything else was kept on disk.
    EXPECT_TRUE(next.isShowHelp());
    EXPECT_TRUE(store().boolForKey("isHelpHidden"));  // the stored key, where true shows help
    EXPECT_TRUE(next.isShowOpenOffice());
    EXPECT_EQ(next.skin_index(), 2);
    EXPECT_EQ(next.msgTime(), 45);
    EXPECT_EQ(next.ctime(), "2024-02-29");
    EXPECT_EQ(next.deviceToken(), "<abcd 1234>");
    EXPECT_EQ(next.current_ServerUrl(), "http://server:2");
    EXPECT_EQ(next.current_PartyId(), "P");
    EXPECT_EQ(next.current_UserId(), "U");
    EXPECT_EQ(next.totalReq(), 5'000'000'000LL);
    EXPECT_EQ(next.totalRes(), 7);

    // These getters answer from the constants. needServerEditor is not named there and answers
    // false.
    EXPECT_TRUE(next.needModifyPassword());
    EXPECT_TRUE(next.contactSync());
    EXPECT_FALSE(next.needServerEditor());
    EXPECT_EQ(next.packegeSkinNumber(), 2);
    EXPECT_TRUE(next.needLogoHeader());
    EXPECT_TRUE(next.hideNavigationBar());
    // logoHeader answers the needLogoHeader dictionary itself, so its other keys can be read from
    // it.
    EXPECT_EQ(base::textAt(next.logoHeader(), "logoName"), "top");
}

TEST_F(SettingsTest, UnsetSettingsAnswerTheirDefaults) {
    auto& settings = launch();
    // msgTime defaults to 300, while unset texts answer empty and the device token answers no
    // value.
    EXPECT_EQ(settings.msgTime(), 300);
    EXPECT_EQ(settings.ctime(), "");
    EXPECT_EQ(settings.skin_index(), 0);
    EXPECT_EQ(settings.deviceToken(), std::nullopt);
    EXPECT_EQ(settings.current_PartyId(), "");
    EXPECT_EQ(settings.current_UserId(), "");
    EXPECT_EQ(settings.current_Password(), "");
    EXPECT_TRUE(settings.serverList().is_null());
    EXPECT_FALSE(settings.isShowHelp());
    EXPECT_EQ(settings.totalRes(), 0);
}

// A missing, non-dictionary or unparsable constants file gives the same results as an empty one.
TEST_F(SettingsTest, ConstantsThatCannotBeReadActAsAbsent) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file
    } cases[] = {
        {"missing", nullptr},
        {"not a dictionary", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>"},
        {"damaged", "<plist><dict><key>isGridMenu</key><tru"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        base::Files::removeItem(bundle_ + "/DravikConstant.plist");
        if (c.text) {
            ASSERT_TRUE(base::Files::writeFileAtomically(bundle_ + "/DravikConstant.plist", c.text));
        }
        // isGridMenu is planted as true to show that an unreadable constants file still resets it
        // to false. The stored server is removed so the built-in one must answer.
        store().setBool("isGridMenu", true);
        store().removeObject("current_ServerUrl");
        // launch(false) keeps the open store, so the values just planted are seen without reading
        // the file back.
        auto& settings = launch(false);
        EXPECT_FALSE(settings.isGridMenu());
        EXPECT_FALSE(settings.isDemoApplication());
        EXPECT_TRUE(settings.guestDefaultLogin().is_null());
        EXPECT_FALSE(settings.needHidePartyId());
        EXPECT_EQ(settings.current_ServerUrl(), DKUserDefaults::kBuiltInServerUrl);
    }
}

// ---- the current account ----

TEST_F(SettingsTest, CurrentAccountFollowsGuestModeAndTheBuildFixedMember) {
    const Value guest = {{"isValid", true}, {"PartyId", "GP"}, {"UserId", "GU"}, {"PWord", "guest-pw"}};
    const Value fixed = {{"isValid", true}, {"PartyId", "FP"}};
    struct Case {
        const char* name;
        Value constants;
        const char* server;
        const char* party;
        const char* user;
        const char* password;
        bool savePassword, autoLogin, hidePartyId;
    } cases[] = {
        {"plain", Value::object(), "http://stored", "P1", "U1", "stored-pw", false, false, false},
        {"guest", {{"GuestDefaultLogin", guest}}, "http://const", "GP", "GU", "guest-pw", true, true, false},
        {"guest not valid", {{"GuestDefaultLogin", {{"isValid", false}, {"PartyId", "GP"}}}},
         "http://stored", "P1", "U1", "stored-pw", false, false, false},
        {"build-fixed member", {{"LoginWithHidePartyId", fixed}}, "http://stored", "FP", "U1", "", false, false, true},
        {"fixed member not valid", {{"LoginWithHidePartyId", {{"PartyId", "FP"}}}},
         "http://stored", "P1", "U1", "stored-pw", false, false, false},
        {"both: guest first", {{"GuestDefaultLogin", guest}, {"LoginWithHidePartyId", fixed}},
         "http://const", "GP", "GU", "guest-pw", true, true, true},
    };
    // Each case first stores a plain account under empty constants, then launches with the case's
    // constants.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the data root clears the store and the credentials left by the previous case.
        base::Files::removeItem(dataRoot_);
        writeConstants(Value::object());
        auto& plain = launch();
        plain.setCurrent_ServerUrl("http://stored");
        plain.setCurrent_PartyId("P1");
        plain.setCurrent_UserId("U1");
        plain.setCurrent_Password("stored-pw");
        plain.setIsHidePartyId(false);

        // Every case names the same constants server, so a valid guest login shows up as a switch
        // to it.
        c.constants["serverUrl"] = "http://const";
        writeConstants(c.constants);
        auto& settings = launch();
        // A valid guest login replaces the server, member, user and password, and turns on saving
        // the password and auto login. A valid fixed member replaces only the member id, blanks
        // the password and hides the member field. An entry without isValid true is ignored.
        EXPECT_EQ(settings.current_ServerUrl(), c.server);
        EXPECT_EQ(settings.current_PartyId(), c.party);
        EXPECT_EQ(settings.current_UserId(), c.user);
        EXPECT_EQ(settings.current_Password(), c.password);
        EXPECT_EQ(settings.isSavePassword(), c.savePassword);
        EXPECT_EQ(settings.isAutoLogin(), c.autoLogin);
        EXPECT_EQ(settings.isHidePartyId(), c.hidePartyId);
    }
}

// Setting a member id by hand takes effect in memory and in the store, but the next launch applies
// the build-fixed id again.
TEST_F(SettingsTest, ANewMemberIdReplacesTheBuildFixedOneUntilTheNextLaunch) {
    writeConstants({{"LoginWithHidePartyId", {{"isValid", true}, {"PartyId", "FP"}}}});
    auto& settings = launch();
    settings.setCurrent_PartyId("NEW");
    EXPECT_EQ(settings.current_PartyId(), "NEW");
    EXPECT_EQ(store().stringForKey("current_PartyId"), "NEW");
    EXPECT_EQ(launch().current_PartyId(), "FP");
}

// The server comes from the constants, then from kBuiltInServerUrl. In guest mode without a
// constants server it is empty.
TEST_F(SettingsTest, TheServerFallsBackToTheApplicationsDefault) {
    struct Case {
        const char* name;
        Value constants;
        const char* expected;
    } cases[] = {
        {"constants name one", {{"serverUrl", "http://const"}}, "http://const"},
        {"none named", Value::object(), DKUserDefaults::kBuiltInServerUrl},
        {"guest mode without a server", {{"GuestDefaultLogin", {{"isValid", true}}}}, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeConstants(c.constants);
        EXPECT_EQ(launch().current_ServerUrl(), c.expected);
    }
    writeConstants(Value::object());
    // The provider's answer replaces the built-in server.
    DKUserDefaults::setDefaultServerUrlProvider([] { return std::string("http://provided"); });
    EXPECT_EQ(launch().current_ServerUrl(), "http://provided");
    // The provider is static state kept across tests, so it is cleared before the test ends.
    DKUserDefaults::setDefaultServerUrlProvider(nullptr);
}

// ---- saved accounts ----

TEST_F(SettingsTest, SavedPasswordsLiveInAPrivateFileAndNeverInTheSettings) {
    auto& settings = launch();
    settings.setCurrent_ServerUrl("http://a");
    settings.setCurrent_PartyId("P");
    settings.setCurrent_UserId("first");
    settings.setCurrent_Password("secret-one");
    settings.setCurrent_UserId("second");
    settings.setCurrent_Password("secret-two");
    settings.setCurrent_ServerUrl("http://b");
    // With an empty password the account stays listed but no password is saved for it.
    settings.setCurrent_Password("");  // logged in without saving the password

    // The list is keyed by server, then by member and user joined with "||". Each account is
    // listed once per server and the password field is always empty.
    const Value expected = {
        {"http://a", {{"P||first", {{"password", ""}}}, {"P||second", {{"password", ""}}}}},
        {"http://b", {{"P||second", {{"password", ""}}}}},
    };
    EXPECT_EQ(settings.serverList(), expected);

    const std::string settingsText = fileText(store().path());
    EXPECT_FALSE(base::contains(settingsText, "secret"));
    struct stat st {};
    ASSERT_EQ(::stat(DKUserDefaults::credentialsPath().c_str(), &st), 0);
    // The credentials file is readable and writable only by its owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(base::Files::deletingLastPathComponent(DKUserDefaults::credentialsPath()),
              base::Files::deletingLastPathComponent(store().path()));

    // Each account reads its own password back, after a restart too.
    auto& again = launch();
    struct Account {
        const char* server;
        const char* user;
        const char* password;
    } accounts[] = {{"http://a", "first", "secret-one"}, {"http://a", "second", "secret-two"}, {"http://b", "second", ""}};
    for (const auto& a : accounts) {
        SCOPED_TRACE(std::string(a.server) + " " + a.user);
        again.setCurrent_ServerUrl(a.server);
        again.setCurrent_UserId(a.user);
        EXPECT_EQ(again.current_Password(), a.password);
    }
}

TEST_F(SettingsTest, AccountsRemovedFromTheListLoseTheirSavedPasswords) {
    auto& settings = launch();
    settings.setCurrent_ServerUrl("http://a");
    settings.setCurrent_PartyId("P");
    settings.setCurrent_UserId("first");
    settings.setCurrent_Password("secret-one");
    settings.setCurrent_UserId("second");
    settings.setCurrent_Password("secret-two");

    Value list = settings.serverList();
    list["http://a"].erase("P||second");
    settings.setServerList(list);
    EXPECT_EQ(settings.serverList(), list);
    // The current user is the removed second account, so its password is gone as well as its
    // entry.
    EXPECT_EQ(settings.current_Password(), "");
    EXPECT_FALSE(base::contains(fileText(DKUserDefaults::credentialsPath()), "secret-two"));

    // Listing the account again brings back the account, not the forgotten password.
    list["http://a"]["P||second"] = {{"password", ""}};
    settings.setServerList(list);
    EXPECT_EQ(settings.current_Password(), "");
    settings.setCurrent_UserId("first");
    EXPECT_EQ(settings.current_Password(), "secret-one");

    // A null list clears the list and deletes the credentials file.
    settings.setServerList(Value());
    EXPECT_TRUE(settings.serverList().is_null());
    EXPECT_FALSE(base::Files::exists(DKUserDefaults::credentialsPath()));
}

// A password found in the stored list is moved into the credentials file at launch, and the
// entry's other fields are kept.
TEST_F(SettingsTest, PasswordsFoundInTheSettingsAreMovedOutAtLaunch) {
    store().setObject("serverList", {{"http://a", {{"P||U", {{"password", "old-secret"}, {"note", 1}}}}}});
    store().setString("current_ServerUrl", "http://a");
    store().setString("current_PartyId", "P");
    store().setString("current_UserId", "U");
    // launch(false) makes the settings object read the list planted in the open store.
    auto& settings = launch(false);
    EXPECT_EQ(settings.current_Password(), "old-secret");
    EXPECT_EQ(settings.serverList(), Value({{"http://a", {{"P||U", {{"password", ""}, {"note", 1}}}}}}));
    EXPECT_FALSE(base::contains(fileText(store().path()), "old-secret"));

    // A list handed in with a password text is stored without it as well.
    settings.setServerList({{"http://a", {{"P||U", {{"password", "given"}}}}}});
    EXPECT_FALSE(base::contains(fileText(store().path()), "given"));
    EXPECT_EQ(settings.current_Password(), "given");
}

// ---- first use ----

TEST_F(SettingsTest, FirstUseIsDecidedByTheStoredBundlePath) {
    // With no stored path, the first call answers true and stores the running bundle's path, so
    // the second call answers false.
    auto& settings = launch();
    EXPECT_TRUE(settings.isFirstUse());
    EXPECT_EQ(settings.bundlePath(), base::Bundle::main().bundlePath());
    EXPECT_FALSE(settings.isFirstUse());

    settings.setBundlePath("/an/older/install");
    // A stored path from another installation answers true on each call and is not replaced by the
    // call.
    EXPECT_TRUE(settings.isFirstUse());
    EXPECT_TRUE(settings.isFirstUse());
    EXPECT_EQ(settings.bundlePath(), "/an/older/install");
}

// ---- traffic counters ----

TEST_F(SettingsTest, DayAndMonthCountersStartAgainWhenTheDateMovesOn) {
    struct Case {
        const char* name;
        const char* key;
        const char* stored;  // nullptr: never stored
        long long expected;
        const char* storedAfter;
    } cases[] = {
        {"day: today", "currentDayReq", "2024:2:29:17", 17, "2024:2:29:17"},
        {"day: yesterday", "currentDayRes", "2024:2:28:17", 0, "2024:2:29:0"},
        {"day: same day a year ago", "currentDayReq", "2023:2:29:17", 0, "2024:2:29:0"},
        {"day: three parts", "currentDayReq", "2024:2:29", 0, "2024:2:29:0"},
        {"day: never stored", "currentDayRes", nullptr, 0, "2024:2:29:0"},
        {"day: beyond 32 bits", "currentDayRes", "2024:2:29:6000000000", 6'000'000'000LL, "2024:2:29:6000000000"},
        {"month: this month", "currentMonthReq", "2024:2:99", 99, "2024:2:99"},
        {"month: last month", "currentMonthRes", "2024:1:99", 0, "2024:2:0"},
        {"month: four parts", "currentMonthReq", "2024:2:29:99", 0, "2024:2:0"},
    };
    // One settings object serves every case, because each getter reads the planted text from the
    // store when it is called.
    auto& settings = launch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            store().setString(c.key, c.stored);
        else
            store().removeObject(c.key);
        const std::string key = c.key;
        // The getter is chosen from the key name, so one table covers all four counters.
        long long answer = key == "currentDayReq"     ? settings.currentDayReq()
                           : key == "currentDayRes"   ? settings.currentDayRes()
                           : key == "currentMonthReq" ? settings.currentMonthReq()
                                                      : settings.currentMonthRes();
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(store().stringForKey(c.key), c.storedAfter);
    }
}

TEST_F(SettingsTest, CountsAddedAcrossMidnightAndMonthEnd) {
    auto& settings = launch();
    // Each addition reads a counter and writes it back, so a counter whose date has passed starts
    // again from 0 before the amount is added.
    auto add = [&](long long n) {
        settings.setCurrentDayReq(settings.currentDayReq() + n);
        settings.setCurrentMonthReq(settings.currentMonthReq() + n);
        settings.setTotalReq(settings.totalReq() + n);
    };
    setToday(2024, 2, 28);
    add(100);
    setToday(2024, 2, 29);
    add(3'000'000'000LL);  // one large download
    EXPECT_EQ(settings.currentDayReq(), 3'000'000'000LL);
    // The day counter started again at the date change, but the month counter kept the earlier
    // 100, giving 3'000'000'100.
    EXPECT_EQ(settings.currentMonthReq(), 3'000'000'100LL);
    setToday(2024, 3, 1);
    add(5);
    EXPECT_EQ(settings.currentDayReq(), 5);
    // In the new month both counters start again and hold only the 5, while the total, which
    // carries no date, reaches 3'000'000'105.
    EXPECT_EQ(settings.currentMonthReq(), 5);
    EXPECT_EQ(settings.totalReq(), 3'000'000'105LL);
    EXPECT_EQ(store().stringForKey("currentMonthReq"), "2024:3:5");
}
