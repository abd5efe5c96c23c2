#pragma once

// Date-time serials: a double counting days since 1899-12-30 00:00 local wall time.
// The whole part is the date, the fraction the time of day (one minute is 1/1440).

#include <cstdint>

namespace qel {

using TDateTime = double;

constexpr double kMinutesPerDay = 1440.0;
constexpr double kOneMinute = 1.0 / 1440.0;
constexpr double kOneHour = 1.0 / 24.0;
constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

// Serials of 0001-01-01 and of the last minute of 9999-12-31: the calendar the program works in.
constexpr TDateTime kMinSerial = -693593.0;
constexpr TDateTime kMaxSerial = 2958465.0 + 1439.0 / 1440.0;
// How far calendar arithmetic reaches (about 2.7 million years either way); values beyond it are
// clamped before any conversion to integers.
constexpr TDateTime kSerialLimit = 1.0e9;

struct DateParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    friend bool operator==(const DateParts&, const DateParts&) = default;
};

struct TimeParts {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    friend bool operator==(const TimeParts&, const TimeParts&) = default;
};

// Any double (NaN, infinities, far-away values from a damaged file) clamped into the range calendar
// arithmetic handles, so that it is always defined. NaN counts as 0.
TDateTime clampSerial(TDateTime value);

bool isLeapYear(std::int64_t year);
int daysInMonth(std::int64_t year, int month);

// Proleptic Gregorian day number of a date (serial of its midnight). Day and month are taken as
// given; callers keep them in range.
std::int64_t daysFromCivil(std::int64_t year, int month, int day);
TDateTime encodeDate(int year, int month, int day);
TDateTime encodeTime(int hour, int minute, int second = 0, int millisecond = 0);
TDateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second = 0);

DateParts decodeDate(TDateTime value);
// Time of day rounded to the millisecond (so 0.999999999 of a minute is the next minute).
TimeParts decodeTime(TDateTime value);

TDateTime dateOf(TDateTime value);
TDateTime timeOf(TDateTime value);

// ISO 8601 weekday: Monday 1 .. Sunday 7.
int isoWeekday(TDateTime value);
// ISO 8601 week of the year, 1..53 (week 1 holds the year's first Thursday).
int isoWeekOfYear(TDateTime value);
// Number of ISO weeks of a year (52 or 53).
int isoWeeksInYear(int year);

// The fixed English names: months 1..12, ISO weekdays 1 (Monday) .. 7 (Sunday).
extern const char* const kMonthNames[12];
extern const char* const kWeekdayNames[7];

// Instants compared to the minute: -1, 0 or 1. Values less than one whole minute apart are the
// same instant; two instants exactly one minute apart are not.
int CompareMinutes(TDateTime a, TDateTime b);

} // namespace qel
