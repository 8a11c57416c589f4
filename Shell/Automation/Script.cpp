/*
 * Turns a script of one command per line into checked ScriptCommand records, then plays them
 * against a Robot and the location, geocoder and image picker services. runScriptText feeds the
 * text to parseScript, which splits each line with splitScriptLine and checks the words against
 * the signature table and checkArgument. runScript then dispatches each command by name. Because
 * every argument was checked at parse time, the number and integer helpers can convert without
 * failing. An expect-* mismatch is recorded and the run goes on, but any thrown error is recorded
 * and ends the run.
 */
#include "Shell/Automation/Script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>

#include "Platform/Base/Files.h"
#include "Platform/Base/Text.h"
#include "Platform/Services/Geocoder.h"
#include "Platform/Services/ImagePicker.h"
#include "Platform/Services/Location.h"
#include "Platform/UI/GestureRecognizer.h"
#include "Platform/UI/Window.h"
#include "Shell/Automation/Robot.h"

namespace automation {
namespace {

// Argument kinds: text, number, count (integer >= 0), integer, direction, orientation.
enum class Kind { Text, Number, Count, Integer, Direction, Orientation };

// minArgs is the fewest arguments a command takes and kinds.size() the most, so every argument
// past minArgs is optional and trailing.
struct Signature {
    std::size_t minArgs;
    std::vector<Kind> kinds;  // one per possible argument
};

// Built once on first call. For example, "row 0 3" has two arguments, inside the allowed 2 to 3,
// checked as Count, Count; a third, optional Text argument names the table.
const std::map<std::string, Signature>& signatures() {
    using K = Kind;
    static const std::map<std::string, Signature> table{
        {"tap", {1, {K::Text}}},
        {"tap-at", {2, {K::Number, K::Number}}},
        {"tap-tag", {1, {K::Integer}}},
        {"tap-path", {1, {K::Text}}},
        {"double-tap", {1, {K::Text}}},
        {"long-press", {1, {K::Text, K::Number}}},
        {"type", {1, {K::Text}}},
        {"return", {0, {}}},
        {"backspace", {0, {K::Count}}},
        {"drag", {3, {K::Text, K::Number, K::Number}}},
        {"swipe", {2, {K::Text, K::Direction}}},
        {"pinch", {2, {K::Text, K::Number}}},
        {"twist", {2, {K::Text, K::Number}}},
        {"row", {2, {K::Count, K::Count, K::Text}}},
        {"pick", {2, {K::Count, K::Count, K::Text}}},
        {"pick-file", {1, {K::Text}}},
        {"alert", {1, {K::Text}}},
        {"bar", {1, {K::Text}}},
        {"rotate", {1, {K::Orientation}}},
        {"advance", {1, {K::Number}}},
        {"location", {2, {K::Number, K::Number}}},
        {"location-fail", {0, {}}},
        {"geocode", {3, {K::Number, K::Number, K::Text, K::Text, K::Text, K::Text}}},
        {"geocode-fail", {2, {K::Number, K::Number}}},
        {"wait-text", {1, {K::Text, K::Number}}},
        {"wait-request", {1, {K::Text, K::Number, K::Count}}},
        {"dump", {0, {K::Text}}},
        {"screenshot", {1, {K::Text}}},
        {"expect-text", {1, {K::Text}}},
        {"expect-no-text", {1, {K::Text}}},
        {"expect-request", {3, {K::Text, K::Text, K::Text}}},
        {"say", {1, {K::Text}}},
    };
    return table;
}

// Succeeds only if strtod consumed the whole string, reported no range error and gave a finite
// value. "1.5x" fails because the parse stops at 'x', "1e999" fails on ERANGE, and "inf" parses
// but is rejected by isfinite.
bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return errno == 0 && end == s.c_str() + s.size() && std::isfinite(out);
}

// Like parseNumber, but base 10 and limited to ±1,000,000,000, which fits an int, so the later
// static_cast<int> for tap-tag and backspace keeps the value.
bool parseInteger(const std::string& s, long& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 10);
    return errno == 0 && end == s.c_str() + s.size() && out >= -1'000'000'000 && out <= 1'000'000'000;
}

// Serves both to validate a Direction argument and to turn it into its ui::SwipeDirection bit for
// Robot::swipe.
const std::map<std::string, unsigned>& directions() {
    static const std::map<std::string, unsigned> m{{"left", ui::SwipeDirection::Left},
                                                   {"right", ui::SwipeDirection::Right},
                                                   {"up", ui::SwipeDirection::Up},
                                                   {"down", ui::SwipeDirection::Down}};
    return m;
}

