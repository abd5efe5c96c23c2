/*
 * Keeps one process-wide settings record and turns TDateTime values and day spans into text.
 * formatDateTime walks a pattern once, copying quoted text and separators and replacing each run
 * of a format letter with a date or time part. dateToText, timeToText and dateTimeToText only pick
 * the pattern from the settings passed, which default to the installed ones. durationText stands
 * apart: it rounds a span of days to whole milliseconds and splits it into days, hours and
 * minutes.
 */
#include "base/FormatSettings.h"

#include <cmath>
#include <cstdint>

namespace qel {

namespace {

// A function-local static is built on first use, so callers running in other static initializers
// still find the defaults.
TFormatSettings& installedSettings() {
    static TFormatSettings settings;
    return settings;
}


// The number with leading zeros up to the width.
std::string padded(int v, std::size_t width) {
    // Pads only and never cuts: padded(7, 3) is "007", while padded(2024, 2) stays "2024".
    const std::string digits = std::to_string(v);
    if (digits.size() >= width)
        return digits;
    std::string text(width - digits.size(), '0');
    text.append(digits);
    return text;
}

std::string twoDigits(int v) {
    return padded(v, 2);
}

// Only the text is lowered, so the prefix must be given in lower case; a prefix that runs past the
// end is no match.
bool startsWithNoCase(std::string_view text, std::size_t pos, std::string_view prefix) {
    if (pos + prefix.size() > text.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[pos + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// OR with 0x20 lowers ASCII letters, so a run counts the same letter in either case: "YYyy" read
// from its start is 4. Callers pass a pos inside the text.
std::size_t runLength(std::string_view text, std::size_t pos) {
    const char c = static_cast<char>(text[pos] | 0x20);
    std::size_t n = 0;
    while (pos + n < text.size() && static_cast<char>(text[pos + n] | 0x20) == c)
        ++n;
    return n;
}

} // namespace

const TFormatSettings& formatSettings() {
    return installedSettings();
}

TFormatSettings setFormatSettings(const TFormatSettings& settings) {
    // Copied before the assignment, so the caller can pass the result back later to restore the
    // old settings.
    TFormatSettings previous = installedSettings();
    installedSettings() = settings;
    return previous;
}

std::string formatDateTime(std::string_view pattern, TDateTime value, const TFormatSettings& settings) {
    const DateParts d = decodeDate(value);
    const TimeParts t = decodeTime(value);
    // The clock is chosen for the whole pattern before the walk, because an hour may come before
    // its marker, as in "h:nn am/pm".
    const bool twelveHour = pattern.find("am/pm") != std::string_view::npos ||
                            pattern.find("AM/PM") != std::string_view::npos ||
                            pattern.find("ampm") != std::string_view::npos ||
                            pattern.find("AMPM") != std::string_view::npos;
    std::string out;
    bool lastWasHour = false;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        const char lower = static_cast<char>(c | 0x20);
        // A quote copies everything up to its partner without reading it as a pattern; an unclosed
        // quote copies the rest of the pattern.
        if (c == '\'' || c == '"') {
            const std::size_t end = pattern.find(c, i + 1);
            const std::size_t stop = end == std::string_view::npos ? pattern.size() : end;
            out += pattern.substr(i + 1, stop - i - 1);
            i = stop == pattern.size() ? stop : stop + 1;
            continue;
        }
        if (startsWithNoCase(pattern, i, "am/pm")) {
            out += t.hour < 12 ? "AM" : "PM";
            i += 5;
            continue;
        }
        if (startsWithNoCase(pattern, i, "ampm")) {
            out += t.hour < 12 ? "AM" : "PM";
            i += 4;
            continue;
        }
        if (c == '/') {
            out.push_back(settings.DateSeparator);
            ++i;
            continue;
        }
        if (c == ':') {
            out.push_back(settings.TimeSeparator);
            ++i;
            continue;
        }
        // Any character that is no format letter is copied as it stands.
        if (lower != 'y' && lower != 'm' && lower != 'd' && lower != 'h' && lower != 'n' && lower != 's' &&
            lower != 'z') {
            out.push_back(c);
            ++i;
            continue;
        }
        const std::size_t n = runLength(pattern, i);
        switch (lower) {
        case 'y':
            out += n <= 2 ? twoDigits(d.year % 100) : padded(d.year, 4);
            break;
        // An m run right after an hour run means minutes. In "hh:mm" the ':' branch continues
        // before lastWasHour is reset, so mm still gives the minute. Without an hour before it, mm
        // gives 05 for May and mmm the first three letters of the month name.
        case 'm':
            if (lastWasHour && n <= 2)
                out += n == 2 ? twoDigits(t.minute) : std::to_string(t.minute);
            else if (n >= 4)
                out += kMonthNames[d.month - 1];
            else if (n == 3)
                out += std::string(kMonthNames[d.month - 1]).substr(0, 3);
            else
                out += n == 2 ? twoDigits(d.month) : std::to_string(d.month);
            break;
        case 'd': {
            // isoWeekday is used as a 1-based index into kWeekdayNames; d and dd ignore it and
            // write the day of the month.
            const char* weekday = kWeekdayNames[isoWeekday(value) - 1];
            if (n >= 4)
                out += weekday;
            else if (n == 3)
                out += std::string(weekday).substr(0, 3);
            else
                out += n == 2 ? twoDigits(d.day) : std::to_string(d.day);
            break;
        }
        case 'h': {
            int hour = t.hour;
            // With a marker anywhere in the pattern, hour 13 becomes 1, and both 0 and 12 become
            // 12.
            if (twelveHour) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += n >= 2 ? twoDigits(hour) : std::to_string(hour);
            break;
        }
        case 'n':
            out += n >= 2 ? twoDigits(t.minute) : std::to_string(t.minute);
            break;
        case 's':
            out += n >= 2 ? twoDigits(t.second) : std::to_string(t.second);
            break;
        case 'z':
            out += n >= 3 ? padded(t.millisecond, 3) : std::to_string(t.millisecond);
            break;
        default:
            break;
        }
        // Only a format-letter run updates this, so literals and separators between an hour and an
        // m leave it set.
        lastWasHour = lower == 'h';
        i += n;
    }
    return out;
}

std::string dateToText(TDateTime value, const TFormatSettings& settings) {
    return formatDateTime(settings.ShortDateFormat, value, settings);
}

std::string timeToText(TDateTime value, const TFormatSettings& settings) {
    return formatDateTime(settings.LongTimeFormat, value, settings);
}

std::string dateTimeToText(TDateTime value, const TFormatSettings& settings) {
    std::string text = dateToText(value, settings);
    const TimeParts t = decodeTime(value);
    // The time is kept when any part of it is not zero, so a value of exactly midnight writes the
    // date alone.
    if (t.hour != 0 || t.minute != 0 || t.second != 0 || t.millisecond != 0) {
        text.push_back(' ');
        text += timeToText(value, settings);
    }
    return text;
}

std::string durationText(double spanInDays, EDurationMode mode) {
    // NaN counts as zero, so it writes a zero span instead of reaching llround.
    if (std::isnan(spanInDays))
        spanInDays = 0.0;
    const bool negative = spanInDays < 0.0;
    double span = std::fabs(spanInDays);
    // Half an hour (1/48 day) is added so that dropping the minutes later rounds to the nearest
    // hour: 1.99 days becomes about 2.01 and writes "2d 0h".
    if (mode == EDurationMode::InDays)
        span += 1.0 / 48.0;
    // Split through whole milliseconds so that 0.99999999 of an hour is an hour, not 59 minutes.
    constexpr double kMaxSpan = 1.0e9; // days; keeps the millisecond count in 64 bits
    if (span > kMaxSpan)
        span = kMaxSpan;
    // Rounding the whole span to milliseconds first lets carries reach the hours and days before
    // the split.
    const std::int64_t ms = std::llround(span * static_cast<double>(kMillisecondsPerDay));
    const std::int64_t days = ms / kMillisecondsPerDay;
    const std::int64_t rest = ms % kMillisecondsPerDay;
    std::int64_t hours = rest / 3'600'000;
    std::int64_t minutes = rest / 60'000 % 60;
    if (mode == EDurationMode::InDays) {
        // The half hour was added for rounding: only whole hours count.
        minutes = 0;
    }
    // The sign is written once in front; every part was computed from the absolute value.
    std::string text = negative ? "-" : "";
    auto append = [&text](std::int64_t number, const char* unit) {
        text.append(std::to_string(number));
        text.append(unit);
    };
    switch (mode) {
    case EDurationMode::InHours:
        // Days fold into hours: 1.5 days writes "36h 0m".
        append(days * 24 + hours, "h ");
        append(minutes, "m");
        break;
    case EDurationMode::InDays:
        append(days, "d ");
        append(hours, "h");
        break;
    case EDurationMode::Default:
    default:
        // Zero days and zero hours are left out, but minutes are always written: 1.25 days gives
        // "1d 6h 0m".
        if (days > 0)
            append(days, "d");
        if (hours > 0) {
            text.push_back(' ');
            append(hours, "h");
        }
        text.push_back(' ');
        append(minutes, "m");
        break;
    }
    return text;
}

} // namespace qel
