/*
 * Checks how filter conditions judge tasks. Each test adds conditions to the fixture's working
 * filter by field name and creates tasks through the fixture. It then asks accepts for one task's
 * verdict, or EvaluateTasks for a verdict per task over the whole list. Date conditions compare
 * whole days, relative periods follow the fixture's clock, and array conditions match keys given
 * as text.
 */
#include "FilterFixture.h"
#include "model/TMCategory.h"

namespace qel::test {
namespace {

using FilterEvaluation = FilterFixture;

TEST_F(FilterEvaluation, EmptyAndDisabledConditionsAcceptEveryTask) {
    ITMTask& plain = newTask();
    ITMTask& done = newTask();
    done.SetDone(true);

    // A date condition in mode dfmNone and a disabled array condition constrain nothing, yet their
    // presence makes the filter non-empty.
    dateCondition("FDueDate"); // empty: mode dfmNone
    arrayCondition("FStatus").AddKey("9", "");
    arrayCondition("FStatus").SetEnabled(false); // would reject every task
    EXPECT_FALSE(work().IsEmpty());
    EXPECT_TRUE(accepts(plain));
    EXPECT_TRUE(accepts(done));

    // Re-enabling the condition rejects the plain task again, so key 9 was only ignored while
    // disabled.
    arrayCondition("FStatus").SetEnabled(true);
    EXPECT_FALSE(accepts(plain));
}

TEST_F(FilterEvaluation, ConditionsCombineWithAnd) {
    auto& status = arrayCondition("FStatus");
    status.AddKey("1", "Open");
    condition<TTMFilterItemField_String>("FTaskName").SetText("rep");

    // The name and status conditions must both hold: each of the two rejected tasks fails exactly
    // one of them.
    ITMTask& both = newTask("Report");
    both.SetStatus(tsOpen);
    ITMTask& wrongName = newTask("Minutes");
    wrongName.SetStatus(tsOpen);
    ITMTask& wrongStatus = newTask("Report");
    EXPECT_TRUE(accepts(both));
    EXPECT_FALSE(accepts(wrongName));
    EXPECT_FALSE(accepts(wrongStatus));
}

TEST_F(FilterEvaluation, OneDateLessWithAndWithoutShowEmpty) {
    auto& due = dateCondition("FDueDate");
    due.SetMode(dfmOneDate);
    due.SetCompareOp(coLess);
    due.SetDateValue(at(2024, 5, 15, 17, 30));
    // The stored value drops the time of day, keeping 15 May at midnight.
    EXPECT_EQ(due.GetDateValue(), at(2024, 5, 15));

    ITMTask& before = taskDue(at(2024, 5, 14, 23, 0));
    ITMTask& sameDay = taskDue(at(2024, 5, 15, 0, 30));
    ITMTask& undated = newTask();
    EXPECT_TRUE(accepts(before));
    // Comparison is by day. 00:30 on the 15th is earlier than 17:30 but falls on the same day, so
    // it isn't less.
    EXPECT_FALSE(accepts(sameDay));
    EXPECT_FALSE(accepts(undated));
    // ShowEmpty lets tasks without a due date through but doesn't widen the date test.
    due.SetShowEmpty(true);
    EXPECT_TRUE(accepts(undated));
    EXPECT_FALSE(accepts(sameDay));
}

TEST_F(FilterEvaluation, EveryCompareOperatorTakesTheTaskDayOnTheLeft) {
    struct Case {
        TCompareOperator op;
        bool dayBefore, sameDay, dayAfter;
    };
    const Case cases[] = {
        {coEqual, false, true, false},   {coNotEqual, true, false, true},
        {coLess, true, false, false},    {coLessOrEqual, true, true, false},
        {coGreater, false, false, true}, {coGreaterOrEqual, false, true, true},
    };
    // The three tasks fall at 23:00 on the 14th, 00:30 on the 15th and 08:00 on the 16th. With the
    // task's day on the left, coLess holds only for the first.
    ITMTask& before = taskDue(at(2024, 5, 14, 23, 0));
    ITMTask& same = taskDue(at(2024, 5, 15, 0, 30));
    ITMTask& after = taskDue(at(2024, 5, 16, 8, 0));
    auto& due = dateCondition("FDueDate");
    due.SetMode(dfmOneDate);
    due.SetDateValue(at(2024, 5, 15));
    for (const Case& c : cases) {
        SCOPED_TRACE(compareOperatorText(c.op));
        due.SetCompareOp(c.op);
        EXPECT_EQ(accepts(before), c.dayBefore);
        EXPECT_EQ(accepts(same), c.sameDay);
        EXPECT_EQ(accepts(after), c.dayAfter);
    }
}

TEST_F(FilterEvaluation, RangeTakesWholeDaysAtBothEnds) {
    auto& due = dateCondition("FDueDate");
    due.SetMode(dfmRange);
    // The 18:00 start and 08:00 end widen to whole days, from 10 March 00:00 to 12 March 23:59, so
    // the minutes just outside each edge fall out.
    due.SetDateFrom(at(2024, 3, 10, 18, 0));
    due.SetDateTo(at(2024, 3, 12, 8, 0));
    const std::pair<TDateTime, bool> cases[] = {
        {at(2024, 3, 9, 23, 59), false}, {at(2024, 3, 10, 0, 0), true},  {at(2024, 3, 11, 12, 0), true},
        {at(2024, 3, 12, 23, 59), true}, {at(2024, 3, 13, 0, 0), false},
    };
    for (const auto& [date, expected] : cases)
        EXPECT_EQ(accepts(taskDue(date)), expected) << date;

    // A range whose start lies after its end matches nothing.
    due.SetDateFrom(at(2024, 3, 12));
    due.SetDateTo(at(2024, 3, 10));
    EXPECT_FALSE(accepts(taskDue(at(2024, 3, 11))));
}

TEST_F(FilterEvaluation, RefilteringTheTaskListGivesEachTasksVerdict) {
    for (int i = 0; i < 40; ++i) {
        // Every fifth task (i = 0, 5, …, 35) has no due date. The others are due i days after 1
        // May and get status i mod 6.
        ITMTask& task = i % 5 == 0 ? newTask() : taskDue(at(2024, 5, 1) + i);
        task.SetStatus(static_cast<std::uint8_t>(i % 6));
    }
    // The vector starts with one stale element, yet the result has exactly 40 entries.
    std::vector<std::uint8_t> verdicts{7};
    filters.EvaluateTasks(*facade.GetTaskManager(), verdicts);
    EXPECT_EQ(verdicts, std::vector<std::uint8_t>(40, 1));

    arrayCondition("FStatus").AddKey("1", "");
    arrayCondition("FStatus").AddKey("2", "");
    auto& due = dateCondition("FDueDate");
    due.SetMode(dfmRelative);
    due.SetRelativePeriod(rpThisMonth);
    filters.EvaluateTasks(*facade.GetTaskManager(), verdicts);
    ASSERT_EQ(verdicts.size(), 40u);
    int shown = 0;
    // The run must agree with per-task evaluation at each index. Dated in May with status 1 or 2
    // are i = 1, 7, 13, 19 and 2, 8, 14, 26; i = 20 and 25 have no date. That gives 8.
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(verdicts[static_cast<std::size_t>(i)],
                  accepts(facade.GetTaskManager()->GetTask(i)) ? 1 : 0);
        shown += verdicts[static_cast<std::size_t>(i)];
    }
    EXPECT_EQ(shown, 8); // status 1 or 2, dated within May
}

TEST(FilterRelativePeriod, DayRanges) {
    struct Case {
        TRelativePeriod period;
        TDateTime today;
        TDateTime first, last;
    };
    const TDateTime wed = at(2024, 5, 15, 9, 30);
    // Weeks run Monday to Sunday, so from Wednesday 15 May this week is the 13th to the 19th.
    // Months follow the calendar: last month from 31 March is all 29 days of February 2024.
    const Case cases[] = {
        {rpYesterday, wed, at(2024, 5, 14), at(2024, 5, 14)},
        {rpToday, wed, at(2024, 5, 15), at(2024, 5, 15)},
        {rpTomorrow, wed, at(2024, 5, 16), at(2024, 5, 16)},
        {rpLastWeek, wed, at(2024, 5, 6), at(2024, 5, 12)},
        {rpLastMonth, wed, at(2024, 4, 1), at(2024, 4, 30)},
        {rpLastYear, wed, at(2023, 1, 1), at(2023, 12, 31)},
        {rpThisWeek, wed, at(2024, 5, 13), at(2024, 5, 19)},
        {rpThisMonth, wed, at(2024, 5, 1), at(2024, 5, 31)},
        {rpThisYear, wed, at(2024, 1, 1), at(2024, 12, 31)},
        {rpNextWeek, wed, at(2024, 5, 20), at(2024, 5, 26)},
        {rpNextMonth, wed, at(2024, 6, 1), at(2024, 6, 30)},
        {rpNextYear, wed, at(2025, 1, 1), at(2025, 12, 31)},
        // Sunday ends its week; January and December step into the neighbouring year.
        {rpThisWeek, at(2024, 5, 19), at(2024, 5, 13), at(2024, 5, 19)},
        {rpLastMonth, at(2024, 1, 10), at(2023, 12, 1), at(2023, 12, 31)},
        {rpNextMonth, at(2024, 12, 5), at(2025, 1, 1), at(2025, 1, 31)},
        {rpLastMonth, at(2024, 3, 31), at(2024, 2, 1), at(2024, 2, 29)},
        {rpLastWeek, at(2024, 1, 3), at(2023, 12, 25), at(2023, 12, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(relativePeriodText(c.period)) + " on " + std::to_string(c.today));
        EXPECT_EQ(relativePeriodRange(c.period, c.today), (TDayRange{c.first, c.last}));
    }
    // Period 12 lies past the last one, 11, so it gives no range and an empty text.
    EXPECT_FALSE(relativePeriodRange(12, wed).has_value());
    EXPECT_EQ(relativePeriodText(11), "Next Year");
    EXPECT_EQ(relativePeriodText(12), "");
    EXPECT_EQ(compareOperatorText(1), "doesn't equal");
}

TEST_F(FilterEvaluation, RelativePeriodFollowsTheCalendarAndAPassFixesTheDay) {
    auto& due = dateCondition("FDueDate");
    due.SetMode(dfmRelative);
    due.SetRelativePeriod(rpToday);
    ITMTask& task = taskDue(at(2024, 5, 15, 23, 0));
    EXPECT_TRUE(accepts(task));

    {
        // While the pass lives, the day it saw at its start stays fixed, so moving the clock past
        // midnight still counts 15 May as today.
        TTMFilterEvaluationPass pass(filters);
        clock.set(at(2024, 5, 16, 0, 5)); // midnight passes during a refilter
        EXPECT_TRUE(accepts(task));
    }
    // Once the pass ends, the clock's 16 May counts, so the task's day is yesterday.
    EXPECT_FALSE(accepts(task));
    due.SetRelativePeriod(rpYesterday);
    EXPECT_TRUE(accepts(task));
}

TEST_F(FilterEvaluation, OpenedAndCompletedDatesAreEmptyUntilTheyHappen) {
    ITMTask& created = newTask();
    ITMTask& opened = newTask();
    opened.SetStatus(tsOpen);
    ITMTask& done = newTask();
    done.SetDone(true);
    // Both dates must fall in this year, and a date that hasn't happened fails its condition.
    for (std::string_view field : {"FDateOpened", "FDateCompletted"}) {
        auto& date = dateCondition(field);
        date.SetMode(dfmRelative);
        date.SetRelativePeriod(rpThisYear);
    }
    EXPECT_FALSE(accepts(created));
    EXPECT_FALSE(accepts(opened)); // not completed
    EXPECT_TRUE(accepts(done));    // completing opens it too

    // With only the opened date tested, the opened task passes and the created one still fails.
    work().RemoveField("FDateCompletted");
    EXPECT_TRUE(accepts(opened));
    EXPECT_FALSE(accepts(created));
}

TEST_F(FilterEvaluation, NameContainsTextWithAsciiCaseFolding) {
    struct Case {
        const char* text;
        const char* name;
        bool expected;
    };
    // Only ASCII letters fold. é matches é in Café but not É in CAFÉ, which only É itself matches.
    const Case cases[] = {
        {"rep", "Weekly Report", true}, {"rep", "REPAIR", true},
        {"rep", "Rapport", false},      {"é", "Café", true},
        {"é", "CAFÉ", false},           {"É", "CAFÉ", true},
    };
    auto& name = condition<TTMFilterItemField_String>("FTaskName");
    for (const Case& c : cases) {
        name.SetText(c.text);
        EXPECT_EQ(accepts(newTask(c.name)), c.expected) << c.text << " in " << c.name;
    }
}

TEST_F(FilterEvaluation, StatusKeysAreDecimalTexts) {
    auto& status = arrayCondition("FStatus");
    status.AddKey("1", "Open");
    status.AddKey("3", "Put On Hold");
    // Each status from tsCreated to tsOk is tried; only those whose decimal text is a key, 1 or 3,
    // pass.
    for (std::uint8_t s = tsCreated; s <= tsOk; ++s) {
        ITMTask& task = newTask();
        task.SetStatus(s);
        EXPECT_EQ(accepts(task), s == tsOpen || s == tsPutOnHold) << int(s);
    }
}

TEST_F(FilterEvaluation, CompletionMatchesOneForDoneAndTwoForOpen) {
    ITMTask& open = newTask();
    ITMTask& done = newTask();
    done.SetDone(true);
    auto& completion = condition<TTMFilterItemField_Integer>("FDone");
    // The condition stays empty until a value is set. Then 1 keeps done tasks and 2 keeps open
    // ones.
    EXPECT_TRUE(completion.IsEmpty());
    completion.SetHasValue(true);
    completion.SetValue(1);
    EXPECT_TRUE(accepts(done));
    EXPECT_FALSE(accepts(open));
    completion.SetValue(2);
    EXPECT_FALSE(accepts(done));
    EXPECT_TRUE(accepts(open));
}

TEST_F(FilterEvaluation, AssignmentListsMatchAnyKey) {
    ITMResource& a = facade.GetResourceManager()->NewResource();
    ITMResource& b = facade.GetResourceManager()->NewResource();
    ITMTask& none = newTask();
    ITMTask& both = newTask();
    ITMTask& onlyB = newTask();
    facade.GetAssignmentManager()->Assign(both, a);
    facade.GetAssignmentManager()->Assign(both, b);
    facade.GetAssignmentManager()->Assign(onlyB, b);

    auto& assignment = arrayCondition("FAssignment");
    // HideEmpty 1 with no keys rejects only unassigned tasks. HideEmpty 0 with key A keeps
    // unassigned tasks and those assigned to A.
    assignment.SetHideEmpty(1);
    EXPECT_FALSE(assignment.IsEmpty());
    EXPECT_FALSE(accepts(none));
    EXPECT_TRUE(accepts(both));
    EXPECT_TRUE(accepts(onlyB));

    assignment.SetHideEmpty(0);
    assignment.AddKey(a.GetId(), "A");
    EXPECT_TRUE(accepts(none));
    EXPECT_TRUE(accepts(both));
    EXPECT_FALSE(accepts(onlyB));
}

TEST_F(FilterEvaluation, CategoryConditionIsPinnedAndFiltersByIdentifier) {
    ITMCategory& root = facade.GetCategoryManager()->GetRoot();
    ITMCategory& home = root.AddChild();
    ITMCategory& work_ = root.AddChild();
    ITMTask& atHome = newTask();
    atHome.SetCategory(&home);
    ITMTask& atWork = newTask();
    atWork.SetCategory(&work_);
    ITMTask& nowhere = newTask();

    auto& category = categoryCondition();
    // The pinned condition is the filter's only field, yet its key leaves the filter empty. A task
    // without a category passes until HideEmpty is set.
    EXPECT_TRUE(category.GetPinned());
    EXPECT_EQ(work().GetFieldCount(), 1);
    category.AddKey(home.GetId(), "");
    EXPECT_TRUE(work().IsEmpty()); // pinned conditions do not count
    EXPECT_TRUE(accepts(atHome));
    EXPECT_FALSE(accepts(atWork));
    EXPECT_TRUE(accepts(nowhere));
    category.SetHideEmpty(1);
    EXPECT_FALSE(accepts(nowhere));
}

} // namespace
} // namespace qel::test
