/*
 * Tests recurrence rules of six kinds under a fixture that fixes the clock and the format
 * settings, so default starts and description texts come out the same on every run. Each test sets
 * public fields such as StartDate, EndKind and RepeatCount, then calls GetNextOccurrence,
 * GetLastDate, IsNeverOccurring or GetDescription. Other tests cover Assign and IsEqual, rule
 * lists and the factory, the stored byte layout read and written through TTMArch, and hostile
 * values that must finish at once. TDateTime counts days as a double, so one second is 1/86400.
 */
#include "base/Errors.h"
#include "scheduling/TMRecurrenceRuleFactory.h"
#include "scheduling/TMRecurrenceRuleList.h"
#include "storage/TMArch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

namespace qel {
namespace {

using test::at;

// Sets bit m for each member: 1 is Monday, 5 is Friday and 7 is Sunday, as the description texts
// show. For example, days({1, 5}) is 2 | 32 = 34. The cast is needed because the OR gives unsigned
// int.
constexpr TWeekDaySet days(std::initializer_list<int> members) {
    TWeekDaySet set = 0;
    for (int m : members)
        set = static_cast<TWeekDaySet>(set | 1U << m);
    return set;
}

// The fixed clock is the StartDate a new once rule gets. The format settings give the
// day/month/year text with 24-hour times that the description tests expect.
class RecurrenceTest : public ::testing::Test {
protected:
    test::ScopedClock clock{at(2026, 1, 15, 12, 0)};
    test::ScopedFormatSettings formats{};
};

// ----- next occurrences -----

TEST_F(RecurrenceTest, WeeklyAroundTheStartMinute) {
    // No WeekDays are set, yet the next occurrence after the start falls on the following day, so
    // an empty set occurs every day.
    TTMRecurrenceRuleWeekly rule;
    rule.StartDate = at(2005, 11, 25, 9, 0); // a Friday
    struct Case {
        TDateTime x, expected;
    } cases[] = {
        {at(2005, 11, 25, 8, 59), at(2005, 11, 25, 9, 0)},
        {at(2005, 11, 25, 9, 0), at(2005, 11, 26, 9, 0)},
        {at(2005, 11, 25, 9, 1), at(2005, 11, 26, 9, 0)},
        // thirty seconds before the start is the start's own minute, so the start is not after it
        {at(2005, 11, 25, 9, 0) - 30.0 / 86400.0, at(2005, 11, 26, 9, 0)},
    };
    // An occurrence counts only when its minute is later than x's minute. At the start's own
    // minute, the answer moves on a day.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(rule.GetNextOccurrence(c.x), c.expected) << dateTimeToText(c.x);
    // The start itself lies on an allowed day, so it is the first occurrence.
    EXPECT_DOUBLE_EQ(rule.GetFirstOccurrence(), rule.StartDate);
}

TEST_F(RecurrenceTest, HourlyAndDailyStepFromTheStart) {
    TTMRecurrenceRuleHourly hourly;
    hourly.StartDate = at(2026, 1, 1, 8, 0);
    hourly.Hours = 1;
    hourly.Minutes = 30;
    // The step is Hours plus Minutes / 60, in days: 1 h 30 min is 1.5 / 24.
    EXPECT_DOUBLE_EQ(hourly.GetStep(), 1.5 / 24.0);
    EXPECT_DOUBLE_EQ(hourly.GetNextOccurrence(at(2025, 12, 1)), at(2026, 1, 1, 8, 0));
    EXPECT_DOUBLE_EQ(hourly.GetNextOccurrence(at(2026, 1, 1, 8, 0)), at(2026, 1, 1, 9, 30));
    // Steps from 8:00 are 9:30 and 11:00, so 10:00 gives 11:00. Before the start, the answer is
    // the start itself.
    EXPECT_DOUBLE_EQ(hourly.GetNextOccurrence(at(2026, 1, 1, 10, 0)), at(2026, 1, 1, 11, 0));
    // Years of half-hour steps are computed, not walked one by one.
    EXPECT_NEAR(hourly.GetNextOccurrence(at(2126, 1, 1, 8, 1)), at(2126, 1, 1, 9, 30), 1e-6);

    TTMRecurrenceRuleDaily daily;
    daily.StartDate = at(2026, 1, 1, 9, 0);
    daily.Days = 3;
    // Daily steps are whole days. From an occurrence at 9:00 the next is three days later, and an
    // hour before it the answer is that same occurrence.
    EXPECT_EQ(daily.GetStep(), 3.0);
    EXPECT_DOUBLE_EQ(daily.GetNextOccurrence(at(2026, 1, 4, 9, 0)), at(2026, 1, 7, 9, 0));
    EXPECT_DOUBLE_EQ(daily.GetNextOccurrence(at(2026, 1, 4, 8, 0)), at(2026, 1, 4, 9, 0));
}

TEST_F(RecurrenceTest, MonthlyDayClampsToShortMonths) {
    TTMRecurrenceRuleMonthly rule;
    rule.StartDate = at(2023, 1, 31, 9, 0);
    rule.DayOfMonth = 31;
    // Day 31 is clamped within each month and never carried over. After February 28 the rule
    // returns to March 31, and in a leap year February gives the 29th.
    const TDateTime expected[] = {at(2023, 2, 28, 9, 0), at(2023, 3, 31, 9, 0), at(2023, 4, 30, 9, 0),
                                  at(2023, 5, 31, 9, 0)};
    TDateTime x = rule.StartDate;
    for (TDateTime e : expected) {
        x = rule.GetNextOccurrence(x);
        EXPECT_DOUBLE_EQ(x, e) << dateTimeToText(x);
    }
    rule.StartDate = at(2024, 1, 31, 9, 0);
    EXPECT_DOUBLE_EQ(rule.GetNextOccurrence(rule.StartDate), at(2024, 2, 29, 9, 0));

    rule.DayOfMonth = 30;
    rule.StartDate = at(2023, 1, 30, 9, 0);
    // February's clamped occurrence at 9:00 is already past by 10:00, so the answer is March 30.
    // At 8:00 it is still ahead.
    EXPECT_DOUBLE_EQ(rule.GetNextOccurrence(at(2023, 2, 28, 10, 0)), at(2023, 3, 30, 9, 0));
    EXPECT_DOUBLE_EQ(rule.GetNextOccurrence(at(2023, 2, 28, 8, 0)), at(2023, 2, 28, 9, 0));

    // Month bits start at 1 for January, so bit 6 is June. From July, the next allowed month is
    // the following June, on its 30th. With no month bits at all, the answer is 0.0.
    rule.Months = 1U << 6; // June only
    EXPECT_DOUBLE_EQ(rule.GetNextOccurrence(at(2023, 7, 1)), at(2024, 6, 30, 9, 0));
    rule.Months = 0;
    EXPECT_EQ(rule.GetNextOccurrence(at(2023, 7, 1)), 0.0);
}

TEST_F(RecurrenceTest, WeekOfMonth) {
    // March 2008 begins on a Saturday: weeks are 1st-2nd, 3rd-9th, 10th-16th, 17th-23rd, 24th-30th, 31st.
    struct Case {
        int day, week;
    } cases[] = {{1, 1}, {2, 1}, {3, 2}, {9, 2}, {10, 3}, {24, 5}, {30, 5}, {31, 6}};
    // Weeks run Monday to Sunday, and week 1 is the partial week that holds the 1st.
    for (const auto& c : cases)
        EXPECT_EQ(WeekOfMonth(at(2008, 3, c.day, 15, 0)), c.week) << c.day;
    // The answer is the week of the month's last day, here 6, whatever day of the month is passed
    // in.
    EXPECT_EQ(LastWeekOfMonth(at(2008, 3, 5)), 6);
    // A month beginning on a Monday: the 1st starts week 1 and the 8th week 2.
    EXPECT_EQ(WeekOfMonth(at(2024, 1, 7)), 1);
    EXPECT_EQ(WeekOfMonth(at(2024, 1, 8)), 2);
}

TEST_F(RecurrenceTest, WeekOfMonthSelections) {
    struct Case {
        const char* what;
        TWeekOfMonthSet weeks;
        TWeekDaySet weekDays;
        TMonthSet months;
        TDateTime start;
        std::vector<TDateTime> occurrences;
    } cases[] = {
        // April 2026 begins on a Wednesday: its first Monday, the 6th, lies in week 2.
        {"1st Monday", 1U << 1, days({1}), 1U << 4, at(2026, 3, 20, 9, 0),
         {at(2026, 4, 6, 9, 0), at(2027, 4, 5, 9, 0)}},
        {"last Friday of March 2008", 1U << 5, days({5}), 1U << 3, at(2008, 3, 1, 9, 0), {at(2008, 3, 28, 9, 0)}},
        {"last Monday of March 2008", 1U << 5, days({1}), 1U << 3, at(2008, 3, 1, 9, 0),
         {at(2008, 3, 24, 9, 0), at(2008, 3, 31, 9, 0)}},
    };
    for (const auto& c : cases) {
        TTMRecurrenceRuleWeekly rule;
        rule.WeeklyKind = wkWeekOfMonth;
        rule.WeeksOfMonth = c.weeks;
        rule.WeekDays = c.weekDays;
        rule.Months = c.months;
        rule.StartDate = c.start;
        TDateTime x = c.start;
        for (TDateTime expected : c.occurrences) {
            x = rule.GetNextOccurrence(x);
            EXPECT_DOUBLE_EQ(x, expected) << c.what << ": " << dateTimeToText(x);
        }
    }
}

TEST_F(RecurrenceTest, EveryTwoWeeksAcrossTheYearBoundary) {
    TTMRecurrenceRuleWeekly rule;
    rule.StartDate = at(2025, 12, 8, 9, 0); // Monday of ISO week 50
    // Weeks = 2 keeps weeks whose ISO number differs from the start week's by an even amount, so
    // the choice depends on week numbers, not on days passed.
    rule.WeekDays = days({1});
    rule.Weeks = 2;
    // Week 52 (difference 2), then week 2 of 2026 (difference -48); week 1 (difference -49) is skipped.
    EXPECT_DOUBLE_EQ(rule.GetNextOccurrence(rule.StartDate), at(2025, 12, 22, 9, 0));
    EXPECT_DOUBLE_EQ(rule.GetNextOccurrence(at(2025, 12, 22, 9, 0)), at(2026, 1, 5, 9, 0));
}

TEST_F(RecurrenceTest, WeekParityAcrossA53WeekYear) {
    TTMRecurrenceRuleWeekly odd;
    odd.StartDate = at(2020, 12, 1, 9, 0);
    odd.WeekDays = days({1});
    odd.WeeklyKind = wkOdd;
    // Week 53 of 2020 and week 1 of 2021 are both odd, so they follow each other.
    EXPECT_DOUBLE_EQ(odd.GetNextOccurrence(at(2020, 12, 21, 10, 0)), at(2020, 12, 28, 9, 0));
    EXPECT_DOUBLE_EQ(odd.GetNextOccurrence(at(2020, 12, 28, 9, 0)), at(2021, 1, 4, 9, 0));

    // Assign copies the odd rule's fields, then only the parity changes. Weeks 53 and 1 are both
    // odd, so after the Monday of week 52 the next even-week Monday is in week 2.
    TTMRecurrenceRuleWeekly even = TTMRecurrenceRuleWeekly();
    even.Assign(odd);
    even.WeeklyKind = wkEven;
    EXPECT_DOUBLE_EQ(even.GetNextOccurrence(at(2020, 12, 21, 9, 0)), at(2021, 1, 11, 9, 0));
}

TEST_F(RecurrenceTest, AnnualIntervalsAndLeapDays) {
    TTMRecurrenceRuleAnnually rule;
    rule.StartDate = at(2024, 2, 29, 9, 0);
    TDateTime x = rule.StartDate;
    // Each year is clamped from the start's day, not from the previous result. February 29 becomes
    // the 28th in common years and returns to the 29th in leap years.
    for (TDateTime expected : {at(2025, 2, 28, 9, 0), at(2026, 2, 28, 9, 0), at(2027, 2, 28, 9, 0),
                               at(2028, 2, 29, 9, 0)}) {
        x = rule.GetNextOccurrence(x);
        EXPECT_DOUBLE_EQ(x, expected) << dateTimeToText(x);
    }
    rule.Years = 5;
    // With Years = 5, occurrences fall at the start plus multiples of five years, so from a point
    // a few years on, the next is ten years after the start. Before the start, the answer is the
    // start.
    EXPECT_DOUBLE_EQ(rule.GetNextOccurrence(at(2030, 1, 1)), at(2034, 2, 28, 9, 0));
    EXPECT_DOUBLE_EQ(rule.GetNextOccurrence(at(2020, 1, 1)), rule.StartDate);
}

// ----- end conditions -----

TEST_F(RecurrenceTest, DailyEndingAfterThreeRepeats) {
    TTMRecurrenceRuleDaily rule;
    rule.StartDate = at(2026, 3, 2, 9, 0);
    rule.EndKind = ekAfterCount;
    // The start counts as the first repeat, so three repeats end two days after it.
    rule.RepeatCount = 3;
    EXPECT_DOUBLE_EQ(rule.GetLastDate(), at(2026, 3, 4, 9, 0));
    // Past the last occurrence the last one is returned.
    EXPECT_DOUBLE_EQ(rule.GetNextOccurrence(at(2026, 3, 3, 9, 0)), at(2026, 3, 4, 9, 0));
    EXPECT_DOUBLE_EQ(rule.GetNextOccurrence(at(2026, 3, 4, 9, 0)), at(2026, 3, 4, 9, 0));
    // Description lines begin with two spaces and are joined by "\r". The end clause quotes the
    // computed last date.
    EXPECT_EQ(rule.GetDescription(), "  Daily, every 1 day.\r  Start at 02/03/2026 09:00:00 and will be finished "
                                     "after 3 repeats(04/03/2026 09:00:00).");
}

TEST_F(RecurrenceTest, LastDateOfWalkedKinds) {
    TTMRecurrenceRuleWeekly weekly;
    weekly.StartDate = at(2026, 1, 7, 9, 0); // a Wednesday
    // The Wednesday start is not a selected day, so it is not counted: the four occurrences begin
    // on the Friday after it.
    weekly.WeekDays = days({1, 5});
    weekly.EndKind = ekAfterCount;
    weekly.RepeatCount = 4;
    // Fri 9th, Mon 12th, Fri 16th, Mon 19th.
    EXPECT_DOUBLE_EQ(weekly.GetLastDate(), at(2026, 1, 19, 9, 0));
    EXPECT_DOUBLE_EQ(weekly.GetNextOccurrence(at(2026, 1, 19, 9, 0)), at(2026, 1, 19, 9, 0));
    weekly.RepeatCount = 5; // a changed field is not answered from the cached walk
    EXPECT_DOUBLE_EQ(weekly.GetLastDate(), at(2026, 1, 23, 9, 0));

    TTMRecurrenceRuleMonthly monthly;
    monthly.StartDate = at(2026, 1, 10, 9, 0);
    monthly.DayOfMonth = 10;
    monthly.EndKind = ekOnDate;
    monthly.EndDate = at(2026, 6, 20, 23, 59);
    EXPECT_DOUBLE_EQ(monthly.GetNextOccurrence(at(2026, 3, 15)), at(2026, 4, 10, 9, 0));
    // Past the last occurrence before EndDate, the answer is that occurrence, the 10th of June.
    // From the middle of March, the next one is April 10.
    EXPECT_DOUBLE_EQ(monthly.GetNextOccurrence(at(2026, 6, 10, 9, 0)), at(2026, 6, 10, 9, 0));
    EXPECT_FALSE(monthly.IsNeverOccurring());
}

TEST_F(RecurrenceTest, NeverOccurringRules) {
    TTMRecurrenceRuleMonthly rule;
    rule.StartDate = at(2026, 1, 20, 9, 0);
    rule.DayOfMonth = 10;
    rule.EndKind = ekOnDate;
    rule.EndDate = at(2026, 1, 19, 23, 59); // before the start
    // The rule never occurs when EndDate comes before the start, or before the first occurrence.
    EXPECT_TRUE(rule.IsNeverOccurring());
    rule.EndDate = at(2026, 2, 5, 23, 59); // before the first occurrence, February 10th
    EXPECT_TRUE(rule.IsNeverOccurring());
    // When even the first occurrence passes the end, that occurrence is still returned.
    EXPECT_DOUBLE_EQ(rule.GetNextOccurrence(rule.StartDate), at(2026, 2, 10, 9, 0));
    rule.EndDate = at(2026, 2, 10, 23, 59);
    EXPECT_FALSE(rule.IsNeverOccurring());
    rule.EndKind = ekAfterCount;
    rule.RepeatCount = 0;
    // An after-count rule with RepeatCount 0 is not reported as never occurring.
    EXPECT_FALSE(rule.IsNeverOccurring());
}

// ----- editor helpers, texts and traces -----

TEST_F(RecurrenceTest, AlignStartMovesToTheFirstSelectedDay) {
    TTMRecurrenceRuleWeekly rule;
    rule.StartDate = at(2026, 1, 7, 14, 30); // Wednesday
    rule.WeekDays = days({1});
    rule.AlignStart();
    // StartDate moves forward to the first selected weekday and keeps its time of day: from
    // Wednesday the 7th to Monday the 12th.
    EXPECT_DOUBLE_EQ(rule.StartDate, at(2026, 1, 12, 14, 30));
    rule.WeekDays = 0;
    rule.AlignStart();
    // With no weekday selected, AlignStart leaves StartDate where it was.
    EXPECT_DOUBLE_EQ(rule.StartDate, at(2026, 1, 12, 14, 30));
}

TEST_F(RecurrenceTest, Descriptions) {
    const TDateTime start = at(2026, 3, 2, 9, 0);
    auto hourly = std::make_unique<TTMRecurrenceRuleHourly>();
    hourly->Hours = 2;
    hourly->Minutes = 15;
    auto weekly = std::make_unique<TTMRecurrenceRuleWeekly>();
    weekly->WeekDays = days({1, 5});
    weekly->Weeks = 2;
    weekly->EndKind = ekOnDate;
    weekly->EndDate = at(2026, 12, 31, 23, 59);
    auto weekOfMonth = std::make_unique<TTMRecurrenceRuleWeekly>();
    weekOfMonth->WeeklyKind = wkWeekOfMonth;
    weekOfMonth->WeeksOfMonth = 1U << 1 | 1U << 5;
    weekOfMonth->Months = 1U << 1 | 1U << 3;
    weekOfMonth->WeekDays = days({7});
    auto monthly = std::make_unique<TTMRecurrenceRuleMonthly>();
    monthly->DayOfMonth = 5;
    monthly->Months = 1U << 1 | 1U << 3;
    auto annually = std::make_unique<TTMRecurrenceRuleAnnually>();
    annually->Years = 2;
    auto once = std::make_unique<TTMRecurrenceRuleOnce>();
    const std::string tail = "\r  Start at 02/03/2026 09:00:00 and doesn't end.";
    struct Case {
        TTMRecurrenceRuleBase* rule;
        std::string text;
    } cases[] = {
        {hourly.get(), "  Hourly, every 2 h and 15 min." + tail},
        {weekly.get(), "  Weekly, every 2 week.\r  Day(s) of week are  Monday, Friday.\r  Start at 02/03/2026 "
                       "09:00:00 and will be finished on 31/12/2026 23:59:00."},
        {weekOfMonth.get(),
         "  Weekly, every  1st, Last week of month.\r  In  January, March.\r  Day(s) of week are  Sunday." + tail},
        {monthly.get(), "  Monthly,  every  January, March month(s) at 5." + tail},
        {annually.get(), "  Annually, every 2 year(s)" + tail},
        {once.get(), "  Once, at 02/03/2026 09:00:00."},
    };
    for (const auto& c : cases) {
        // Every rule gets the same start in the loop, so the shared tail text applies to each rule
        // that has no end.
        c.rule->StartDate = start;
        EXPECT_EQ(c.rule->GetDescription(), c.text);
    }
    weekOfMonth->WeeksOfMonth = 0;
    weekOfMonth->Months = 0;
    // With no week-of-month or month bits, the text falls back to "Every week." and drops the "In"
    // line.
    EXPECT_EQ(weekOfMonth->GetDescription(), "  Weekly, Every week.\r  Day(s) of week are  Sunday." + tail);
    monthly->Months = 0;
    EXPECT_EQ(monthly->GetDescription(), "  Monthly,  every months at 5." + tail);
    once->StartDate = at(2026, 3, 2);
    // A once rule starting at midnight prints its date without a time.
    EXPECT_EQ(once->GetDescription(), "  Once, at 02/03/2026.");
}

TEST_F(RecurrenceTest, DumpOccurrencesWritesABoundedTrace) {
    test::ScopedTrace trace;
    TTMRecurrenceRuleHourly hourly;
    hourly.DumpOccurrences();
    // The trace lines are counted both before and after the weekly dump, so only the second count
    // measures its own lines.
    EXPECT_EQ(trace.lines().size(), 100u); // one new occurrence every day for 430 days, capped
    TTMRecurrenceRuleWeekly weekly;
    weekly.StartDate = at(2005, 11, 25, 9, 0);
    weekly.WeekDays = days({5});
    const std::size_t before = trace.lines().size();
    weekly.DumpOccurrences();
    ASSERT_GT(trace.lines().size(), before + 3);
    // Trace lines begin with a 16-character date and minute stamp, which is what this compares.
    EXPECT_EQ(trace.lines().back().substr(0, 16), "2005-11-25 09:01");
}

// ----- assignment, equality, lists -----

TEST_F(RecurrenceTest, AssignCopiesOwnFieldsOnlyBetweenRulesOfOneKind) {
    TTMRecurrenceRuleMonthly source;
    source.StartDate = at(2026, 5, 1, 8, 0);
    source.EndKind = ekAfterCount;
    source.RepeatCount = 7;
    source.DayOfMonth = 12;
    TTMRecurrenceRuleMonthly sameKind;
    sameKind.Assign(source);
    EXPECT_TRUE(sameKind.IsEqual(source));
    TTMRecurrenceRuleDaily otherKind;
    otherKind.Assign(source);
    // Assign across kinds copies the shared base fields, such as StartDate and RepeatCount, but
    // keeps the target's own kind.
    EXPECT_EQ(otherKind.StartDate, source.StartDate);
    EXPECT_EQ(otherKind.RepeatCount, 7);
    EXPECT_EQ(otherKind.GetKind(), rkDaily);
    // IsEqual also compares kinds, so the copy into the daily rule never equals the monthly
    // source.
    EXPECT_FALSE(otherKind.IsEqual(source));
    sameKind.StartDate += 1.0 / 86400.0; // exact comparison, not to the minute
    EXPECT_FALSE(sameKind.IsEqual(source));
}

TEST_F(RecurrenceTest, ListsCompareByKind) {
    ITMRecurrenceRuleList full;
    full.FillDefaults();
    // FillDefaults gives one rule of each kind 0 to 5, in kind order, so each index equals its
    // kind.
    ASSERT_EQ(full.GetCount(), 6);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(full[k].GetKind(), k);
    ITMRecurrenceRuleList copy(full);
    EXPECT_TRUE(copy.IsEqual(full));
    // Changing the copy's rule makes the lists differ, so copying the list copies its rules
    // instead of sharing them.
    copy.FindByKind(rkWeekly)->StartDate += 1.0;
    EXPECT_FALSE(copy.IsEqual(full));

    ITMRecurrenceRuleList partial;
    for (int k = 0; k < 5; ++k)
        partial.Add(recurrenceRuleFactory().CreateRule(k));
    // Lists of different sizes compare unequal in both directions.
    EXPECT_FALSE(partial.IsEqual(full));
    EXPECT_FALSE(full.IsEqual(partial));
    EXPECT_EQ(partial.FindByKind(rkOnce), nullptr);
    // Adding a kind already present throws, and indexing past the last rule throws
    // EListIndexError.
    EXPECT_THROW(full.Add(recurrenceRuleFactory().CreateRule(0)), EAssertionFailed);
    EXPECT_THROW(full[6], EListIndexError);
}

TEST_F(RecurrenceTest, FactoryTakesKindsModulo128) {
    // Kinds are reduced modulo 128: 130 gives 2, the weekly kind. 6 and -1 give no rule.
    EXPECT_EQ(recurrenceRuleFactory().CreateRule(130)->GetKind(), rkWeekly);
    EXPECT_EQ(recurrenceRuleFactory().CreateRule(6), nullptr);
    EXPECT_EQ(recurrenceRuleFactory().CreateRule(-1), nullptr);
    EXPECT_DOUBLE_EQ(recurrenceRuleFactory().CreateRule(rkOnce)->StartDate, at(2026, 1, 15, 12, 0));
}

// ----- stored forms -----

std::vector<std::uint8_t> savedBody(const TTMRecurrenceRuleBase& rule) {
    // Serialises one rule into a memory stream and returns the bytes written.
    TMemoryStream stream;
    TTMArch arch(stream);
    rule.SaveToArch(arch);
    return stream.data();
}

TEST_F(RecurrenceTest, StoredBodiesHaveTheirFixedSizes) {
    // Body sizes in kind order. The once rule's 24 bytes match the base fields checked below.
    const std::size_t sizes[] = {32, 28, 56, 40, 28, 24};
    for (int kind = 0; kind < 6; ++kind)
        EXPECT_EQ(savedBody(*recurrenceRuleFactory().CreateRule(kind)).size(), sizes[kind]) << kind;

    TTMRecurrenceRuleWeekly weekly;
    weekly.StartDate = 1.0;
    weekly.EndKind = ekOnDate;
    weekly.RepeatCount = -2;
    weekly.WeeklyKind = wkWeekOfMonth;
    weekly.Months = 1U << 12;
    weekly.WeekDays = days({1});
    weekly.WeeksOfMonth = 1U << 5;
    const auto bytes = savedBody(weekly);
    // Values are stored little-endian: 1.0 as a double has 0x3F as its last byte, and -2 as a
    // 32-bit integer has 0xFE first.
    EXPECT_EQ(bytes[7], 0x3F); // 1.0
    EXPECT_EQ(bytes[8], ekOnDate);
    EXPECT_EQ(bytes[12], 0xFE); // -2
    EXPECT_EQ(bytes[24], wkWeekOfMonth);
    EXPECT_EQ(bytes[28], 1); // Weeks
    // Bytes 32 to 43 hold one flag for each month, January first, so month bit 12 sets byte 43.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(bytes[32 + i], i == 11 ? 1 : 0) << "month " << i + 1;
    // Bytes 44 to 50 hold the seven weekday flags from Monday, and bytes 51 to 55 hold the five
    // week-of-month flags, so week bit 5 sets byte 55.
    EXPECT_EQ(bytes[44], 1);
    EXPECT_EQ(bytes[45], 0);
    EXPECT_EQ(bytes[55], 1); // "Last"
}

TEST_F(RecurrenceTest, ListsRoundTripThroughArchiveAndFile) {
    ITMRecurrenceRuleList rules;
    rules.FillDefaults();
    rules.FindByKind(rkHourly)->EndKind = ekAfterCount;
    static_cast<TTMRecurrenceRuleWeekly*>(rules.FindByKind(rkWeekly))->WeekDays = days({2, 4});
    static_cast<TTMRecurrenceRuleMonthly*>(rules.FindByKind(rkMonthly))->DayOfMonth = 17;
    rules.FindByKind(rkOnce)->StartDate = at(2031, 7, 4, 16, 45);

    TMemoryStream stream;
    TTMArch arch(stream);
    rules.SaveToArch(arch);
    // A list stores a 4-byte count, then a 4-byte kind before each body: 4 + 24 + 208 = 236 bytes
    // for six rules.
    EXPECT_EQ(stream.Size(), 4u + 6 * 4 + 32 + 28 + 56 + 40 + 28 + 24);
    stream.Seek(0);
    ITMRecurrenceRuleList loaded;
    loaded.LoadFromArch(arch);
    EXPECT_TRUE(loaded.IsEqual(rules));

    const auto path = (std::filesystem::temp_directory_path() / "qel-Recurrence.dsk").string();
    rules.SaveToFile(path);
    ITMRecurrenceRuleList fromFile;
    fromFile.LoadFromFile(path);
    EXPECT_TRUE(fromFile.IsEqual(rules));
    std::filesystem::remove(path);
    ITMRecurrenceRuleList untouched;
    // Loading from a file that does not exist leaves the list empty and throws nothing.
    untouched.LoadFromFile(path); // no file: nothing happens
    EXPECT_EQ(untouched.GetCount(), 0);
}

TEST_F(RecurrenceTest, StoredListsWithSevenRulesKeepSix) {
    TMemoryStream stream;
    TTMArch arch(stream);
    arch.WriteInt32(7);
    for (int kind : {0, 1, 2, 3, 4, 5, 1}) {
        auto rule = recurrenceRuleFactory().CreateRule(kind);
        arch.WriteInt32(kind);
        rule->SaveToArch(arch);
    }
    // The duplicate seventh rule is dropped, but its body is still read, so the value after the
    // list is read from the right position.
    arch.WriteInt32(0x12345678); // what follows the list is still where it belongs
    stream.Seek(0);
    ITMRecurrenceRuleList rules;
    rules.LoadFromArch(arch);
    EXPECT_EQ(rules.GetCount(), 6);
    EXPECT_EQ(arch.ReadInt32(), 0x12345678);
}

TEST_F(RecurrenceTest, DamagedStoredListsAreReadErrorsAndKeepTheList) {
    // Writes a list header with the given count and kind, followed by a daily body. truncate cuts
    // its last 3 bytes.
    auto listWith = [](std::int32_t count, std::int32_t kind, bool truncate) {
        TMemoryStream stream;
        TTMArch arch(stream);
        arch.WriteInt32(count);
        arch.WriteInt32(kind);
        auto rule = recurrenceRuleFactory().CreateRule(rkDaily);
        rule->SaveToArch(arch);
        auto bytes = stream.takeData();
        if (truncate)
            bytes.resize(bytes.size() - 3);
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"rule kind 7", listWith(1, 7, false)},
        {"negative count", listWith(-1, 1, false)},
        {"truncated body", listWith(1, 1, true)},
        {"count of two billion", listWith(2'000'000'000, 1, false)},
    };
    for (const auto& c : cases) {
        ITMRecurrenceRuleList rules;
        rules.FillDefaults();
        TMemoryStream stream(c.bytes.data(), c.bytes.size());
        TTMArch arch(stream);
        // Each damaged form throws EReadError, and the list keeps the six rules it held before the
        // load.
        EXPECT_THROW(rules.LoadFromArch(arch), EReadError) << c.what;
        EXPECT_EQ(rules.GetCount(), 6) << c.what;
    }
}

// ----- hostile values: each must finish at once with a sane answer -----

TEST_F(RecurrenceTest, ZeroIntervalsNeverRepeat) {
    const TDateTime start = at(2026, 1, 1, 9, 0);
    const TDateTime later = at(2027, 6, 1);
    TTMRecurrenceRuleHourly hourly;
    hourly.Hours = 0;
    hourly.Minutes = 0;
    TTMRecurrenceRuleHourly negative;
    negative.Hours = 0;
    negative.Minutes = -5;
    TTMRecurrenceRuleDaily daily;
    daily.Days = 0;
    TTMRecurrenceRuleWeekly weekly;
    weekly.Weeks = 0;
    TTMRecurrenceRuleAnnually annually;
    // Only the low 16 bits of Years count, so this value acts as zero.
    annually.Years = 0x10000; // zero in its low 16 bits
    for (TTMRecurrenceRuleBase* rule : std::initializer_list<TTMRecurrenceRuleBase*>{
             &hourly, &negative, &daily, &weekly, &annually}) {
        rule->StartDate = start;
        for (std::uint8_t endKind : {ekNever, ekAfterCount, ekOnDate}) {
            rule->EndKind = endKind;
            rule->RepeatCount = 2'000'000'000;
            rule->EndDate = later;
            // For every end kind, a zero or negative interval gives the start as the next
            // occurrence, even from a year and a half later.
            EXPECT_DOUBLE_EQ(rule->GetNextOccurrence(later), start) << int(rule->GetKind()) << "/" << int(endKind);
            EXPECT_DOUBLE_EQ(rule->GetFirstOccurrence(), start);
            EXPECT_FALSE(rule->GetDescription().empty());
        }
    }
}

TEST_F(RecurrenceTest, DayOfMonthOutsideTheMonthIsClamped) {
    TTMRecurrenceRuleMonthly rule;
    rule.StartDate = at(2026, 1, 1, 9, 0);
    rule.DayOfMonth = 0;
    // A day of 0 or below clamps to the 1st. From the 5th, this month's 1st is past, so the answer
    // is the 1st of the next month.
    EXPECT_DOUBLE_EQ(rule.GetNextOccurrence(at(2026, 1, 5)), at(2026, 2, 1, 9, 0));
    rule.DayOfMonth = -2'000'000'000;
    EXPECT_DOUBLE_EQ(rule.GetNextOccurrence(at(2026, 1, 5)), at(2026, 2, 1, 9, 0));
    rule.DayOfMonth = 45;
    // Day 45 clamps to the last day of each month: the 31st in January, the 28th in February.
    EXPECT_DOUBLE_EQ(rule.GetNextOccurrence(at(2026, 1, 5)), at(2026, 1, 31, 9, 0));
    EXPECT_DOUBLE_EQ(rule.GetNextOccurrence(at(2026, 2, 1)), at(2026, 2, 28, 9, 0));
}

TEST_F(RecurrenceTest, HugeRepeatCountsAreBounded) {
    for (int kind = 0; kind < 6; ++kind) {
        auto rule = recurrenceRuleFactory().CreateRule(kind);
        rule->StartDate = at(2026, 1, 1, 9, 0);
        rule->EndKind = ekAfterCount;
        rule->RepeatCount = 2'000'000'000;
        const TDateTime last = rule->GetLastDate();
        // Every kind must return a last date no earlier than its start, even when asked for two
        // billion repeats.
        EXPECT_GE(last, rule->StartDate) << kind;
        const TDateTime next = rule->GetNextOccurrence(at(2030, 1, 1));
        EXPECT_GE(next, rule->StartDate) << kind;
        EXPECT_FALSE(rule->GetDescription().empty());
    }
    // Within the walking limit the count is exact: 20,000 daily occurrences of a weekly rule.
    TTMRecurrenceRuleWeekly weekly;
    weekly.StartDate = at(2026, 1, 1, 9, 0);
    weekly.EndKind = ekAfterCount;
    weekly.RepeatCount = 20000;
    // No weekdays are set, so the rule occurs daily: 20000 occurrences end 19999 days after the
    // start.
    EXPECT_DOUBLE_EQ(weekly.GetLastDate(), at(2026, 1, 1, 9, 0) + 19999);
}

TEST_F(RecurrenceTest, LongSeriesOfWeeklyOccurrencesCountWholeCalendarCycles) {
    // Mondays of odd weeks: about 26 a year, so 30,000 of them span almost three 400-year cycles.
    TTMRecurrenceRuleWeekly odd;
    odd.StartDate = at(1601, 1, 3, 9, 30);
    odd.WeekDays = days({1});
    odd.WeeklyKind = wkOdd;
    odd.EndKind = ekAfterCount;
    odd.RepeatCount = 30000;
    // Walking starts one day before the start so that the start itself counts as the first of the
    // 30000 occurrences.
    TDateTime walked = odd.StartDate - 1.0;
    for (int i = 0; i < odd.RepeatCount; ++i)
        walked = odd.CalcNextOccurrence(walked);
    EXPECT_DOUBLE_EQ(odd.GetLastDate(), walked);

    // Thursdays of ISO week 53 only, from the earliest start a file can hold, two billion times:
    // the series runs past the calendar and ends there at once.
    TTMRecurrenceRuleWeekly sparse;
    // 146097 days is one 400-year Gregorian cycle, so the shift keeps weekdays and ISO week
    // numbers unchanged.
    sparse.StartDate = at(2020, 12, 31, 9, 0) - 146097.0 * 6844; // shifted by whole cycles
    sparse.Weeks = 1000;
    sparse.WeekDays = days({4});
    sparse.EndKind = ekAfterCount;
    sparse.RepeatCount = 2'000'000'000;
    EXPECT_GT(sparse.GetLastDate(), kMaxSerial);
    // The computed end lies past kMaxSerial but within one cycle of it.
    EXPECT_LT(sparse.GetLastDate(), kMaxSerial + 146097.0);
    EXPECT_FALSE(sparse.GetDescription().empty());
}

TEST_F(RecurrenceTest, FarAwayAndNonsenseDates) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (TDateTime start : {-1e9, 1e12, nan, inf, -inf, kMaxSerial, kMinSerial}) {
        for (int kind = 0; kind < 6; ++kind) {
            for (std::uint8_t endKind : {ekNever, ekAfterCount, ekOnDate}) {
                auto rule = recurrenceRuleFactory().CreateRule(kind);
                rule->StartDate = start;
                rule->EndKind = endKind;
                rule->RepeatCount = 50;
                rule->EndDate = at(2026, 1, 1);
                // Only returning matters here: apart from the non-empty description, the results
                // for NaN, infinite and far-off starts are not checked.
                rule->GetNextOccurrence(at(2026, 1, 1));
                rule->GetNextOccurrence(start);
                rule->GetFirstOccurrence();
                rule->IsNeverOccurring();
                EXPECT_FALSE(rule->GetDescription().empty());
            }
        }
    }
    // A start two thousand years ago with a one-minute step is computed, not walked.
    TTMRecurrenceRuleHourly minutely;
    minutely.StartDate = at(26, 1, 1);
    minutely.Hours = 0;
    minutely.Minutes = 1;
    minutely.EndKind = ekOnDate;
    minutely.EndDate = at(2026, 1, 1, 12, 0);
    // The one-minute steps land exactly on EndDate, so asking after the end gives EndDate.
    // EXPECT_NEAR absorbs the floating-point error of stepping across two thousand years.
    EXPECT_NEAR(minutely.GetNextOccurrence(at(2027, 1, 1)), at(2026, 1, 1, 12, 0), 1e-6);
    TTMRecurrenceRuleWeekly weekly;
    weekly.StartDate = at(26, 1, 1, 9, 0);
    weekly.WeekDays = days({3});
    weekly.EndKind = ekOnDate;
    weekly.EndDate = at(9999, 12, 31, 23, 59);
    // Near the calendar's end, the answer must still be a Wednesday occurrence no earlier than the
    // 20th of its last month.
    EXPECT_GE(weekly.GetNextOccurrence(at(9999, 12, 31, 0, 0)), at(9999, 12, 20));
}

} // namespace
} // namespace qel
