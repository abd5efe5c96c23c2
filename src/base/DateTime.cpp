/*
 * Converts between date-time serials and calendar dates. civilToDays and daysToCivil count days
 * from 1970-01-01, and kSerialEpochOffset shifts that count to serial days from 1899-12-30. Every
 * function that reads a serial first clamps it through clampSerial (directly or through
 * serialDay), so NaN, infinities and far-away values still give defined integers. The ISO week
 * functions build on isoWeekday.
 */
#include "base/DateTime.h"

#include <cmath>

namespace qel {

namespace {

// Day numbers relative to 1970-01-01 (Howard Hinnant's civil calendar algorithms).
std::int64_t civilToDays(std::int64_t y, int m, int d) {
    // January and February are counted as months of the previous year, so each year runs from
    // March and a leap day falls at its very end.
    y -= m <= 2 ? 1 : 0;
    // Subtracting 399 makes the division round toward minus infinity, so negative years land in
    // the right 400-year era.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (m + 9) % 12;
    // mp is the month counted from March (0..11), and (153 * mp + 2) / 5 gives the days of the
    // March-based months before it.
    const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The constant makes 1970-01-01 come out as day 0.
    return era * 146097 + doe - 719468;
}

DateParts daysToCivil(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The year of the era is recovered by removing the extra days of the 4-, 100- and 400-year
    // leap cycles before dividing by 365.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return {static_cast<int>(y), m, d};
}

// 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t kSerialEpochOffset = -25569;

std::int64_t serialDay(TDateTime value) {
    // floor rather than truncation: serial -0.25 is day -1, that is 1899-12-29 at 18:00.
    return static_cast<std::int64_t>(std::floor(clampSerial(value)));
}

} // namespace

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kWeekdayNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

TDateTime clampSerial(TDateTime value) {
    // NaN is tested first because every comparison with NaN is false, so the range checks below
    // would let it through.
    if (std::isnan(value))
        return 0.0;
    if (value < -kSerialLimit)
        return -kSerialLimit;
    if (value > kSerialLimit)
        return kSerialLimit;
    return value;
}

bool isLeapYear(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(std::int64_t year, int month) {
    static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An out-of-range month gives 0 days rather than an index outside kLengths.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : kLengths[month - 1];
}

std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    return civilToDays(year, month, day) - kSerialEpochOffset;
}

TDateTime encodeDate(int year, int month, int day) {
    return static_cast<TDateTime>(daysFromCivil(year, month, day));
}

TDateTime encodeTime(int hour, int minute, int second, int millisecond) {
    // The sum is built in 64 bits, and unnormalized parts simply add up. For example, minute 90 is
    // 1:30.
    const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    return static_cast<double>(ms) / static_cast<double>(kMillisecondsPerDay);
}

TDateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second) {
    return encodeDate(year, month, day) + encodeTime(hour, minute, second);
}

DateParts decodeDate(TDateTime value) {
    return daysToCivil(serialDay(value) + kSerialEpochOffset);
}

TimeParts decodeTime(TDateTime value) {
    const TDateTime v = clampSerial(value);
    const double fraction = v - std::floor(v);
    std::int64_t ms = std::llround(fraction * static_cast<double>(kMillisecondsPerDay));
    // A fraction just below 1 can round to a full day of milliseconds, which would read as hour
    // 24. The cap keeps the result at 23:59:59.999 of the same day.
    if (ms >= kMillisecondsPerDay)
        ms = kMillisecondsPerDay - 1;
    TimeParts t;
    t.hour = static_cast<int>(ms / 3'600'000);
    t.minute = static_cast<int>(ms / 60'000 % 60);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.millisecond = static_cast<int>(ms % 1000);
    return t;
}

TDateTime dateOf(TDateTime value) {
    return std::floor(clampSerial(value));
}

TDateTime timeOf(TDateTime value) {
    const TDateTime v = clampSerial(value);
    return v - std::floor(v);
}

int isoWeekday(TDateTime value) {
    // 1899-12-30 was a Saturday (ISO 6).
    const std::int64_t d = serialDay(value);
    // Adding 5 aligns serial 0 (Saturday) with index 5. The second modulo keeps negative days in
    // range: day -1 gives 4, which is Friday.
    const std::int64_t r = ((d + 5) % 7 + 7) % 7; // 0 = Monday
    return static_cast<int>(r) + 1;
}

int isoWeeksInYear(int year) {
    // A year has 53 ISO weeks when it starts on a Thursday, or is a leap year starting on a Wednesday.
    const int jan1 = isoWeekday(encodeDate(year, 1, 1));
    return jan1 == 4 || (jan1 == 3 && isLeapYear(year)) ? 53 : 52;
}

int isoWeekOfYear(TDateTime value) {
    const std::int64_t d = serialDay(value);
    const int weekday = isoWeekday(static_cast<double>(d));
    // The Thursday of the same ISO week decides the week's year.
    const std::int64_t thursday = d + (4 - weekday);
    const DateParts tp = daysToCivil(thursday + kSerialEpochOffset);
    const std::int64_t jan1 = daysFromCivil(tp.year, 1, 1);
    return static_cast<int>((thursday - jan1) / 7 + 1);
}

int CompareMinutes(TDateTime a, TDateTime b) {
    // The small allowance keeps a difference of exactly one minute, which floating-point arithmetic
    // may leave a hair short (45000.375 - 1/1440 is 0.99999999998 minutes before 45000.375), from
    // counting as the same minute.
    constexpr double kRoundingAllowance = 1e-5; // minutes, well below a millisecond
    // trunc of the absolute difference counts only whole minutes apart, in either direction.
    const double minutes = std::trunc(std::fabs(a - b) * kMinutesPerDay + kRoundingAllowance);
    if (minutes == 0.0)
        return 0;
    return a > b ? 1 : -1;
}

} // namespace qel
