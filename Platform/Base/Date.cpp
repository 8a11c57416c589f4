/*
 * Converts between time points, local calendar fields and text written in a small pattern
 * language. Clock::now returns the system time, or a fixed time set for tests. formatDate and
 * parseDate both pass the pattern through tokenize, which yields runs of one pattern letter and
 * merged literal text. Formatting reads fields from dateComponents. Parsing fills a DateComponents
 * and hands it to dateFromComponents, which checks ranges and converts through the local time
 * zone.
 */
#include "Platform/Base/Date.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

#include "Platform/Base/Text.h"

namespace base {
namespace {

// Guards gFixedNow, which replaces the system clock for as long as it is set.
std::mutex gClockMutex;
std::optional<TimePoint> gFixedNow;

constexpr const char* kShortWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kLongWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

struct Token {
    // letter is the pattern letter and count says how often it repeats; literal tokens keep letter
    // 0 and carry their text.
    char letter = 0;  // 0: literal
    int count = 0;
    std::string text;  // literal text
};

bool isPatternLetter(char c) {
    switch (c) {
        case 'y':
        case 'M':
        case 'd':
        case 'H':
        case 'h':
        case 'm':
        case 's':
        case 'S':
        case 'a':
        case 'E': return true;
        default: return false;
    }
}

std::vector<Token> tokenize(std::string_view p) {
    std::vector<Token> tokens;
    // Appends to the previous token when that token is literal, so adjacent literal characters
    // become one token; "yyyy-MM" yields y×4, "-", M×2.
    auto literal = [&](std::string_view s) {
        if (tokens.empty() || tokens.back().letter != 0) tokens.push_back(Token{});
        tokens.back().text.append(s);
    };
    for (std::size_t i = 0; i < p.size();) {
        char c = p[i];
        if (c == '\'') {
            // Two quotes stand for one quote character. Inside a quoted run, text is taken as
            // written and doubled quotes again give one quote, so 'o''clock' gives o'clock.
            if (i + 1 < p.size() && p[i + 1] == '\'') {
                literal("'");
                i += 2;
                continue;
            }
            std::size_t j = i + 1;
            std::string text;
            while (j < p.size()) {
                if (p[j] == '\'') {
                    if (j + 1 < p.size() && p[j + 1] == '\'') {
                        text.push_back('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                text.push_back(p[j++]);
            }
            literal(text);
            // An unterminated quote takes the rest of the pattern; j then equals the size, and the
            // loop ends.
            i = j + 1;
            continue;
        }
        if (isPatternLetter(c)) {
            std::size_t j = i;
            while (j < p.size() && p[j] == c) ++j;
            tokens.push_back(Token{c, static_cast<int>(j - i), {}});
            i = j;
            continue;
        }
        literal(p.substr(i, 1));
        ++i;
    }
    return tokens;
}

bool isNumericField(const Token& t) {
    // Text fields (am/pm, weekday, and months written with three or more M's) are not numeric.
    // parseDate uses this to decide whether a numeric field must stop at a fixed width.
    return t.letter != 0 && t.letter != 'a' && t.letter != 'E' && !(t.letter == 'M' && t.count >= 3);
}

std::string pad(long long v, int width) {
    char buf[32];
    // Pads with zeros to at least `width` digits; wider values are not cut, and a width of 1 means
    // no padding.
    std::snprintf(buf, sizeof buf, "%0*lld", width, v);
    return buf;
}

// Splits a time point into whole seconds (floor) and milliseconds.
void split(TimePoint tp, std::time_t& secs, int& ms) {
    auto total = std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count();
    long long s = total / 1000;
    long long rem = total % 1000;
    // Integer division truncates toward zero, so negative times are floored here: -1500 ms gives
    // -1 s and -500, which is adjusted to -2 s and 500 ms.
    if (rem < 0) {
        rem += 1000;
        --s;
    }
    secs = static_cast<std::time_t>(s);
    ms = static_cast<int>(rem);
}

// Matches one of `names` (longest first, ASCII case ignored) at `text[pos]`; returns its index.
int matchName(std::string_view text, std::size_t& pos, const char* const* names, int count) {
    int best = -1;
    std::size_t bestLen = 0;
    for (int i = 0; i < count; ++i) {
        std::string_view n(names[i]);
        // Keeps the longest name that matches, ignoring ASCII case, and moves pos only when a name
        // matched.
        if (n.size() > bestLen && hasPrefixIgnoringCase(text.substr(pos), n)) {
            best = i;
            bestLen = n.size();
        }
    }
    if (best >= 0) pos += bestLen;
    return best;
}

}  // namespace

TimePoint Clock::now() {
    std::lock_guard<std::mutex> lock(gClockMutex);
    if (gFixedNow) return *gFixedNow;
    return std::chrono::system_clock::now();
}

void Clock::setNowForTesting(TimePoint tp) {
    std::lock_guard<std::mutex> lock(gClockMutex);
    gFixedNow = tp;
}

void Clock::resetNow() {
    std::lock_guard<std::mutex> lock(gClockMutex);
    gFixedNow.reset();
}

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

DateComponents dateComponents(TimePoint tp) {
    std::time_t secs;
    int ms;
    split(tp, secs, ms);
    // tzset runs before localtime_r so that a changed TZ is honoured, because localtime_r itself
    // need not reread it.
    std::tm tm{};
    ::tzset();
    ::localtime_r(&secs, &tm);
    DateComponents c;
    c.year = tm.tm_year + 1900;
    c.month = tm.tm_mon + 1;
    c.day = tm.tm_mday;
    c.hour = tm.tm_hour;
    c.minute = tm.tm_min;
    c.second = tm.tm_sec;
    c.millisecond = ms;
    // tm_wday counts Sunday as 0, so weekday runs from 1 (Sunday) to 7 (Saturday); formatDate
    // subtracts one to index the name tables.
    c.weekday = tm.tm_wday + 1;
    return c;
}

std::optional<TimePoint> dateFromComponents(const DateComponents& c) {
    // Second 60 is allowed for a leap second, and mktime moves it into the next minute.
    if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > daysInMonth(c.year, c.month) || c.hour < 0 || c.hour > 23 ||
        c.minute < 0 || c.minute > 59 || c.second < 0 || c.second > 60 || c.millisecond < 0 || c.millisecond > 999)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    // -1 lets mktime decide whether daylight saving time applies at that local time.
    tm.tm_isdst = -1;
    ::tzset();
    std::time_t t = ::mktime(&tm);
    // -1 is also a real second, the one before the epoch, so it counts as failure only when the
    // date mktime settled on is not the last day of 1969.
    if (t == static_cast<std::time_t>(-1) && !(tm.tm_year == 69 && tm.tm_mon == 11 && tm.tm_mday == 31)) return std::nullopt;
    // A time point holds a few centuries around 1970; a date beyond them is no date it can hold.
    constexpr auto kReach = std::chrono::duration_cast<std::chrono::seconds>(TimePoint::duration::max()).count() - 1;
    if (t > kReach || t < -kReach) return std::nullopt;
    return TimePoint(std::chrono::seconds(t)) + std::chrono::milliseconds(c.millisecond);
}

std::string formatDate(TimePoint tp, std::string_view pattern) {
    DateComponents c = dateComponents(tp);
    std::string out;
    for (const Token& t : tokenize(pattern)) {
        switch (t.letter) {
            case 0: out += t.text; break;
            case 'y':
                // Two y's print the last two digits, kept non-negative for years before 0, so -5
                // prints 95. Any other count pads the full year to that many digits.
                if (t.count == 2)
                    out += pad(((c.year % 100) + 100) % 100, 2);
                else
                    out += pad(c.year, t.count);
                break;
            case 'M':
                if (t.count >= 4)
                    out += kLongMonths[c.month - 1];
                else if (t.count == 3)
                    out += kShortMonths[c.month - 1];
                else
                    out += pad(c.month, t.count);
                break;
            case 'd': out += pad(c.day, t.count); break;
            case 'H': out += pad(c.hour, t.count); break;
            // Hour 0 prints as 12, and hour 13 prints as 1.
            case 'h': out += pad(c.hour % 12 == 0 ? 12 : c.hour % 12, t.count); break;
            case 'm': out += pad(c.minute, t.count); break;
            case 's': out += pad(c.second, t.count); break;
            // With 7 ms, "SS" takes "007" and cuts it to "00", while "SSSSS" extends it to
            // "00700".
            case 'S': {
                // the leading `count` digits of the fraction of the second
                std::string frac = pad(c.millisecond, 3);
                while (static_cast<int>(frac.size()) < t.count) frac.push_back('0');
                out += frac.substr(0, static_cast<std::size_t>(t.count));
                break;
            }
            case 'a': out += c.hour < 12 ? "AM" : "PM"; break;
            case 'E': out += t.count >= 4 ? kLongWeekdays[c.weekday - 1] : kShortWeekdays[c.weekday - 1]; break;
        }
    }
    return out;
}

std::optional<TimePoint> parseDate(std::string_view text, std::string_view pattern) {
    const std::vector<Token> tokens = tokenize(pattern);
    DateComponents c;
    std::optional<int> hour12;
    std::optional<bool> pm;
    std::size_t pos = 0;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        if (t.letter == 0) {
            // Literal text must match exactly, case included.
            if (text.substr(pos, t.text.size()) != t.text) return std::nullopt;
            pos += t.text.size();
            continue;
        }
        if (t.letter == 'a') {
            std::string_view rest = text.substr(pos);
            // The second alternative in each branch compares six bytes, so pos moves by 6 for it
            // and by 2 for the ASCII form.
            if (hasPrefixIgnoringCase(rest, "AM") || rest.substr(0, 6) == "上午") {
                pm = false;
                pos += hasPrefixIgnoringCase(rest, "AM") ? 2 : 6;
            } else if (hasPrefixIgnoringCase(rest, "PM") || rest.substr(0, 6) == "下午") {
                pm = true;
                pos += hasPrefixIgnoringCase(rest, "PM") ? 2 : 6;
            } else {
                return std::nullopt;
            }
            continue;
        }
        if (t.letter == 'E') {
            // Long names are tried before short ones whatever the count of E's. The weekday that
            // was read is not compared with the resulting date.
            if (matchName(text, pos, kLongWeekdays, 7) < 0 && matchName(text, pos, kShortWeekdays, 7) < 0) return std::nullopt;
            continue;
        }
        if (t.letter == 'M' && t.count >= 3) {
            int m = matchName(text, pos, kLongMonths, 12);
            if (m < 0) m = matchName(text, pos, kShortMonths, 12);
            if (m < 0) return std::nullopt;
            c.month = m + 1;
            continue;
        }
        // numeric field
        const bool adjacent = k + 1 < tokens.size() && isNumericField(tokens[k + 1]);
        // A field followed directly by another numeric field stops at its width, at least 4 digits
        // for years and 2 for the others, so "HHmm" reads "0930" as 09 and 30. Any other numeric
        // field reads up to 9 digits.
        const std::size_t maxDigits = adjacent ? static_cast<std::size_t>(std::max(t.count, t.letter == 'y' ? 4 : 2)) : 9;
        std::size_t start = pos;
        long long v = 0;
        while (pos < text.size() && pos - start < maxDigits && text[pos] >= '0' && text[pos] <= '9')
            v = v * 10 + (text[pos++] - '0');
        const std::size_t digits = pos - start;
        if (digits == 0) return std::nullopt;
        switch (t.letter) {
            case 'y':
                if (t.count == 2 && digits == 2) {
                    // two-digit years fall in the 100 years from 80 years ago
                    int nowYear = dateComponents(Clock::now()).year;
                    // For current year Y, the window runs from Y-80 to Y+19. If Y were 2050, "75"
                    // would give 1975 and "60" would give 2060.
                    int low = nowYear - 80;
                    int year = (low / 100) * 100 + static_cast<int>(v);
                    if (year < low) year += 100;
                    c.year = year;
                } else {
                    c.year = static_cast<int>(v);
                }
                break;
            // Month and day are range-checked later, in dateFromComponents.
            case 'M': c.month = static_cast<int>(v); break;
            case 'd': c.day = static_cast<int>(v); break;
            case 'H':
                if (v > 23) return std::nullopt;
                c.hour = static_cast<int>(v);
                break;
            case 'h':
                if (v < 1 || v > 12) return std::nullopt;
                hour12 = static_cast<int>(v);
                break;
            case 'm':
                if (v > 59) return std::nullopt;
                c.minute = static_cast<int>(v);
                break;
            case 's':
                if (v > 59) return std::nullopt;
                c.second = static_cast<int>(v);
                break;
            case 'S': {
                // The digits are a fraction of a second whatever their count: "5" gives 500 ms,
                // and "9996" rounds to 1000, which is clamped to 999.
                double frac = static_cast<double>(v) / std::pow(10.0, static_cast<double>(digits));
                c.millisecond = std::min(999, static_cast<int>(std::lround(frac * 1000.0)));
                break;
            }
        }
        // This runs after the field was stored, and any value above 100,000,000 makes the whole
        // parse fail.
        if (v > 100000000) return std::nullopt;
    }
    // Text left over after the last token makes the parse fail.
    if (pos != text.size()) return std::nullopt;
    if (hour12) {
        // 12 AM becomes hour 0 and 12 PM stays hour 12. Without an a field the hour is taken as
        // AM, and an h field overrides any H field.
        c.hour = *hour12 % 12 + (pm.value_or(false) ? 12 : 0);
    }
    return dateFromComponents(c);
}

// Gives fractional seconds, which are negative before the epoch.
double secondsSince1970(TimePoint tp) { return std::chrono::duration<double>(tp.time_since_epoch()).count(); }

TimePoint timePointFromSeconds(double seconds) {
    // duration_cast truncates toward zero to the TimePoint's tick.
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(seconds)));
}

}  // namespace base
