// The saved-accounts, change-password and about screens.
#include "SettingsFixture.h"

#include "Classes/MainUI/UIController/Login/AboutController.h"
#include "Classes/MainUI/UIController/Login/AccountController.h"
#include "Classes/MainUI/UIController/Login/AccountTableCell.h"
#include "Classes/MainUI/UIController/Login/ModifyPasswordController.h"

using settings_test::SettingsScreenTest;
using testing::FakeServer;

namespace {

// ---- saved accounts ----

class AccountScreen : public SettingsScreenTest {
protected:
    // The password is stored for the account that the three setters before it selected;
    // savedPassword reads it back the same way.
    void saveAccount(const std::string& server, const std::string& member, const std::string& user,
                     const std::string& password) {
        defaults().setCurrent_ServerUrl(server);
        defaults().setCurrent_PartyId(member);
        defaults().setCurrent_UserId(user);
        defaults().setCurrent_Password(password);
    }

    std::shared_ptr<AccountController> showAccounts() {
        // The screen is pushed over a root controller, so the navigation stack holds two
        // controllers while it is shown.
        auto screen = std::dynamic_pointer_cast<AccountController>(screenNamed("AccountController"));
        show({DKViewController::create(), screen});
        return screen;
    }

    // Each row as "member/user" with "*" for a tick, per section.
    static std::vector<std::vector<std::string>> rows(AccountController& screen) {
        ui::TableView& table = *screen.tableview();
        std::vector<std::vector<std::string>> out;
        for (int s = 0; s < table.numberOfSections(); ++s) {
            out.emplace_back();
            for (int r = 0; r < table.numberOfRowsInSection(s); ++r) {
                auto cell = std::dynamic_pointer_cast<AccountTableCell>(table.cellForRowAtIndexPath({s, r}));
                if (!cell) {
                    out.back().push_back("?");
                    continue;
                }
                bool ticked = cell->accessoryType() == ui::TableViewCellAccessoryType::Checkmark;
                out.back().push_back(cell->lbValue1()->text() + "/" + cell->lbValue2()->text() + (ticked ? "*" : ""));
            }
        }
        return out;
    }

    // This also makes that account current, so call it only after the current-account checks.
    std::string savedPassword(const std::string& server, const std::string& member, const std::string& user) {
        defaults().setCurrent_ServerUrl(server);
        defaults().setCurrent_PartyId(member);
        defaults().setCurrent_UserId(user);
        return defaults().current_Password();
    }
};

TEST_F(AccountScreen, ChoosingAnAccountMakesItCurrentOnItsServer) {
    saveAccount("http://a", "m2", "u2", "p2");
    saveAccount("http://b", "m1", "u1", "pb");
    // Saved last, so it is the current account.
    saveAccount("http://a", "m1", "u1", "p1");  // current

    auto screen = showAccounts();
    // The current account is ticked under every server that keeps it.
    EXPECT_EQ(rows(*screen), (std::vector<std::vector<std::string>>{{"m1/u1*", "m2/u2"}, {"m1/u1*"}}));
    EXPECT_TRUE(robot().hasText("http://a"));
    EXPECT_EQ(screen->rightBarButtonItemTitle(), "删除");

    robot().selectRow(0, 1);
    robot().advance(1);
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
    EXPECT_EQ(defaults().current_ServerUrl(), "http://a");
    EXPECT_EQ(defaults().current_PartyId(), "m2");
    EXPECT_EQ(defaults().current_UserId(), "u2");
    EXPECT_EQ(defaults().current_Password(), "p2");
}

TEST_F(AccountScreen, DeletingRemovesTheAccountItsPasswordAndEmptyServers) {
    saveAccount("http://a", "m2", "u2", "p2");
    saveAccount("http://b", "m1", "u1", "pb");
    saveAccount("http://a", "m1", "u1", "p1");
    auto screen = showAccounts();

    // The button toggles table editing and changes its title to "完成".
    robot().tap("删除");
    EXPECT_TRUE(screen->tableview()->isEditing());
    EXPECT_EQ(screen->rightBarButtonItemTitle(), "完成");

    ASSERT_TRUE(screen->tableview()->userCommitEditing({1, 0}));  // the only account of http://b
    EXPECT_EQ(rows(*screen), (std::vector<std::vector<std::string>>{{"m1/u1*", "m2/u2"}}));
    base::Value stored = defaults().serverList();
    EXPECT_FALSE(stored.contains("http://b"));
    EXPECT_EQ(stored["http://a"].size(), 2u);
    EXPECT_EQ(savedPassword("http://b", "m1", "u1"), "");
    EXPECT_EQ(savedPassword("http://a", "m2", "u2"), "p2");

    // Deleting at (0, 0) twice works because the remaining row moves up into index 0.
    ASSERT_TRUE(screen->tableview()->userCommitEditing({0, 0}));
    ASSERT_TRUE(screen->tableview()->userCommitEditing({0, 0}));
    EXPECT_EQ(screen->tableview()->numberOfSections(), 0);
    EXPECT_EQ(screen->rightBarButtonItem(), nullptr);
    // Once the last account is gone, the list may be stored as null or as empty.
    EXPECT_TRUE(defaults().serverList().is_null() || defaults().serverList().empty());
    EXPECT_EQ(savedPassword("http://a", "m1", "u1"), "");
}

TEST_F(AccountScreen, WithoutSavedAccountsThereIsNothingToDelete) {
    auto screen = showAccounts();
    EXPECT_EQ(screen->tableview()->numberOfSections(), 0);
    EXPECT_EQ(screen->rightBarButtonItem(), nullptr);
}

// ---- change password ----

struct PasswordCase {
    const char* name;
    bool remember;
    // The expected savedAfter is the new password only when the password is remembered, the server
    // accepts, and the old password typed equals the saved one.
    std::string saved;      // the current account's saved password before
    std::string typedOld;
    std::string code;       // the server's answer
    std::string savedAfter;
};

// Makes gtest print a case by its name.
void PrintTo(const PasswordCase& c, std::ostream* out) { *out << c.name; }

class PasswordChange : public SettingsScreenTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordChange, SendsAndUpdatesTheSavedPassword) {
    const PasswordCase& c = GetParam();
    // Code "0" is a success with no result; any other code is an error carrying that code.
    server_->on("modifyPassword", [&](const base::Value&, const FakeServer::RecordedRequest&) {
        return c.code == "0" ? FakeServer::Reply::success(nullptr) : FakeServer::Reply::error(c.code, "原密码错误");
    });
    defaults().setCurrent_PartyId("m1");
    defaults().setCurrent_UserId("u1");
    defaults().setIsSavePassword(c.remember);
    defaults().setCurrent_Password(c.saved);

