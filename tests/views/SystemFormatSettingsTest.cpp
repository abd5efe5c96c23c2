/*
 * Tests how Qt date and time patterns are turned into the core library's patterns, and how a
 * QLocale becomes format settings whose date-time text and decimal separator follow that locale.
 */
#include "views/framework/SystemFormatSettings.h"

#include "base/DateTime.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(SystemFormatSettings, QtPatternsBecomeCorePatterns) {
    // Qt months "MM" become "mm" and Qt minutes "mm" become "nn". "AP" becomes "AM/PM", the zone
    // "t" is dropped with its space, and quoted text stays as it is.
    struct Case {
        const char* qt;
        const char* core;
    } cases[] = {
        {"dd/MM/yyyy", "dd/mm/yyyy"},      {"M/d/yy", "m/d/yy"},
        {"dd.MM.yyyy", "dd.mm.yyyy"},      {"HH:mm:ss", "hh:nn:ss"},
        {"h:mm:ss AP t", "h:nn:ss AM/PM"}, {"yyyy-MM-dd", "yyyy-mm-dd"},
        {"d 'de' MMMM", "d 'de' mmmm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(coreDateTimePattern(QString::fromLatin1(c.qt)), c.core) << c.qt;
}

TEST(SystemFormatSettings, LocalesGiveTheirTexts) {
    const TDateTime value = encodeDateTime(2026, 3, 7, 14, 5, 9);
    const TFormatSettings german = formatSettingsOf(QLocale(QLocale::German, QLocale::Germany));
    // German settings give day.month.two-digit year and a 24-hour clock. US settings give
    // month/day with a 12-hour clock and PM.
    EXPECT_EQ(dateTimeToText(value, german), "07.03.26 14:05:09");
    EXPECT_EQ(german.DecimalSeparator, ',');
    const TFormatSettings us = formatSettingsOf(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(dateTimeToText(value, us), "3/7/26 2:05:09 PM");
    EXPECT_EQ(us.DecimalSeparator, '.');
}

} // namespace
} // namespace qel
