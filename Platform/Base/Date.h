#pragma once
// Dates and times in the local time zone (TZ is respected): the current time, calendar components,
// and formatting / parsing with the platform's patterns.
//
// Pattern letters (a run of one letter is one field; anything else is literal text, and text in
// single quotes is literal, "''" being one quote):
//   yyyy 4-digit year, yy 2-digit year, y the year as is;  MM / M month, MMM Jan, MMMM January;
//   dd / d day;
//   HH / H hour 0-23;  hh / h hour 1-12;  mm / m minute;  ss / s second;  SSS milliseconds;
//   a  AM / PM (parsing also takes 上午 / 下午; with HH the marker is ignored);  E, EE, EEE  Mon..Sun;  EEEE  Monday..Sunday.
// Parsing is strict: every literal must match, every field must be in range (no 30 February),
// and nothing may be left over; numeric fields take one digit or more (up to the field's width
// when the next field follows without a separator). A date without a year is in 1970, without a
// month or day on the 1st, without a time at midnight.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace base {

using TimePoint = std::chrono::system_clock::time_point;

class Clock {
public:
    // The current time, or the time set for a test.
    static TimePoint now();
    static void setNowForTesting(TimePoint tp);
    static void resetNow();
};

struct DateComponents {
    int year = 1970;
    int month = 1;   // 1-12
    int day = 1;     // 1-31
    int hour = 0;    // 0-23
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int weekday = 0;  // 1 = Sunday ... 7 = Saturday (read only: ignored by dateFromComponents)
};

// Components of `tp` in the local time zone.
DateComponents dateComponents(TimePoint tp);
// The local time of `c`; nothing when a field is out of range.
std::optional<TimePoint> dateFromComponents(const DateComponents& c);
bool isLeapYear(int year);
// Days in `month` (1-12) of `year`; 0 for a month out of range.
int daysInMonth(int year, int month);

std::string formatDate(TimePoint tp, std::string_view pattern);
std::optional<TimePoint> parseDate(std::string_view text, std::string_view pattern);

// Seconds since 1970-01-01T00:00:00Z as a double, and back.
double secondsSince1970(TimePoint tp);
TimePoint timePointFromSeconds(double seconds);

}  // namespace base