    auto screen = screenNamed("ModifyPasswordController");
    ASSERT_TRUE(screen);
    show({DKViewController::create(), screen});

    // Differing entries are refused before anything is sent; "重置" empties the fields.
    typeInRow("原密码", c.typedOld);
    typeInRow("新密码", "n1");
    typeInRow("确认密码", "n2");
    robot().tap("修改");
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"两次输入密码不一致"});
    robot().answerAlert("确定");
    robot().tap("重置");
    EXPECT_EQ(controlInRow<ui::TextField>("新密码")->rawText(), "");

    typeInRow("原密码", c.typedOld);
    typeInRow("新密码", "n1");
    typeInRow("确认密码", "n1");
    robot().tap("修改");
    // The answer arrives asynchronously; its alert appearing marks the end of the request.
    ASSERT_TRUE(runUntil([] { return !ui::AlertView::visibleAlerts().empty(); }));
    ASSERT_EQ(server_->requestsFor("modifyPassword").size(), 1u);
    // The request carries the old password exactly as typed and the new one.
    EXPECT_EQ(server_->requestsFor("modifyPassword")[0].req, (base::Value{{"opwd", c.typedOld}, {"pwd", "n1"}}));
    EXPECT_EQ(defaults().current_Password(), c.savedAfter);

    if (c.code == "0") {
        EXPECT_EQ(alertTitles(), std::vector<std::string>{"密码修改成功！"});
        robot().answerAlert("确定");
        robot().advance(1);
        EXPECT_EQ(nav_->viewControllers().size(), 1u);
    } else {
        // The server's message is accepted as either an alert title or an alert message.
        auto shown = alertTitles();
        auto messages = alertMessages();
        shown.insert(shown.end(), messages.begin(), messages.end());
        EXPECT_NE(std::find(shown.begin(), shown.end(), "原密码错误"), shown.end());
        // After a refusal the screen stays on the stack.
        EXPECT_EQ(nav_->viewControllers().size(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordChange,
    ::testing::Values(PasswordCase{"RememberedPasswordFollows", true, "old", "old", "0", "n1"},
                      PasswordCase{"NotRemembered", false, "", "old", "0", ""},
                      PasswordCase{"AnotherPasswordWasChanged", true, "old", "other", "0", "old"},
                      PasswordCase{"RefusedByTheServer", true, "old", "old", "1", "old"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- about ----

TEST(AboutValueText, ScalesByKAndM) {
    // Sizes below 1024 print as bytes, below 1024×1024 as K with two decimals, and below 1024³ as
    // M; larger sizes print a message. 1048575 / 1024 = 1023.999, which rounds to "1024.00K".
    const std::pair<long long, const char*> cases[] = {
        {0, "0B"},          {1023, "1023B"},       {1024, "1.00K"},         {1536, "1.50K"},
        {1048575, "1024.00K"}, {1048576, "1.00M"}, {1073741823, "1024.00M"}, {1073741824, "数据过大，请清空！"},
        {-5, "-5B"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(AboutController::getValueText(n), text) << n;
}

TEST_F(SettingsScreenTest, AboutShowsTheCountersAndClearsThem) {
    auto screen = screenNamed("AboutController");
    ASSERT_TRUE(screen);
    show({DKViewController::create(), screen});
    // The counters of the requests shown so far, set after the screen's own requests.
    defaults().setCurrentReq(1536);
    defaults().setCurrentRes(2 * 1048576);
    defaults().setTotalReq(10);
    defaults().setTotalRes(3LL * 1073741824);
    std::static_pointer_cast<AboutController>(screen)->reloadData();
    robot().advance(0.1);
    // 1536 prints as 1.50K, 2×1048576 as 2.00M, 10 as 10B, and 3×1024³ as the too-large message.
    for (const char* text : {"松溪工坊", "2.1.7", "1.50K", "2.00M", "10B", "数据过大，请清空！"})
        EXPECT_TRUE(robot().hasText(text)) << text;

    robot().tap("清空流量统计");
    EXPECT_EQ(defaults().currentReq(), 0);
    EXPECT_EQ(defaults().currentRes(), 0);
    EXPECT_EQ(defaults().totalReq(), 0);
    EXPECT_EQ(defaults().totalRes(), 0);
    // Clearing zeros all four counters, and the screen shows "0B" four times.
    EXPECT_EQ(robot().findAll([](const ui::View& v) { return v.text() == "0B"; }).size(), 4u);
}

}  // namespace
