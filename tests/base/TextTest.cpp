/*
 * Checks the text helpers shared across the program: the braced upper-case GUID form, decoding of
 * file bytes to UTF-8, ASCII-only case handling, line splitting and joining, printf-like
 * formatting, date and duration text, and the assertion error message. Date text depends on the
 * format settings installed through test::ScopedFormatSettings, so each date check depends on the
 * settings object created before it.
 */
#include "base/Errors.h"
#include "base/FormatSettings.h"
#include "base/Guid.h"
#include "base/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace qel {
namespace {

using test::at;

TEST(Guid, TextFormRoundTripsAndIsUpperCase) {
    const TGuid g = TGuid::Generate();
    const std::string text = g.ToString();
    // The text has 38 characters: two braces, 32 hex digits and four dashes. Index 9 is the dash
    // after the first eight digits, and index 15 is the first digit of the third group, which
    // holds the version.
    ASSERT_EQ(text.size(), 38u);
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text[9], '-');
    EXPECT_EQ(text[15], '4'); // version 4
    EXPECT_EQ(text, asciiUpperCase(text));
    EXPECT_EQ(TGuid::Parse(text), g);
    // Parse ignores the case of the hex digits.
    EXPECT_EQ(TGuid::Parse(asciiLowerCase(text)), g);
}

TEST(Guid, GeneratedIdentifiersDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 10000; ++i)
        seen.insert(TGuid::Generate().ToString());
    EXPECT_EQ(seen.size(), 10000u);
}

TEST(Guid, RejectsAnythingButTheBracedForm) {
    // Each rejected text breaks the braced form in one way: no braces, an empty pair, a non-hex
    // digit, a missing dash, an extra digit or a wrong opening character.
    for (const char* bad : {"", "{}", "00000000-0000-0000-0000-000000000000",
                            "{00000000-0000-0000-0000-00000000000G}", "{00000000-0000-0000-0000000000000000}",
                            "{00000000-0000-0000-0000-0000000000000}", "x00000000-0000-0000-0000-000000000000}"})
        EXPECT_FALSE(TGuid::Parse(bad)) << bad;
    const auto zero = TGuid::Parse("{00000000-0000-0000-0000-000000000000}");
    ASSERT_TRUE(zero);
    // The all-zero GUID still parses; isNull tells it apart.
    EXPECT_TRUE(zero->isNull());
}

TEST(Text, Utf8IsKeptAndLegacyBytesAreConverted) {
    // Valid UTF-8 passes through unchanged; only text that fails as UTF-8 is read as Windows-1252.
    EXPECT_EQ(decodeFileText("Gr\xC3\xBC\xC3\x9F" "e"), "Gr\xC3\xBC\xC3\x9F" "e");
    // "Grüße" in Windows-1252, and the euro sign of its 0x80..0x9F block.
    EXPECT_EQ(decodeFileText("Gr\xFC\xDF" "e \x80"), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));     // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80")); // surrogate
    EXPECT_FALSE(isValidUtf8("\xE2\x82"));     // truncated
}

TEST(Text, AsciiCaseRulesLeaveOtherBytesAlone) {
    EXPECT_EQ(asciiUpperCase("abc \xC3\xA4 xyz"), "ABC \xC3\xA4 XYZ");
    EXPECT_TRUE(asciiSameText("Work", "wORK"));
    EXPECT_FALSE(asciiSameText("\xC3\xA4", "\xC3\x84"));
    // Comparison ignores ASCII case, so "apple" sorts before "Banana" although 'B' precedes 'a' in
    // byte order; a proper prefix sorts first.
    EXPECT_LT(asciiCompareText("apple", "Banana"), 0);
    EXPECT_LT(asciiCompareText("ab", "abc"), 0);
}

TEST(Text, LinesSplitAtAnyBreakAndJoinWithCrLf) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"A", {"A"}},
        {"A\r\nB\r\n", {"A", "B"}},
        {"A\rB\nC", {"A", "B", "C"}},
        {"A\n\nB", {"A", "", "B"}},
        {"\r\n", {""}},
    };
    // A break closes a line rather than starting one, so a trailing break adds no empty line and
    // "\r\n" alone is one empty line. A lone CR, a lone LF and a CRLF each count as one break.
    for (const auto& c : cases)
        EXPECT_EQ(splitLines(c.text), c.lines) << c.text;
    // Joining ends every line with CRLF, the last line included.
    EXPECT_EQ(joinLines({"A", "B"}), "A\r\nB\r\n");
    EXPECT_EQ(normalizeLineBreaks("A\nB"), "A\r\nB\r\n");
}

