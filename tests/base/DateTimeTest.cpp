#include "base/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qel {
namespace {

TEST(DateTime, SerialEpochAndKnownDays) {
    EXPECT_EQ(encodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(encodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(encodeDate(2000, 1, 1), 36526.0);
    EXPECT_EQ(encodeDate(1899, 12, 29), -1.0);
    EXPECT_EQ(decodeDate(36526.75), (DateParts{2000, 1, 1}));
    // Negative serials count back from the epoch; the fraction is still the time of day.
    EXPECT_EQ(decodeDate(-1.25), (DateParts{1899, 12, 28}));
}

TEST(DateTime, RoundTripsEveryDayOfFourCenturies) {
    for (std::int64_t d = encodeDate(1800, 1, 1); d <= encodeDate(2200, 12, 31); ++d) {
        const DateParts p = decodeDate(static_cast<double>(d));
        ASSERT_EQ(daysFromCivil(p.year, p.month, p.day), d);
    }
}

TEST(DateTime, MonthLengthsAndLeapYears) {
    struct Case {
        int year, month, days;
    } cases[] = {{2023, 2, 28}, {2024, 2, 29}, {1900, 2, 28}, {2000, 2, 29}, {2024, 4, 30}, {2024, 12, 31}};
    for (const auto& c : cases)
        EXPECT_EQ(daysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
    EXPECT_EQ(daysInMonth(2024, 13), 0);
}

TEST(DateTime, TimePartsRoundToTheMillisecond) {
    EXPECT_EQ(decodeTime(encodeTime(9, 30)), (TimeParts{9, 30, 0, 0}));
    // A value a hair below a whole minute is that minute, not 59.999 seconds.
    EXPECT_EQ(decodeTime(encodeTime(9, 30) - 1e-12), (TimeParts{9, 30, 0, 0}));
    EXPECT_EQ(decodeTime(-0.25), (TimeParts{18, 0, 0, 0}));
}

TEST(DateTime, IsoWeekdayAndWeek) {
    struct Case {
        int y, m, d, weekday, week;
    } cases[] = {
        {2005, 11, 25, 5, 47}, // a Friday
        {2008, 3, 1, 6, 9},    // March 2008 begins on a Saturday
        {2020, 12, 31, 4, 53}, // 2020 has 53 ISO weeks
        {2021, 1, 3, 7, 53},   // ... and its week 53 ends in January 2021
        {2021, 1, 4, 1, 1},
        {2024, 12, 30, 1, 1}, // week 1 of 2025 starts in December 2024
        {1899, 12, 30, 6, 52},
    };
    for (const auto& c : cases) {
        const double v = encodeDate(c.y, c.m, c.d);
        EXPECT_EQ(isoWeekday(v), c.weekday) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(isoWeekOfYear(v), c.week) << c.y << "-" << c.m << "-" << c.d;
    }
    EXPECT_EQ(isoWeeksInYear(2020), 53);
    EXPECT_EQ(isoWeeksInYear(2026), 53);
    EXPECT_EQ(isoWeeksInYear(2024), 52);
}

TEST(DateTime, CompareMinutes) {
    const double base = encodeDate(2026, 1, 1) + encodeTime(9, 0);
    struct Case {
        double delta;
        int expected;
    } cases[] = {
        {0.0, 0},
        {30.0 / 86400.0, 0},        // thirty seconds apart: the same minute
        {-30.0 / 86400.0, 0},
        {1.0 / 1440.0, 1},          // exactly one minute apart: not the same minute
        {-1.0 / 1440.0, -1},
        {59.9 / 86400.0, 0},
        {2.0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareMinutes(base + c.delta, base), c.expected) << c.delta;
}

TEST(DateTime, HostileSerialsAreClampedNotUndefined) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(decodeDate(nan), (DateParts{1899, 12, 30}));
    EXPECT_EQ(decodeDate(inf), decodeDate(kSerialLimit));
    EXPECT_EQ(decodeDate(-inf), decodeDate(-kSerialLimit));
    EXPECT_EQ(decodeDate(1e300), decodeDate(kSerialLimit));
    EXPECT_GT(decodeDate(kSerialLimit).year, 2'000'000);
    EXPECT_GE(isoWeekOfYear(-1e300), 1);
    EXPECT_EQ(dateOf(1e18), kSerialLimit);
    // Calendar rules still hold far beyond the years the program shows.
    EXPECT_EQ(daysInMonth(decodeDate(encodeDate(12000, 2, 29)).year, 2), 29);
}

} // namespace
} // namespace qel
