/*
 * Turns free text into a duration in minutes and minutes back into words, and supplies the preset
 * durations offered for choice. The parser reads number-and-unit pairs from left to right and adds
 * them up. The wording gives whole weeks alone and otherwise splits the value into days, hours and
 * minutes. nearestDurationPreset picks a preset by distance.
 */
#include "base/Duration.h"

#include <cmath>
#include <cstdlib>

namespace qel {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Minutes per unit word; 0 for a word that is no unit.
std::int64_t unitMinutes(std::string_view word) {
    struct TUnit {
        const char* name;
        std::int64_t minutes;
    };
    static constexpr TUnit kUnits[] = {
        {"m", 1},       {"min", 1},   {"mins", 1},   {"minute", 1},   {"minutes", 1},  {"h", 60},
        {"hr", 60},     {"hrs", 60},  {"hour", 60},  {"hours", 60},   {"d", 1440},     {"day", 1440},
        {"days", 1440}, {"w", 10080}, {"wk", 10080}, {"week", 10080}, {"weeks", 10080}};
    for (const TUnit& unit : kUnits)
        if (word == unit.name)
            return unit.minutes;
    return 0;
}

void appendPart(std::string& text, std::int64_t count, const char* unit) {
    if (!text.empty())
        text += ' ';
    // The unit gets an "s" unless the count is 1: appendPart(text, 2, "hour") adds "2 hours", and
    // a space separates it from earlier parts.
    text += std::to_string(count) + ' ' + unit + (count == 1 ? "" : "s");
}

} // namespace

// Each part's value is its number times its unit, and a number without a unit counts as minutes.
// For example, "1h 30" gives 60 + 30 = 90, and "1,5 hours" gives 90.
std::optional<std::int64_t> parseDurationMinutes(std::string_view text) {
    double total = 0.0;
    bool any = false;
    std::size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < text.size() && isBlank(text[at]))
            ++at;
    };
    skipBlanks();
    while (at < text.size()) {
        // A number: digits with at most one decimal point or comma.
        std::string number;
        bool separator = false;
        while (at < text.size() &&
               ((text[at] >= '0' && text[at] <= '9') || text[at] == '.' || text[at] == ',')) {
            if (text[at] == '.' || text[at] == ',') {
                // A second decimal separator ends the parse, so "1.2.3" fails.
                if (separator)
                    return std::nullopt;
                separator = true;
                number += '.';
            } else {
                number += text[at];
            }
            if (number.size() > 32)
                return std::nullopt;
            ++at;
        }
        // A part must start with a number: "h" alone, or "." alone, fails.
        if (number.empty() || number == ".")
            return std::nullopt;
        skipBlanks();
        std::string word;
        while (at < text.size() && lower(text[at]) >= 'a' && lower(text[at]) <= 'z' && word.size() < 16)
            word += lower(text[at++]);
        std::int64_t perUnit = 1;
        if (!word.empty()) {
            perUnit = unitMinutes(word);
            if (perUnit == 0)
                return std::nullopt;
        }
        total += std::strtod(number.c_str(), nullptr) * static_cast<double>(perUnit);
        // The running total is checked after every part, so an oversized part fails at once
        // instead of growing further.
        if (!(total <= static_cast<double>(kMaxDurationMinutes)))
            return std::nullopt;
        any = true;
        skipBlanks();
    }
    // Empty text, or text of blanks only, never enters the loop and gives nullopt.
    if (!any)
        return std::nullopt;
    // Fractions round to the nearest minute: "0.5" gives 1.
    return static_cast<std::int64_t>(std::llround(total));
}

std::string durationWording(std::int64_t minutes) {
    if (minutes <= 0)
        return "0 minutes";
    // Only exact multiples of a week are worded in weeks: 20160 gives "2 weeks", while 10140 (a
    // week and an hour) goes through the days wording below.
    if (minutes % 10080 == 0) {
        std::string text;
        appendPart(text, minutes / 10080, "week");
        return text;
    }
    std::string text;
    if (minutes >= kDurationMinutesPerDay)
        appendPart(text, minutes / kDurationMinutesPerDay, "day");
    if (minutes % kDurationMinutesPerDay / 60 > 0)
        appendPart(text, minutes % kDurationMinutesPerDay / 60, "hour");
    if (minutes % 60 > 0)
        appendPart(text, minutes % 60, "minute");
    return text;
}

const std::vector<std::int64_t>& durationPresets() {
    // The list is built once, on first call, in ascending order.
    static const std::vector<std::int64_t> presets = [] {
        std::vector<std::int64_t> values = {0, 5, 10, 15, 20, 30};
        for (int hours = 1; hours <= 12; ++hours)
            values.push_back(hours * 60);
        values.push_back(18 * 60);
        for (int days = 1; days <= 4; ++days)
            values.push_back(days * kDurationMinutesPerDay);
        values.push_back(10080);
        values.push_back(2 * 10080);
        return values;
    }();
    return presets;
}

std::size_t nearestDurationPreset(std::int64_t minutes) {
    const auto& presets = durationPresets();
    std::size_t best = 0;
    for (std::size_t i = 1; i < presets.size(); ++i)
        if (std::llabs(presets[i] - minutes) < std::llabs(presets[best] - minutes))
            best = i;
    return best;
}

} // namespace qel
