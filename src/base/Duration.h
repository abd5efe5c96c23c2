#pragma once

// The words of a duration field (estimated and actual time of a task): what a user may type ("1m",
// "3h", "2.5d", "2w", "1h 30m", "90", "1 day 4 hours") and how the field writes a value back
// ("1 hour 30 minutes"). Values are whole minutes; a task keeps them in days (minutes / 1440).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

inline constexpr std::int64_t kDurationMinutesPerDay = 1440;
// Beyond ten thousand years a duration is a typing error, not a plan.
inline constexpr std::int64_t kMaxDurationMinutes = 10000LL * 366 * kDurationMinutesPerDay;

// The minutes a text stands for: one or more numbers (a decimal point or comma allowed), each
// followed by a unit: m/min/minute(s), h/hour(s), d/day(s), w/week(s); a bare number is minutes.
// Upper or lower case, blanks anywhere. Nothing when the text does not parse, is negative or
// exceeds kMaxDurationMinutes; fractions of a minute are rounded.
std::optional<std::int64_t> parseDurationMinutes(std::string_view text);

// The standard wording: whole weeks as "N week(s)", else days, hours and minutes that are not zero
// ("1 day 2 hours 30 minutes"); zero is "0 minutes".
std::string durationWording(std::int64_t minutes);

// The values the field's list offers, in minutes, in order: 0, 5, 10, 15, 20, 30 minutes; 1 to 12,
// and 18 hours; 1 to 4 days; 1 and 2 weeks.
const std::vector<std::int64_t>& durationPresets();
// The index of the preset nearest to the value (the earlier one on a tie).
std::size_t nearestDurationPreset(std::int64_t minutes);

} // namespace qel
