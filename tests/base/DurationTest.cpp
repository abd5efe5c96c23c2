/*
 * Checks the duration helpers that turn typed text into a whole number of minutes, word a minute
 * count back as text and offer a fixed list of presets. The parse table covers units, mixed case,
 * a comma as decimal point, bare numbers and rejected input. The wording test reads each wording
 * back through the parser, so both directions must agree. The preset test words every preset and
 * picks the nearest preset index for a few values.
 */
#include "base/Duration.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(Duration, TypedTextsGiveTheirMinutes) {
    const struct {
        const char* text;
        // An empty optional marks text the parser must reject.
        std::optional<std::int64_t> minutes;
    } cases[] = {
        {"1m", 1},
        {"3h", 180},
        {"2.5d", 3600},
        {"2w", 20160},
        {"2,5 d", 3600},
        {"1h 30m", 90},
        {"1H30M", 90},
        {"90", 90},
        {" 45 minutes ", 45},
        {"1 day 4 hours", 1680},
        {"0.5m", 1},
        {"0", 0},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1x", std::nullopt},
        {"-5m", std::nullopt},
        {"1.2.3h", std::nullopt},
        {"h", std::nullopt},
        {"99999999999999w", std::nullopt},
    };
    // Worked values: "2.5d" is 2.5 × 1440 = 3600 and "1 day 4 hours" is 1440 + 240 = 1680. "0.5m"
    // gives 1, so a fractional total is rounded rather than cut off. A minus sign, a second
    // decimal point, a unit with no number and a week count too large for the result are all
    // refused.
    for (const auto& c : cases)
        EXPECT_EQ(parseDurationMinutes(c.text), c.minutes) << '"' << c.text << '"';
}

TEST(Duration, TheWordingReadsBackAsTheSameValue) {
    const struct {
        std::int64_t minutes;
        const char* wording;
    } cases[] = {{0, "0 minutes"},
                 {1, "1 minute"},
                 {5, "5 minutes"},
                 {60, "1 hour"},
                 {90, "1 hour 30 minutes"},
                 {1440, "1 day"},
                 {1441, "1 day 1 minute"},
                 {10080, "1 week"},
                 {20160, "2 weeks"},
                 {10140, "7 days 1 hour"},
                 {3 * 1440 + 120, "3 days 2 hours"}};
    for (const auto& c : cases) {
        EXPECT_EQ(durationWording(c.minutes), c.wording);
        // Weeks are used only for exact multiples of 10080, so 10140 comes out as "7 days 1 hour",
        // and that wording still parses back to 10140.
        EXPECT_EQ(parseDurationMinutes(durationWording(c.minutes)), c.minutes) << c.wording;
    }
}

TEST(Duration, TheListOffersThePresetsAndFindsTheNearest) {
    std::vector<std::string> words;
    for (std::int64_t minutes : durationPresets())
        words.push_back(durationWording(minutes));
    EXPECT_EQ(words,
              (std::vector<std::string>{"0 minutes",  "5 minutes", "10 minutes", "15 minutes", "20 minutes",
                                        "30 minutes", "1 hour",    "2 hours",    "3 hours",    "4 hours",
                                        "5 hours",    "6 hours",   "7 hours",    "8 hours",    "9 hours",
                                        "10 hours",   "11 hours",  "12 hours",   "18 hours",   "1 day",
                                        "2 days",     "3 days",    "4 days",     "1 week",     "2 weeks"}));
    // 100 lies between the presets 60 and 120, 40 and 20 away, so the nearer "2 hours" wins. 25 is
    // 5 from both 20 and 30, and the earlier preset is taken. 100000 is past the last preset,
    // 20160, which is returned.
    EXPECT_EQ(durationWording(durationPresets()[nearestDurationPreset(100)]), "2 hours");
    EXPECT_EQ(durationWording(durationPresets()[nearestDurationPreset(25)]),
              "20 minutes"); // a tie: the earlier
    EXPECT_EQ(durationWording(durationPresets()[nearestDurationPreset(100000)]), "2 weeks");
}

} // namespace
} // namespace qel
