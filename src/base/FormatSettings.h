#pragma once

// The user's formatting choices (short date, long time, decimal separator) and the date texts made
// with them. The GUI fills the installed settings from the system locale; the defaults are fixed
// so that tests and the command-line companion give the same texts everywhere.
//
// Format patterns use these letters: yyyy yy (year), mmmm mmm mm m (month, or minute right after an
// hour), dddd ddd dd d (day), hh h (hour), nn n (minute), ss s (second), zzz (milliseconds),
// "am/pm" and "ampm" (12-hour clock with AM/PM), '/' (date separator), ':' (time separator), and
// text in single or double quotes copied as it stands. Any other character is copied.

#include "base/DateTime.h"

#include <string>
#include <string_view>

namespace qel {

struct TFormatSettings {
    std::string ShortDateFormat = "dd/mm/yyyy";
    std::string LongTimeFormat = "hh:nn:ss";
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char DecimalSeparator = '.';
};

const TFormatSettings& formatSettings();
// Replaces the installed settings; returns the previous ones.
TFormatSettings setFormatSettings(const TFormatSettings& settings);

std::string formatDateTime(std::string_view pattern, TDateTime value,
                           const TFormatSettings& settings = formatSettings());

// Short date.
std::string dateToText(TDateTime value, const TFormatSettings& settings = formatSettings());
// Long time.
std::string timeToText(TDateTime value, const TFormatSettings& settings = formatSettings());
// Short date, a blank and the long time; the time is left out when the value is exactly midnight.
std::string dateTimeToText(TDateTime value, const TFormatSettings& settings = formatSettings());

// How a time span is written: "Default" (1d 2h 5m), "In Hours" (26h 5m), "In Days" (1d 2h).
enum class EDurationMode : int { Default = 0, InHours = 1, InDays = 2 };

std::string durationText(double spanInDays, EDurationMode mode);

} // namespace qel
