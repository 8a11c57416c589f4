/*
 * Checks date formatting, strict parsing, calendar breakdown and the test clock against one
 * instant, 2024-02-29 13:05:09.045 local time. The InZone fixture pins TZ to a zone eight hours
 * ahead of UTC, so local-time expectations hold on any machine. Afterwards it puts back the
 * caller's TZ and the real clock, and tests that fix the clock rely on that TearDown to undo it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Platform/Base/Date.h"

using namespace std::chrono;

namespace {

// Runs each test in a fixed zone: China Standard Time (UTC+8, no daylight saving).
struct InZone : ::testing::Test {
    // These hold the TZ seen at SetUp for TearDown to restore; had tells a variable set to an
    // empty value apart from one not set at all.
    std::string saved;
    bool had = false;
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) {
            had = true;
            saved = tz;
        }
        // POSIX TZ offsets are written with the sign inverted, so CST-8 names UTC+8 with no
        // daylight rule.
        useZone("CST-8");
    }
    void TearDown() override {
        if (had)
            ::setenv("TZ", saved.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        // A test may have fixed now with setNowForTesting; without this reset the fixed time would
        // carry into later tests.
        base::Clock::resetNow();
    }
    // tzset makes the C library read TZ again, so the change applies to the conversions that
    // follow.
    static void useZone(const char* tz) {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // 2024-02-29 13:05:09.045 in UTC+8, a Thursday
    const base::TimePoint leapDay = base::TimePoint(seconds(1709183109)) + milliseconds(45);
};

TEST_F(InZone, FormatsEveryPatternLetter) {
    // A single letter gives an unpadded number (M, d, H, h) and a doubled one pads to two digits.
    // Three or four E or M letters give the short or full English name. Text in quotes is literal,
    // and two quotes give one quote mark.
    const std::pair<const char*, const char*> cases[] = {
        {"yyyy-MM-dd HH:mm:ss", "2024-02-29 13:05:09"},
        {"yyyy年MM月dd日", "2024年02月29日"},
        {"yyyy年M月d日 H时", "2024年2月29日 13时"},
        {"yy/M/d h:mm a", "24/2/29 1:05 PM"},
        {"yyyy-MM-dd hh:mm", "2024-02-29 01:05"},
        {"HH:mm:ss.SSS", "13:05:09.045"},
        {"EEE, EEEE", "Thu, Thursday"},
        {"MMM MMMM", "Feb February"},
        {"'at' HH'h' ''yy", "at 13h '24"},
        {"yyyyMMddHHmmss", "20240229130509"},
        {"", ""},
    };
    for (const auto& [pattern, expected] : cases) EXPECT_EQ(base::formatDate(leapDay, pattern), expected) << pattern;
}

TEST_F(InZone, TheZoneInTzIsRespected) {
    // In UTC the same instant reads eight hours earlier, so 13:05 becomes 05:05. Parsing that text
    // back gives leapDay's second minus its 9 seconds, 1709183100.
    useZone("UTC0");
    EXPECT_EQ(base::formatDate(leapDay, "yyyy-MM-dd HH:mm"), "2024-02-29 05:05");
    auto parsed = base::parseDate("2024-02-29 05:05", "yyyy-MM-dd HH:mm");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, base::TimePoint(seconds(1709183100)));
}

TEST_F(InZone, ParsesStrictlyAndReportsMismatches) {
    struct Case {
        const char* text;
        const char* pattern;
        std::optional<long long> millis;  // since 1970, or nothing when the text does not match
    };
    // Expected values are offsets from this midnight: 13:05:09 is 13×3600000 + 5×60000 + 9000 =
    // 47109000 ms.
    const long long day = 1709136000LL * 1000;  // 2024-02-29 00:00 in UTC+8
    // A two-letter field also takes a single digit. hh takes only 1 to 12, and both 12 am and a
    // bare 12 mean 00:05 (300000 ms). A time with no date falls on 1970-01-01 local, eight hours
    // before the epoch, and .5 after the seconds counts as 500 ms.
    const Case cases[] = {
        {"2024-02-29 13:05:09", "yyyy-MM-dd HH:mm:ss", day + 47109000},
        {"2024-2-29 3:05:09", "yyyy-MM-dd HH:mm:ss", day + 11109000},
        {"2024-02-29", "yyyy-MM-dd", day},
        {"2024年02月29日", "yyyy年MM月dd日", day},
        {"20240229130509", "yyyyMMddHHmmss", day + 47109000},
        {"2024-02-29 01:05 PM", "yyyy-MM-dd hh:mm a", day + 47100000},
        {"2024-02-29 12:05 am", "yyyy-MM-dd hh:mm a", day + 300000},
        {"2024-02-29 12:05", "yyyy-MM-dd hh:mm", day + 300000},
        {"2024-02-29 下午1:05", "yyyy-MM-dd ah:mm", day + 47100000},
        {"13:05:09.5", "HH:mm:ss.SSS", -8LL * 3600000 + 47109500},
        {"Thu 2024-02-29", "EEE yyyy-MM-dd", day},
        {"29 Feb 2024", "d MMM yyyy", day},
        {"2023-02-29", "yyyy-MM-dd", std::nullopt},  // not a leap year
        {"2024-13-01", "yyyy-MM-dd", std::nullopt},
        {"2024-04-31", "yyyy-MM-dd", std::nullopt},
        {"2024-02-29 24:00:00", "yyyy-MM-dd HH:mm:ss", std::nullopt},
        {"2024-02-29 10:60", "yyyy-MM-dd HH:mm", std::nullopt},
        {"2024-02-29 13:05", "yyyy-MM-dd hh:mm", std::nullopt},
        {"2024-02-29x", "yyyy-MM-dd", std::nullopt},
        {"2024/02/29", "yyyy-MM-dd", std::nullopt},
        {"2024-02-", "yyyy-MM-dd", std::nullopt},
        {"", "yyyy-MM-dd", std::nullopt},
        {"abcd-02-29", "yyyy-MM-dd", std::nullopt},
        {"2024-02-29 1:05 XM", "yyyy-MM-dd h:mm a", std::nullopt},
        // beyond the centuries a time point holds
        {"99999999-06-15", "yyyy-MM-dd", std::nullopt},
        {"2300-01-01", "yyyy-MM-dd", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
        auto tp = base::parseDate(c.text, c.pattern);
        ASSERT_EQ(tp.has_value(), c.millis.has_value());
        if (tp) {
            EXPECT_EQ(duration_cast<milliseconds>(tp->time_since_epoch()).count(), *c.millis);
        }
    }
}

// With now fixed in 2024, two-digit years land in 1944 to 2043: 43 becomes 2043, but 44, which
// would be 2044, becomes 1944.
TEST_F(InZone, TwoDigitYearsFallWithinTheCenturyAroundNow) {
    base::Clock::setNowForTesting(leapDay);
    EXPECT_EQ(base::dateComponents(*base::parseDate("01-05-99", "dd-MM-yy")).year, 1999);
    EXPECT_EQ(base::dateComponents(*base::parseDate("01-05-30", "dd-MM-yy")).year, 2030);
    EXPECT_EQ(base::dateComponents(*base::parseDate("01-05-43", "dd-MM-yy")).year, 2043);
    EXPECT_EQ(base::dateComponents(*base::parseDate("01-05-44", "dd-MM-yy")).year, 1944);
}

TEST_F(InZone, CalendarComponentsAndMonthLengths) {
    auto c = base::dateComponents(leapDay);
    EXPECT_EQ(c.year, 2024);
    EXPECT_EQ(c.month, 2);
    EXPECT_EQ(c.day, 29);
    EXPECT_EQ(c.hour, 13);
    EXPECT_EQ(c.minute, 5);
    EXPECT_EQ(c.second, 9);
    EXPECT_EQ(c.millisecond, 45);
    // Weekdays count from Sunday as 1.
    EXPECT_EQ(c.weekday, 5);  // Thursday
    EXPECT_EQ(base::dateFromComponents(c), leapDay);

    // before 1970 the milliseconds still count forward within the second
    auto old = base::dateComponents(base::TimePoint(milliseconds(-1)));
    EXPECT_EQ(old.year, 1970);
    EXPECT_EQ(old.hour, 7);
    EXPECT_EQ(old.second, 59);
    EXPECT_EQ(old.millisecond, 999);

    // 1900 is a century not divisible by 400 and so has no leap day, while 2000 has one; months
    // outside 1 to 12 give 0 days.
    const std::tuple<int, int, int> months[] = {{2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29},
                                                {2023, 4, 30}, {2023, 12, 31}, {2023, 13, 0}, {2023, 0, 0}};
    for (const auto& [y, m, days] : months) EXPECT_EQ(base::daysInMonth(y, m), days) << y << "-" << m;
    // Components that name a day which does not exist give no time point.
    EXPECT_FALSE(base::dateFromComponents({2023, 2, 29}));
}

TEST_F(InZone, NowCanBeFixedForATest) {
    base::Clock::setNowForTesting(leapDay);
    EXPECT_EQ(base::Clock::now(), leapDay);
    EXPECT_EQ(base::formatDate(base::Clock::now(), "yyyyMMddHHmmss"), "20240229130509");
    base::Clock::resetNow();
    EXPECT_GT(base::Clock::now(), leapDay);
}

}  // namespace
