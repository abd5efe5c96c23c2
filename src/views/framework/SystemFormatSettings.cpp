/*
 * Translates a Qt locale's date and time formats into the core's pattern letters and fills the
 * core's format settings from a QLocale. coreDateTimePattern walks the Qt format one run of equal
 * characters at a time. It maps each known letter run, re-quotes quoted text, wraps unknown
 * letters in double quotes and copies other characters as they are. formatSettingsOf applies it to
 * the locale's short date and long time formats, sets fixed separators and takes an ASCII decimal
 * point.
 */
#include "views/framework/SystemFormatSettings.h"

namespace qel {

std::string coreDateTimePattern(const QString& qtFormat) {
    const std::string in = qtFormat.toStdString();
    std::string out;
    std::size_t i = 0;
    // Counts how many copies of c start at position i; for "yyyy/MM" at i = 0 with 'y' it gives 4.
    auto run = [&](char c) {
        std::size_t n = 0;
        while (i + n < in.size() && in[i + n] == c)
            ++n;
        return n;
    };
    while (i < in.size()) {
        const char c = in[i];
        if (c == '\'') {
            // Quoted text, with '' standing for a quote.
            const std::size_t end = in.find('\'', i + 1);
            const std::string text =
                in.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            // An empty pair (Qt's "''", a literal quote) gets a fixed replacement; any other text
            // is wrapped in single quotes again.
            out += text.empty() ? std::string("'\"'\"'") : "'" + text + "'";
            // An unterminated quote takes the rest of the format and ends the scan.
            i = end == std::string::npos ? in.size() : end + 1;
            continue;
        }
        const std::size_t n = run(c);
        switch (c) {
        case 'd': // day and weekday names, the same letters
        case 'y':
        case 's':
        case 'z':
            out.append(n, c);
            break;
        case 'M': // month
            out.append(n, 'm');
            break;
        case 'H':
        case 'h':
            // Qt's H and h both become h, capped at two letters, so "HHH" gives "hh".
            out.append(n >= 2 ? 2 : 1, 'h');
            break;
        case 'm': // minute
            // Qt minutes become 'n' because 'm' already stands for the month here: "mm:ss" gives
            // "nn:ss".
            out.append(n >= 2 ? 2 : 1, 'n');
            break;
        case 'A':
        case 'a':
            out += "AM/PM";
            // For "AP" the run of 'A' is 1; skipping the 'P' here, then adding n, moves i past
            // both letters.
            if (i + 1 < in.size() && (in[i + 1] == 'P' || in[i + 1] == 'p'))
                ++i;
            break;
        case 't': // time zone: not shown
            break;
        default:
            // Any other letter, for example 'X', becomes "\"X\"" so that the core does not read it
            // as a pattern letter; digits and punctuation are copied.
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
                out += std::string("\"") + std::string(n, c) + "\"";
            else
                out.append(n, c);
            break;
        }
        // n is at least 1 because in[i] equals c, so the guard only keeps the loop from stalling.
        i += n == 0 ? 1 : n;
    }
    // A trailing blank from a dropped time zone is dropped too.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

TFormatSettings formatSettingsOf(const QLocale& locale) {
    TFormatSettings settings;
    // Example: "dd/MM/yyyy" gives "dd/mm/yyyy".
    settings.ShortDateFormat = coreDateTimePattern(locale.dateFormat(QLocale::ShortFormat));
    settings.LongTimeFormat = coreDateTimePattern(locale.timeFormat(QLocale::LongFormat));
    // The patterns carry the locale's own separators; "/" and ":" in them stand for themselves.
    settings.DateSeparator = '/';
    settings.TimeSeparator = ':';
    const QString decimal = locale.decimalPoint();
    // A decimal point of several characters, or one outside ASCII, falls back to '.'.
    settings.DecimalSeparator =
        decimal.size() == 1 && decimal[0].unicode() < 128 ? decimal[0].toLatin1() : '.';
    return settings;
}

} // namespace qel
