/*
 * These tests cover the automation script language in three steps. splitScriptLine breaks one line
 * into words. parseScript turns text into commands that carry their line numbers, checks each
 * command's arguments, and throws ScriptError naming the bad line. runScriptText runs the commands
 * through a TestApp's robot, with ScriptOptions supplying output and server hooks. The runs show
 * that a failed expectation is recorded and the script goes on, an action that cannot be done
 * stops it, and a script that does not parse runs nothing.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"
#include "Shell/Automation/Script.h"
#include "testing/Json.h"
#include "testing/TestApp.h"

namespace {

using automation::ScriptError;

// Blanks (spaces or tabs) separate words, quotes keep blanks inside a word, and a backslash
// escapes a quote, n or backslash. A # outside quotes starts a comment, an empty quoted pair gives
// an empty word, and quoted parts join their unquoted neighbours, so ab"c d"e is the one word "abc
// de".
TEST(ScriptLine, SplitsOnBlanksWithQuotesEscapesAndComments) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"tap 登录", {"tap", "登录"}},
        {"  tap\t \"确 定\"  ", {"tap", "确 定"}},
        {"type \"say \\\"hi\\\"\\n\\\\\"", {"type", "say \"hi\"\n\\"}},
        {"expect-text \"a # not a comment\" # a comment", {"expect-text", "a # not a comment"}},
        {"type \"\"", {"type", ""}},
        {"type ab\"c d\"e", {"type", "abc de"}},
        {"# only a comment", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(automation::splitScriptLine(c.line), c.words) << c.line;
    // An unclosed quote, an unknown escape such as \q and a trailing backslash each throw
    // std::invalid_argument here, while parseScript reports the same faults as a ScriptError with
    // the line.
    for (const char* bad : {"tap \"open", "tap \"a\\q\"", "tap \"ends in \\"})
        EXPECT_THROW(automation::splitScriptLine(bad), std::invalid_argument) << bad;
}

TEST(ScriptParse, KeepsLineNumbersAndArguments) {
    auto commands = automation::parseScript(
        "# log in\n"
        "\n"
        "tap-tag 12\n"
        "type demo   # the member\n"
        "wait-request login 5\n"
        "drag TableView 0 -300\n");
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0].line, 3);
    EXPECT_EQ(commands[1].name, "type");
    EXPECT_EQ(commands[1].args, std::vector<std::string>{"demo"});
    EXPECT_EQ(commands[3].line, 6);
    // Arguments are kept as the strings written, a signed number included.
    EXPECT_EQ(commands[3].args, (std::vector<std::string>{"TableView", "0", "-300"}));
}

// Each case expects a ScriptError whose line() is the first bad line, counted from 1, and whose
// what() is "line N: " plus the message. The cases cover exact counts, count ranges, numbers,
// whole numbers, whole numbers of 0 or more, swipe directions and quoting.
TEST(ScriptParse, RejectsBadLinesNamingTheLine) {
    struct Case {
        const char* script;
        int line;
        const char* says;
    } cases[] = {
        {"tap a\nclick b\n", 2, "unknown command \"click\""},
        {"tap\n", 1, "tap takes 1 argument, got 0"},
        {"\n\nreturn now\n", 3, "return takes 0 arguments, got 1"},
        {"advance soon\n", 1, "advance: \"soon\" is not a number"},
        {"tap-tag 1.5\n", 1, "tap-tag: \"1.5\" is not a whole number"},
        {"row 0 -1\n", 1, "row: \"-1\" is not a whole number of 0 or more"},
        {"swipe List sideways\n", 1, "swipe: \"sideways\" is not one of left, right, up, down"},
        {"tap ok\ntap \"unclosed\n", 2, "unterminated quote"},
        {"wait-request login 5 1 2\n", 1, "wait-request takes 1 to 3 arguments, got 4"},
        {"tap-at 10\n", 1, "tap-at takes 2 arguments, got 1"},
        {"tap-at 10 top\n", 1, "tap-at: \"top\" is not a number"},
    };
    for (const auto& c : cases) {
        try {
            automation::parseScript(c.script);
            // Reaching here means a bad script was accepted.
            ADD_FAILURE() << "accepted: " << c.script;
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.line(), c.line) << c.script;
            EXPECT_EQ(std::string(e.what()), "line " + std::to_string(c.line) + ": " + c.says) << c.script;
        }
    }
}

// The start of a login screen, with a counter behind its button.
struct ScriptRun : ::testing::Test {
    testing::TestApp app;
    std::shared_ptr<ui::TextField> field;
    // Raised by each TouchUpInside on the login button, so a test can count the taps that reached
    // it.
    int logins = 0;
    std::ostringstream out;
    // Kept across the runs of one test, so a test can set request hooks before calling run.
    automation::ScriptOptions options;

    void SetUp() override {
        auto title = ui::Label::create({0, 40, 320, 30});
        title->setText("松溪工坊");
        app.window().addSubview(title);
        field = ui::TextField::create({20, 100, 280, 30});
        field->setTag(12);
        app.window().addSubview(field);
        auto login = ui::Button::create(ui::ButtonType::Custom, {20, 200, 280, 44});
        login->setTitle("登录");
        login->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { ++logins; });
        app.window().addSubview(login);
        // Output such as say and dump goes to out, where the tests search it.
        options.out = &out;
    }

    // The app, the field and the login count are members, so what one run changes is seen by the
    // next run in the same test.
    automation::ScriptResult run(const std::string& script) {
        return automation::runScriptText(app.robot(), script, options);
    }
};

TEST_F(ScriptRun, SucceedsWhenEveryExpectationHolds) {
    // "demo 1" minus two backspaces leaves "demo". advance 1.5 moves the main run loop so that
    // now() reads 1.5. The nine commands, say and dump included, are each counted in commandsRun.
    auto r = run(
        "say \"The login screen\"\n"
        "expect-text 松溪工坊\n"
        "expect-no-text 欢迎\n"
        "tap-tag 12\n"
        "type \"demo 1\"\n"
        "backspace 2\n"
        "tap 登录\n"
        "advance 1.5\n"
        "dump\n");
    EXPECT_TRUE(r.ok) << ::testing::PrintToString(r.failures);
    EXPECT_EQ(r.commandsRun, 9u);
    EXPECT_EQ(field->rawText(), "demo");
    EXPECT_EQ(logins, 1);
    EXPECT_DOUBLE_EQ(base::RunLoop::main().now(), 1.5);
    EXPECT_NE(out.str().find("Label (0,40,320,30) \"松溪工坊\""), std::string::npos) << out.str();
    // rfind with position 0 tests for a prefix: the said text must open the output.
    EXPECT_EQ(out.str().rfind("The login screen\n", 0), 0u) << "said first, on a line of its own";
}

TEST_F(ScriptRun, TapsAPointOfTheWindow) {
    // The button covers x 20 to 300 and y 200 to 244, so (160, 222) taps it, and (5, 5) hits
    // nothing yet still succeeds.
    EXPECT_TRUE(run("tap-at 160 222\ntap-at 5 5\n").ok);
    EXPECT_EQ(logins, 1);
    // A point at x 320 is outside the window, which stops the run, so the following tap on the
    // button never happens and the count stays 1.
    auto r = run("tap-at 320 10\ntap-at 160 222\n");
    EXPECT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures.at(0).rfind("line 1: Robot: cannot tap at (320, 10): outside the window", 0), 0u) << r.failures[0];
    EXPECT_EQ(logins, 1);
}

TEST_F(ScriptRun, RecordsFailedExpectationsAndGoesOn) {
    auto r = run(
        "expect-text 欢迎\n"
        "expect-no-text 松溪工坊\n"
        "tap 登录\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failures, (std::vector<std::string>{"line 1: expected text \"欢迎\" is not on screen",
                                                    "line 2: text \"松溪工坊\" is on screen but should not be"}));
    EXPECT_EQ(logins, 1);
}

TEST_F(ScriptRun, StopsAtAnActionThatCannotBeDone) {
    auto r = run(
        "tap 登录\n"
        "tap 注册\n"
        "tap 登录\n");
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].rfind("line 2: Robot: no visible button, view or segment with text \"注册\"", 0), 0u) << r.failures[0];
    EXPECT_EQ(logins, 1);
}

TEST_F(ScriptRun, WaitsForRequestsThroughTheServerCount) {
    std::map<std::string, std::size_t> received{{"login", 1}};
    // requestCount answers how many requests of a command the server got. Without a third argument
    // one request is enough; asking for 2 within 0.01 seconds fails and reports the count it got.
    // With no hook, wait-request fails.
    options.requestCount = [&](const std::string& opt) { return received[opt]; };
    EXPECT_TRUE(run("wait-request login 0.01\n").ok);
    auto r = run("wait-request login 0.01 2\n");
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.failures[0].find("got 1"), std::string::npos) << r.failures[0];

    options.requestCount = nullptr;
    EXPECT_FALSE(run("wait-request login\n").ok);
}

TEST_F(ScriptRun, ChecksWhatTheLastRequestOfACommandHeld) {
    const base::Value saved = testing::json(R"({"r": {"data": {"notify": {"value": "1,3", "lbl": "客户,办公室"},
                                                              "files": {"fi": [{"opt": "A"}]}}}})");
    options.lastRequest = [&](const std::string& opt) { return opt == "saveFormData" ? saved : base::Value(); };
    auto r = run(R"(expect-request saveFormData /r/data/notify/lbl 客户,办公室
expect-request saveFormData /r/data/files/fi/0 "{\"opt\": \"A\"}"
expect-request saveFormData /r/data/notify/lbl "客户,办公室::1.png,5.png"
expect-request saveFormData /r/data/date/value 2026-12-20
expect-request getFormData /r 1
tap 登录
)");
    EXPECT_EQ(r.failures,
              (std::vector<std::string>{
                  "line 3: the last request of \"saveFormData\" holds \"客户,办公室\" at /r/data/notify/lbl, expected "
                  "\"客户,办公室::1.png,5.png\"",
                  "line 4: the last request of \"saveFormData\" holds nothing at /r/data/date/value",
                  "line 5: the server got no request of command \"getFormData\""}));
    EXPECT_EQ(logins, 1) << "a failed expectation goes on";

    // A path without a leading slash is not a JSON pointer, so the command fails.
    EXPECT_FALSE(run("expect-request saveFormData r/data 1\n").ok) << "no JSON pointer";
    options.lastRequest = nullptr;
    EXPECT_FALSE(run("expect-request saveFormData /r 1\n").ok);
}

TEST_F(ScriptRun, ParseErrorsAndMissingRendererAreFailures) {
    // With no screenshot hook the screenshot command fails at its own line, after the tap has run.
    // A script that does not parse becomes a single failure before any command runs, so logins is
    // still the 1 left by the first run.
    automation::Robot::setScreenshotHook(nullptr);
    auto r = run("tap 登录\nscreenshot shot.png\n");
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].rfind("line 2: screenshot: ", 0), 0u) << r.failures[0];

    r = run("tap 登录\nfly away\n");
    EXPECT_EQ(r.failures, std::vector<std::string>{"line 2: unknown command \"fly\""});
    EXPECT_EQ(logins, 1) << "nothing runs when the script does not parse";
}

}  // namespace