// Same dual role for rotate: the key set validates, the value goes to Robot::rotate.
const std::map<std::string, ui::DeviceOrientation>& orientations() {
    static const std::map<std::string, ui::DeviceOrientation> m{
        {"portrait", ui::DeviceOrientation::Portrait},
        {"upside-down", ui::DeviceOrientation::PortraitUpsideDown},
        {"landscape-left", ui::DeviceOrientation::LandscapeLeft},
        {"landscape-right", ui::DeviceOrientation::LandscapeRight}};
    return m;
}

// Returns an empty string when the argument fits its kind, otherwise the reason that parseScript
// puts into its ScriptError; Text accepts anything, including an empty quoted token.
std::string checkArgument(Kind kind, const std::string& arg) {
    double d;
    long l;
    switch (kind) {
    case Kind::Text: return {};
    case Kind::Number: return parseNumber(arg, d) ? "" : "\"" + arg + "\" is not a number";
    case Kind::Count:
        return parseInteger(arg, l) && l >= 0 ? "" : "\"" + arg + "\" is not a whole number of 0 or more";
    case Kind::Integer: return parseInteger(arg, l) ? "" : "\"" + arg + "\" is not a whole number";
    case Kind::Direction:
        return directions().count(arg) ? "" : "\"" + arg + "\" is not one of left, right, up, down";
    case Kind::Orientation:
        return orientations().count(arg)
                   ? ""
                   : "\"" + arg + "\" is not one of portrait, upside-down, landscape-left, landscape-right";
    }
    // Reached only with a value outside the enumerators.
    return {};
}

// Gives 0 when parsing fails. It is meant for arguments parseScript already checked and for the
// fixed defaults such as "1" and "5".
double number(const std::string& s) {
    double d = 0;
    parseNumber(s, d);
    return d;
}

// Same as number(), for Count and Integer arguments.
long integer(const std::string& s) {
    long l = 0;
    parseInteger(s, l);
    return l;
}

// An action that cannot be done: the script stops here.
struct Stop : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

// Words are split at spaces, tabs and CR; the CR check lets CRLF files split cleanly. A quote
// opens a quoted stretch that joins the same word, so ab"c d"e gives one word "abc de", and ""
// gives an empty word because the quote sets inToken.
std::vector<std::string> splitScriptLine(const std::string& line) {
    std::vector<std::string> args;
    std::string cur;
    bool inToken = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\') {
                // A backslash as the last character of the line leaves the escape open, which is
                // reported as an unterminated quote.
                if (++i == line.size()) throw std::invalid_argument("unterminated quote");
                switch (line[i]) {
                case '"': cur += '"'; break;
                case '\\': cur += '\\'; break;
                case 'n': cur += '\n'; break;
                case 't': cur += '\t'; break;
                default: throw std::invalid_argument(std::string("unknown escape \\") + line[i]);
                }
            } else {
                cur += c;
            }
        } else if (c == '"') {
            quoted = true;
            inToken = true;
        } else if (c == '#') {
            break;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inToken) args.push_back(std::move(cur));
            cur.clear();
            inToken = false;
        } else {
            cur += c;
            inToken = true;
        }
    }
    if (quoted) throw std::invalid_argument("unterminated quote");
    if (inToken) args.push_back(std::move(cur));
    return args;
}

// Lines are counted from 1, and blank or comment-only lines are skipped but still counted, so
// error line numbers match an editor's. A final newline adds no empty line because the loop stops
// when start reaches the size.
std::vector<ScriptCommand> parseScript(const std::string& text) {
    std::vector<ScriptCommand> commands;
    int lineNo = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        std::vector<std::string> words;
        try {
            words = splitScriptLine(line);
        } catch (const std::invalid_argument& e) {
            // Tokenizer errors get the line number attached here.
            throw ScriptError(lineNo, e.what());
        }
        if (words.empty()) continue;
        ScriptCommand cmd;
        cmd.line = lineNo;
        cmd.name = words.front();
        cmd.args.assign(words.begin() + 1, words.end());
        auto sig = signatures().find(cmd.name);
        if (sig == signatures().end()) throw ScriptError(lineNo, "unknown command \"" + cmd.name + "\"");
        const Signature& s = sig->second;
        // The message gives the allowed range. For example, "long-press a b c" reports "long-press
        // takes 1 to 2 arguments, got 3". The singular "argument" appears only when exactly one is
        // allowed, as in "tap takes 1 argument, got 0".
        if (cmd.args.size() < s.minArgs || cmd.args.size() > s.kinds.size()) {
            std::string expected = s.minArgs == s.kinds.size()
                                       ? std::to_string(s.minArgs)
                                       : std::to_string(s.minArgs) + " to " + std::to_string(s.kinds.size());
            throw ScriptError(lineNo, cmd.name + " takes " + expected + " argument" +
                                          (s.kinds.size() == 1 && s.minArgs == 1 ? "" : "s") + ", got " +
                                          std::to_string(cmd.args.size()));
        }
        // The index stays within kinds because the arity check above capped args.size() at
        // kinds.size().
        for (std::size_t i = 0; i < cmd.args.size(); ++i) {
            std::string why = checkArgument(s.kinds[i], cmd.args[i]);
            if (!why.empty()) throw ScriptError(lineNo, cmd.name + ": " + why);
        }
        commands.push_back(std::move(cmd));
    }
    return commands;
}

