/*
 * These tests check the text form of a view tree that dumpView makes. Each view gets one line,
 * indented two spaces per depth, with its class, its rounded frame, its quoted and escaped text,
 * and its alpha, tag, hidden flag and state. formatNumber does the rounding, unifiedDiff explains
 * mismatches, and compareDump compares a dump with a file, rewriting the file when
 * DRAVIK_UPDATE_DUMPS is set. Tile supplies fixed text and state, SmallTree builds one tree, and
 * DumpFile gives each test a temporary folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Platform/UI/View.h"
#include "Shell/Automation/ViewDump.h"

namespace {

// A view with a text and key state of its own, so the dump's format is checked independently
// of the real controls.
class Tile : public ui::View {
public:
    Tile(ui::Rect frame, std::string text, std::map<std::string, std::string> state = {})
        : View(frame), text_(std::move(text)), state_(std::move(state)) {}
    std::string className() const override { return "Tile"; }
    std::string text() const override { return text_; }
    // Adds to the caller's map. The dump prints the keys sorted (mode before selected) and quotes
    // a value with a blank ("a b") but not a plain one.
    void describeState(std::map<std::string, std::string>& out) const override { out.insert(state_.begin(), state_.end()); }

private:
    std::string text_;
    std::map<std::string, std::string> state_;
};

// A root the size of the screen holding a translucent tagged panel with a tile and a hidden tile.
struct SmallTree : ::testing::Test {
    std::shared_ptr<ui::View> root = ui::View::create(ui::Rect{0, 0, 320, 568});

    void SetUp() override { build(); }
    // Kept apart from SetUp so a test can remove the panel and build an equal tree again.
    void build() {
        // 20.25 prints as 20.3 and the tile's 21.04 as 21, by the one-decimal rule.
        auto panel = ui::View::create(ui::Rect{10, 20.25, 100, 50.5});
        panel->setTag(3);
        panel->setAlpha(0.5);
        root->addSubview(panel);
        panel->addSubview(std::make_shared<Tile>(ui::Rect{0, 0, 40, 21.04}, "松溪工坊",
                                                 std::map<std::string, std::string>{{"selected", "1"}, {"mode", "a b"}}));
        auto hiddenTile = std::make_shared<Tile>(ui::Rect{0, 25, 40, 20}, "say \"hi\"\nbye");
        hiddenTile->setHidden(true);
        panel->addSubview(hiddenTile);
        // This child is dumped by default but dropped along with its hidden parent when skipHidden
        // is set.
        hiddenTile->addSubview(ui::View::create(ui::Rect{1, 1, 2, 2}));
    }
};

TEST_F(SmallTree, DumpsOneIndentedLinePerViewWithFrameTextAndState) {
    // The root, with neither tag nor alpha set, prints neither. The hidden tile's quotes and
    // newline come out escaped, and it is marked hidden.
    EXPECT_EQ(automation::dumpView(*root),
              "View (0,0,320,568)\n"
              "  View (10,20.3,100,50.5) alpha=0.5 tag=3\n"
              "    Tile (0,0,40,21) \"松溪工坊\" mode=\"a b\" selected=1\n"
              "    Tile (0,25,40,20) \"say \\\"hi\\\"\\nbye\" hidden\n"
              "      View (1,1,2,2)\n");
}

TEST_F(SmallTree, SkipsHiddenSubtreesAndLimitsDepthWhenAsked) {
    EXPECT_EQ(automation::dumpView(*root, {.skipHidden = true}),
              "View (0,0,320,568)\n"
              "  View (10,20.3,100,50.5) alpha=0.5 tag=3\n"
              "    Tile (0,0,40,21) \"松溪工坊\" mode=\"a b\" selected=1\n");
    // maxDepth 1 keeps the root and its direct children only.
    EXPECT_EQ(automation::dumpView(*root, {.maxDepth = 1}),
              "View (0,0,320,568)\n"
              "  View (10,20.3,100,50.5) alpha=0.5 tag=3\n");
}

TEST_F(SmallTree, IsTheSameForAnEquallyBuiltTree) {
    std::string first = automation::dumpView(*root);
    // The rebuilt panel and tiles are new objects, yet the dump must match, so it holds nothing
    // tied to the individual objects.
    root->subviews().front()->removeFromSuperview();
    build();
    EXPECT_EQ(automation::dumpView(*root), first);
}

TEST(DumpNumbers, WholeNumbersAsIntegersOthersWithOneDecimal) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {{12, "12"}, {12.5, "12.5"}, {12.04, "12"}, {12.96, "13"}, {-3.25, "-3.3"}, {-0.04, "0"}, {0.1, "0.1"}};
    for (const auto& c : cases) EXPECT_EQ(automation::formatNumber(c.value), c.text) << c.value;
}

TEST(UnifiedDiff, ShowsChangedAddedAndRemovedLinesWithContext) {
    std::string expected = "a\nb\nc\nd\ne\nf\ng\nh\ni\n";
    struct Case {
        const char* name;
        std::string actual;
        std::string diff;
    } cases[] = {
        {"same", expected, ""},
        {"changed middle", "a\nb\nc\nd\nE\nf\ng\nh\ni\n",
         "--- expected\n+++ actual\n@@ -2,7 +2,7 @@\n b\n c\n d\n-e\n+E\n f\n g\n h\n"},
        {"added at end", expected + "j\n", "--- expected\n+++ actual\n@@ -7,3 +7,4 @@\n g\n h\n i\n+j\n"},
        {"removed first", "b\nc\nd\ne\nf\ng\nh\ni\n", "--- expected\n+++ actual\n@@ -1,4 +1,3 @@\n-a\n b\n c\n d\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(automation::unifiedDiff(expected, c.actual), c.diff) << c.name;
}

TEST(UnifiedDiff, SeparateChangesGetSeparateHunks) {
    std::string a, b;
    for (int i = 0; i < 20; ++i) {
        a += "line" + std::to_string(i) + "\n";
        b += (i == 2 || i == 17 ? "LINE" : "line") + std::to_string(i) + "\n";
    }
    std::string diff = automation::unifiedDiff(a, b);
    EXPECT_NE(diff.find("@@ -1,6 +1,6 @@\n"), std::string::npos) << diff;
    EXPECT_NE(diff.find("@@ -15,6 +15,6 @@\n"), std::string::npos) << diff;
}

struct DumpFile : ::testing::Test {
    // The process id in the name keeps concurrent test processes out of each other's folders.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("dravik-dumpfile-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override {
        // Unset here so that update mode cannot reach later tests, even when a test fails before
        // unsetting it.
        unsetenv("DRAVIK_UPDATE_DUMPS");
        std::filesystem::remove_all(dir);
    }
    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(DumpFile, MismatchExplainsWithADiffAndMissingFileSaysHowToCreateIt) {
    auto path = dir / "screen.dump";
    // The result converts to bool. A missing file is a mismatch whose message names the variable
    // that creates the file.
    auto missing = automation::compareDump("Window (0,0,320,568)\n", path.string());
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.message.find("DRAVIK_UPDATE_DUMPS=1"), std::string::npos);

    std::ofstream(path) << "Window (0,0,320,568)\n  Label (0,0,10,10) \"a\"\n";
    auto r = automation::compareDump("Window (0,0,320,568)\n  Label (0,0,10,10) \"b\"\n", path.string());
    EXPECT_FALSE(r);
    // In the diff, expected lines are marked with - and actual lines with +.
    EXPECT_NE(r.message.find("-  Label (0,0,10,10) \"a\"\n+  Label (0,0,10,10) \"b\"\n"), std::string::npos)
        << r.message;
    EXPECT_TRUE(automation::compareDump("Window (0,0,320,568)\n  Label (0,0,10,10) \"a\"\n", path.string()));
}

TEST_F(DumpFile, UpdateModeRewritesTheExpectedFile) {
    auto path = dir / "sub" / "screen.dump";
    // Update mode creates the missing sub folder and the file, and reports success with updated
    // set.
    setenv("DRAVIK_UPDATE_DUMPS", "1", 1);
    auto r = automation::compareDump("new\n", path.string());
    EXPECT_TRUE(r);
    EXPECT_TRUE(r.updated);
    EXPECT_EQ(read(path), "new\n");
    unsetenv("DRAVIK_UPDATE_DUMPS");
    // Once the variable is gone, the written text is the expectation, so different text fails.
    EXPECT_FALSE(automation::compareDump("other\n", path.string()));
}

}  // namespace
