#pragma once
// Text dumps of a view tree, one line per view, for tests and the headless shell.
//
// A line is the view's depth in two-blank indents, its class name, its frame in the
// superview's coordinates "(x,y,w,h)" (whole numbers as integers, others with one decimal),
// its text() quoted when not empty, then its key state:
//
//     Window (0,0,320,568)
//       Label (10,20,300,21.5) "松溪工坊" hidden alpha=0.5 tag=3 firstResponder selected=1
//
// "hidden", "alpha=" (only below 1), "tag=" (only when not 0) and "firstResponder" come first,
// then describeState() in key order. Quotes, backslashes and line breaks inside texts are
// escaped so that one view is always one line. Nothing in a dump depends on addresses, so the
// same tree gives the same text on every run.
//
// compareDump() checks a dump against an expected file and explains a mismatch with a
// unified-style diff. With DRAVIK_UPDATE_DUMPS=1 in the environment it rewrites the expected
// file instead (and reports a match), which is how expected files are made and refreshed.
#include <string>
#include <vector>

namespace ui {
class View;
}

namespace automation {

struct DumpOptions {
    bool skipHidden = false;  // leave out hidden views and everything inside them
    int maxDepth = -1;        // deepest level shown (the root is level 0); -1: no limit
};

// The dump of `root` and its subviews, each line ending in "\n".
std::string dumpView(const ui::View& root, const DumpOptions& options = {});

// One line of the dump (without indent and line break): class, frame, text, state.
std::string describeView(const ui::View& view);

// Frame numbers as dumps write them: "12" when whole, else one decimal ("12.5", "-0.3").
std::string formatNumber(double value);

// A text in double quotes with \" \\ \n \r \t escaped.
std::string quoteText(const std::string& text);

// A unified-style line diff ("--- a", "+++ b", "@@ -l,n +l,n @@", 3 lines of context).
// Empty when the texts are equal.
std::string unifiedDiff(const std::string& expected, const std::string& actual,
                        const std::string& expectedName = "expected", const std::string& actualName = "actual");

struct DumpComparison {
    bool matches = false;
    bool updated = false;  // the expected file was (re)written because DRAVIK_UPDATE_DUMPS=1
    std::string message;   // why not: missing file or the diff
    explicit operator bool() const { return matches; }
};

// Compares `actual` with the contents of `expectedPath`.
//     auto r = automation::compareDump(automation::dumpView(*window), "tests/.../login.dump");
//     EXPECT_TRUE(r) << r.message;
DumpComparison compareDump(const std::string& actual, const std::string& expectedPath);

// True when DRAVIK_UPDATE_DUMPS is set to "1".
bool updateDumpsRequested();

}  // namespace automation