TEST(Text, FormatText) {
    EXPECT_EQ(formatText("Are you sure you want to delete this task?\r'%s'", {"Call Bob"}),
              "Are you sure you want to delete this task?\r'Call Bob'");
    EXPECT_EQ(formatText("%u repeats(%s) %d%%", {3, "x", -2}), "3 repeats(x) -2%");
    // A %s with no argument left is kept literally, and %% gives one percent sign.
    EXPECT_EQ(formatText("%s and %s", {"one"}), "one and %s");
    EXPECT_EQ(escapeAmpersands("R&D"), "R&&D");
}

TEST(DateText, FormatsThroughTheInstalledSettings) {
    test::ScopedFormatSettings defaults;
    // Under the default settings, midnight has no time part, so the date text and the date-time
    // text match.
    EXPECT_EQ(dateToText(at(2026, 3, 7)), "07/03/2026");
    EXPECT_EQ(dateTimeToText(at(2026, 3, 7)), "07/03/2026");
    EXPECT_EQ(dateTimeToText(at(2026, 3, 7, 9, 5, 3)), "07/03/2026 09:05:03");

    TFormatSettings us;
    us.ShortDateFormat = "m/d/yyyy";
    us.LongTimeFormat = "h:nn:ss AM/PM";
    test::ScopedFormatSettings usSettings(us);
    // Under the AM/PM format, hour 0 shows as 12 AM and hour 13 as 1 PM.
    EXPECT_EQ(dateTimeToText(at(2026, 3, 7, 0, 5)), "3/7/2026 12:05:00 AM");
    EXPECT_EQ(dateTimeToText(at(2026, 3, 7, 13, 5)), "3/7/2026 1:05:00 PM");
    EXPECT_EQ(formatDateTime("yyyy-mm-dd hh:nn dddd 'at' mmm", at(2005, 11, 25, 9, 0)),
              "2005-11-25 09:00 Friday at Nov");
}

TEST(DurationText, ThreeModes) {
    // Spans are in days, so one minute is 1/1440 and one hour is 1/24.
    const double minute = 1.0 / 1440.0;
    const double hour = 1.0 / 24.0;
    struct Case {
        double span;
        EDurationMode mode;
        const char* text;
    } cases[] = {
        {0.0, EDurationMode::Default, " 0m"},
        {hour, EDurationMode::Default, " 1h 0m"},
        {-30 * minute, EDurationMode::Default, "- 30m"},
        {2.0, EDurationMode::Default, "2d 0m"},
        {1.5, EDurationMode::Default, "1d 12h 0m"},
        {30 * minute, EDurationMode::Default, " 30m"},
        {1 + hour + 5 * minute, EDurationMode::InHours, "25h 5m"},
        {1 + 23 * hour + 45 * minute, EDurationMode::InDays, "2d 0h"},
        {10 * hour + 20 * minute, EDurationMode::InDays, "0d 10h"},
        {10 * hour - 1e-12, EDurationMode::Default, " 10h 0m"},
    };
    // Texts with no day part start with a sign slot, either a blank or '-'. InHours folds days
    // into hours, giving 25h. InDays rounds to whole hours, so 1d 23h 45m becomes "2d 0h". A span
    // a hair under ten hours still rounds to "10h 0m".
    for (const auto& c : cases)
        EXPECT_EQ(durationText(c.span, c.mode), c.text) << c.span;
}

TEST(Errors, AssertionNamesUnitAndLine) {
    try {
        assertionFailure("TMInterface", 813);
        FAIL();
    } catch (const EAssertionFailed& e) {
        // The message names the unit under Application\Src and the line passed to
        // assertionFailure.
        EXPECT_STREQ(e.what(), "Assertion failure (Application\\Src\\TMInterface, line 813)");
    }
}

} // namespace
} // namespace qel