// commandsRun also counts the command that threw. File arguments are resolved against
// options.baseDir unless they are absolute or baseDir is empty.
ScriptResult runScript(Robot& robot, const std::vector<ScriptCommand>& commands, const ScriptOptions& options) {
    ScriptResult result;
    auto record = [&](int line, const std::string& message) {
        result.ok = false;
        result.failures.push_back("line " + std::to_string(line) + ": " + message);
    };
    auto path = [&](const std::string& file) {
        std::filesystem::path p(file);
        return p.is_absolute() || options.baseDir.empty() ? p : options.baseDir / p;
    };
    for (const ScriptCommand& c : commands) {
        const auto& a = c.args;
        // Supplies the default for an optional trailing argument, such as a one-second hold for
        // long-press or a five-second wait for wait-text and wait-request.
        auto arg = [&](std::size_t i, const std::string& fallback = "") { return i < a.size() ? a[i] : fallback; };
        try {
            ++result.commandsRun;
            const std::string& n = c.name;
            if (n == "tap") {
                // a[0] and the later fixed indices rely on the arity that parseScript enforced for
                // these commands.
                robot.tap(a[0]);
            } else if (n == "tap-at") {
                robot.tapAt(ui::Point{number(a[0]), number(a[1])});
            } else if (n == "tap-tag") {
                robot.tapTag(static_cast<int>(integer(a[0])));
            } else if (n == "tap-path") {
                robot.tapPath(a[0]);
            } else if (n == "double-tap") {
                robot.doubleTap(robot.findTarget(a[0]));
            } else if (n == "long-press") {
                robot.longPress(robot.findTarget(a[0]), number(arg(1, "1")));
            } else if (n == "type") {
                robot.type(a[0]);
            } else if (n == "return") {
                robot.pressReturn();
            } else if (n == "backspace") {
                robot.deleteBackward(static_cast<int>(integer(arg(0, "1"))));
            } else if (n == "drag") {
                robot.drag(robot.findTarget(a[0]), number(a[1]), number(a[2]));
            } else if (n == "swipe") {
                // at() cannot miss for parsed commands, because checkArgument admitted only the
                // map's keys.
                robot.swipe(robot.findTarget(a[0]), directions().at(a[1]));
            } else if (n == "pinch") {
                robot.pinch(robot.findTarget(a[0]), number(a[1]));
            } else if (n == "twist") {
                robot.twist(robot.findTarget(a[0]), number(a[1]));
            } else if (n == "row") {
                robot.selectRow(static_cast<std::size_t>(integer(a[0])), static_cast<std::size_t>(integer(a[1])),
                                a.size() > 2 ? robot.findTarget(a[2]) : nullptr);
            } else if (n == "pick") {
                robot.pickRow(static_cast<std::size_t>(integer(a[0])), static_cast<std::size_t>(integer(a[1])),
                              a.size() > 2 ? robot.findTarget(a[2]) : nullptr);
            } else if (n == "pick-file") {
                // The picker shown is the front-most presented screen.
                std::shared_ptr<svc::ImagePicker> picker;
                // Walks the presentation chain from the root, keeping the last ImagePicker seen,
                // which is the front-most one.
                for (auto vc = robot.window().rootViewController(); vc; vc = vc->presentedViewController())
                    if (auto p = std::dynamic_pointer_cast<svc::ImagePicker>(vc)) picker = p;
                if (!picker) throw Stop("pick-file: no image picker is shown");
                if (!picker->pickFile(path(a[0]).string()))
                    throw Stop("pick-file: the picker does not take " + quoteText(a[0]));
                // advance(0) gives the run loop a turn so that whatever the pick queued is handled
                // before the next command.
                robot.advance(0);
            } else if (n == "alert") {
                robot.answerAlert(a[0]);
            } else if (n == "bar") {
                robot.pressBarItem(a[0]);
            } else if (n == "rotate") {
                robot.rotate(orientations().at(a[0]));
            } else if (n == "advance") {
                robot.advance(number(a[0]));
            } else if (n == "location") {
                svc::Location fix{{number(a[0]), number(a[1])}};
                // Checked here rather than at parse time, because a Number argument can still be
                // out of range for a coordinate.
                if (!svc::isValidCoordinate(fix.coordinate)) throw Stop("location: not a place on earth");
                svc::LocationManager::deliverLocation(fix);
                robot.advance(0);
            } else if (n == "location-fail") {
                // The stored location is cleared before the error is delivered, so code that reads
                // the current location on failure finds none.
                svc::LocationManager::setCurrentLocation(std::nullopt);
                svc::LocationManager::deliverError(svc::locationUnknownError());
                robot.advance(0);
            } else if (n == "geocode") {
                base::Value lines = base::Value::array();
                // The third argument onward, up to four, become the address lines; a geocode with
                // only coordinates scripts an empty list.
                for (std::size_t i = 2; i < a.size(); ++i) lines.push_back(a[i]);
                svc::Geocoder::script({number(a[0]), number(a[1])}, base::Value{{"FormattedAddressLines", lines}});
            } else if (n == "geocode-fail") {
                svc::Geocoder::scriptFailure({number(a[0]), number(a[1])},
                                             svc::Error{svc::kLocationErrorDomain, svc::LocationErrorGeocodeFoundNoResult,
                                                        "No address was found."});
            } else if (n == "wait-text") {
                // The time-out is real seconds, 5 by default here, not Robot::kWaitBackstop.
                robot.waitFor([&] { return robot.hasText(a[0]); }, "text " + quoteText(a[0]), number(arg(1, "5")));
            } else if (n == "wait-request") {
                // Without a requestCount hook no server is attached, so the script cannot
                // continue.
                if (!options.requestCount) throw Stop("wait-request: no server to ask");
                std::string opt = a[0];
                auto count = static_cast<std::size_t>(integer(arg(2, "1")));
                robot.waitForRequests([&] { return options.requestCount(opt); }, count,
                                      "request(s) of command " + quoteText(opt), number(arg(1, "5")));
            } else if (n == "dump") {
                std::string text = robot.dump();
                if (a.empty()) {
                    if (options.out) *options.out << text << std::flush;
                } else {
                    // The stream is closed before it is checked, so a failure while flushing the
                    // data also stops the script.
                    std::ofstream f(path(a[0]), std::ios::binary | std::ios::trunc);
                    f << text;
                    f.close();
                    if (!f) throw Stop("dump: could not write " + path(a[0]).string());
                }
            } else if (n == "say") {
                // Flushed at once: the person watching a long run sees where it is as it goes.
                if (options.out) *options.out << a[0] << '\n' << std::flush;
            } else if (n == "screenshot") {
                std::string why;
                if (!robot.screenshot(path(a[0]).string(), &why)) throw Stop("screenshot: " + why);
            } else if (n == "expect-text") {
                if (!robot.hasText(a[0])) record(c.line, "expected text " + quoteText(a[0]) + " is not on screen");
            } else if (n == "expect-no-text") {
                if (robot.hasText(a[0])) record(c.line, "text " + quoteText(a[0]) + " is on screen but should not be");
            } else if (n == "expect-request") {
                if (!options.lastRequest) throw Stop("expect-request: no server to ask");
                const base::Value request = options.lastRequest(a[0]);
                // The expected value is parsed as JSON when possible, otherwise kept as a plain
                // string. So 42 compares as a number, true as a boolean, and abc as the string
                // "abc".
                base::Value expected = base::Value::parse(a[2], nullptr, false);
                if (expected.is_discarded()) expected = a[2];
                std::optional<base::Value> found;
                try {
                    // a[1] is a JSON pointer such as /items/0/name. One that does not start with
                    // '/' throws and is reported as a Stop.
                    const base::Value::json_pointer pointer(a[1]);
                    if (request.contains(pointer)) found = request.at(pointer);
                } catch (const base::Value::exception&) {
                    throw Stop("expect-request: " + quoteText(a[1]) + " is no JSON pointer");
                }
                // A null request means the server got none of that command. That case is checked
                // first, so it is not reported as a missing field.
                if (request.is_null())
                    record(c.line, "the server got no request of command " + quoteText(a[0]));
                else if (!found)
                    record(c.line, "the last request of " + quoteText(a[0]) + " holds nothing at " + a[1]);
                else if (*found != expected)
                    record(c.line, "the last request of " + quoteText(a[0]) + " holds " + found->dump() + " at " +
                                       a[1] + ", expected " + expected.dump());
            }
        } catch (const std::exception& e) {
            // Any exception, whether RobotError, Stop or from a service, becomes this line's
            // failure and ends the run; later commands are not attempted.
            record(c.line, e.what());
            break;
        }
    }
    return result;
}

// A parse error returns a result with one failure, already carrying its line number, and no
// command is run.
ScriptResult runScriptText(Robot& robot, const std::string& text, const ScriptOptions& options) {
    try {
        return runScript(robot, parseScript(text), options);
    } catch (const ScriptError& e) {
        ScriptResult r;
        r.ok = false;
        r.failures.push_back(e.what());
        return r;
    }
}

}  // namespace automation
