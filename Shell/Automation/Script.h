#pragma once
// Scripts for headless runs: a line-based text that drives a Robot.
//
// One command per line. Arguments are separated by blanks; an argument with blanks or quotes is
// written in double quotes, where \" \\ \n and \t stand for a quote, a backslash, a line break
// and a tab. "#" outside quotes starts a comment that runs to the end of the line. Blank lines
// are ignored. A TARGET is a class path (see Robot.h) when one matches, otherwise the exact text
// of a view. FILE names are relative to the script's folder.
//
//     tap TEXT                     tap the button titled TEXT, else the view showing TEXT, else
//                                  the segment (segmented control, section bar) or drawn tab
//                                  (the collapsible tree's tabs) titled TEXT
//     tap-at X Y                   tap the point (X, Y) of the window, in points
//     tap-tag N                    tap the view with tag N
//     tap-path PATH                tap the view at a class path
//     double-tap TARGET
//     long-press TARGET [SECONDS]  hold for SECONDS (default 1)
//     type TEXT                    type into the first responder
//     return                       press the return key
//     backspace [N]                delete N characters backwards (default 1)
//     drag TARGET DX DY            put a finger on TARGET and move it by DX DY points: a scroll
//                                  view under it scrolls, any other view gets the stroke
//     swipe TARGET left|right|up|down
//     pinch TARGET SCALE
//     twist TARGET RADIANS         turn two fingers on TARGET by RADIANS and lift them
//     row SECTION ROW [TARGET]     tap a table row (in the front-most table, or TARGET's)
//     pick COMPONENT ROW [TARGET]  turn a picker wheel to ROW
//     pick-file FILE               choose FILE in the image picker shown (the camera's or the
//                                  library's): .mov, .avi, .mp4 and .m4v as a movie, any other
//                                  file as a picture
//     alert TITLE                  answer the newest alert or action sheet by button title
//     bar TITLE                    press a bar button or toolbar item, or a button of a screen's
//                                  title bar
//     rotate portrait|upside-down|landscape-left|landscape-right
//     advance SECONDS              move the virtual clock
//     location LAT LON             the location service finds the device at LAT LON (degrees):
//                                  the fix a locating screen gets now and when it starts
//     location-fail                the location service loses the device: no fix, and the
//                                  screens locating now hear the error
//     geocode LAT LON LINE...      the address of LAT LON is the address lines LINE... (1 to 4)
//     geocode-fail LAT LON         looking up the address of LAT LON fails
//     wait-text TEXT [SECONDS]     wait until TEXT is visible (real time, default 5)
//     wait-request OPT [SECONDS] [COUNT]
//                                  wait until the server got COUNT (default 1) requests of
//                                  command OPT in all (real time, default 5)
//     dump [FILE]                  print the view dump, or write it to FILE
//     say TEXT                     print TEXT as a line where the dump is printed (where the run
//                                  is, for the person watching it)
//     screenshot FILE              save a PNG (fails when no renderer is available)
//     expect-text TEXT             fail unless TEXT is visible
//     expect-no-text TEXT          fail when TEXT is visible
//     expect-request OPT POINTER JSON
//                                  fail unless the last request of command OPT the server got
//                                  holds JSON (a text where it does not read as JSON) at the
//                                  JSON pointer POINTER of its envelope's "req"
//
// Running: a failed expectation is recorded and the script goes on; an action that cannot be
// done (its target missing, a wait timing out) is recorded and ends the script, as the steps
// after it would act on the wrong screen. The run succeeds only when nothing was recorded.
// Every message starts with "line N: ".
#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Base/Value.h"

namespace automation {

class Robot;

struct ScriptCommand {
    int line = 0;
    std::string name;
    std::vector<std::string> args;
};

class ScriptError : public std::runtime_error {
public:
    ScriptError(int line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

// Splits one line into arguments (quotes and comments as above). Throws std::invalid_argument
// for an unterminated quote or an unknown escape.
std::vector<std::string> splitScriptLine(const std::string& line);

// Parses a whole script and checks every command's name and arguments. Throws ScriptError for
// the first bad line.
std::vector<ScriptCommand> parseScript(const std::string& text);

struct ScriptOptions {
    std::ostream* out = nullptr;               // where "dump" and "say" print (nothing when null)
    std::filesystem::path baseDir;             // FILE arguments are relative to it
    // Requests of a command the server has received so far; "wait-request" fails without it.
    std::function<std::size_t(const std::string& opt)> requestCount;
    // The "req" of the last request of a command the server has received (null: none);
    // "expect-request" fails without it.
    std::function<base::Value(const std::string& opt)> lastRequest;
};

struct ScriptResult {
    bool ok = true;
    std::vector<std::string> failures;  // "line N: ..." in the order they happened
    std::size_t commandsRun = 0;
};

ScriptResult runScript(Robot& robot, const std::vector<ScriptCommand>& commands, const ScriptOptions& options = {});
// Parses and runs; a parse error is the result's only failure.
ScriptResult runScriptText(Robot& robot, const std::string& text, const ScriptOptions& options = {});

}  // namespace automation
