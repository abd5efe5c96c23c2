/*
 * Tests task reminders and recurring tasks through a facade, using a fixed test clock and fixed
 * format settings. RecalcAlarm derives a task's alarm time, either from a relative offset before
 * the due date or from a fixed reminder date and time. CheckReminders fires any alarm that is due
 * and reports each check to the reminder listener. Marking a recurring task done appends a
 * finished copy and moves the task to its next occurrence; it finishes the task itself when no
 * later occurrence exists. A recording object serves both as reminder listener and model listener,
 * so its lines show firing, checks and list changes in order.
 */
#include "model/Reminder.h"

#include "database/TMFacade.h"
#include "support/ModelEvents.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

using test::at;
using Lines = std::vector<std::string>;

class ReminderTest : public ::testing::Test {
protected:
    ReminderTest() {
        // The same recorder hears reminders and task-list changes, so its lines mix "fired",
        // "checked", "added" and "changed".
        tasks().SetReminderListener(&events);
        tasks().AddListener(events);
        // Each fixture makes a fresh child category, which completed copies must keep.
        category = &facade.GetCategoryManager()->GetRoot().AddChild();
    }

    TTMTaskManager& tasks() { return *facade.GetTaskManager(); }

    // A task due at the instant, with a relative reminder the given hours before it.
    TTMTask& dueTask(const std::string& name, TDateTime due, int hoursBefore = 1) {
        TTMTask& task = tasks().NewTask();
        task.SetName(name);
        task.SetCategory(category);
        task.SetIsDueDate(true);
        task.SetDueDate(due);
        task.SetIsReminder(true);
        task.SetReminderKind(rmRelative);
        task.SetRemindRelativeKind(rrHours);
        task.SetRemindRelativeValue(hoursBefore);
        return task;
    }

    // Makes the task recur by the rule of the kind, starting at start; returns the rule.
    template <class Rule>
    Rule& recur(TTMTask& task, std::uint8_t kind, TDateTime start) {
        task.SetActiveRuleKind(kind);
        // The reference cast throws std::bad_cast if the rule found for the kind is not a Rule.
        auto& rule = dynamic_cast<Rule&>(*task.GetRules().FindByKind(kind));
        rule.StartDate = start;
        // Recalculating after setting the start lets the due date and alarm follow the rule.
        task.RecalcAlarm();
        return rule;
    }

    // Names, due dates and states of all tasks in list order.
    std::string describe() {
        std::string text;
        for (int i = 0; i < tasks().GetCount(); ++i) {
            const ITMTask& task = tasks().GetTask(i);
            // Completed copies are appended, so the text shows the task moved on first and its
            // finished copies after it, in completion order.
            text += task.GetName() + " " + formatDateTime("dd/mm hh:nn", task.GetDueDate()) +
                    (task.GetDone() ? " done" : "") + (task.IsRecurring() ? " recurring" : "") + ";";
        }
        return text;
    }

    test::ScopedClock clock{at(2024, 3, 1, 8, 0)};
    test::ScopedFormatSettings format;
    TTMFacade facade;
    ITMCategory* category = nullptr;
    test::ModelEvents events;
};

TEST_F(ReminderTest, RelativeReminderFiresOnceForAPlainTask) {
    TTMTask& task = dueTask("Plain", at(2024, 3, 4, 10, 0));
    task.RecalcAlarm();
    // Due at 10:00 with a reminder one hour before gives an alarm at 09:00.
    EXPECT_EQ(task.GetAlarmTime(), at(2024, 3, 4, 9, 0));
    EXPECT_EQ(task.GetReminderText(), "04/03/2024 09:00:00");

    // At 08:59 nothing fires; at 09:00 it fires, so an alarm equal to the clock counts as due; at
    // 09:01 nothing fires again.
    clock.set(at(2024, 3, 4, 8, 59));
    tasks().CheckReminders();
    clock.set(at(2024, 3, 4, 9, 0));
    tasks().CheckReminders();
    clock.set(at(2024, 3, 4, 9, 1));
    tasks().CheckReminders();

    EXPECT_EQ(events.lines, (Lines{"checked", "fired Plain", "checked", "checked"}));
    // A one-off reminder is switched off once fired, and its alarm is cleared to zero.
    EXPECT_FALSE(task.GetIsReminder());
    EXPECT_EQ(task.GetAlarmTime(), 0.0);
}

TEST_F(ReminderTest, RelativeReminderOfARecurringTaskStaysEnabled) {
    TTMTask& task = dueTask("Daily", 0.0);
    // The due date of zero given above is replaced by the rule's start, so the alarm again lands
    // one hour before 10:00.
    recur<TTMRecurrenceRuleDaily>(task, rkDaily, at(2024, 3, 4, 10, 0));
    EXPECT_EQ(task.GetAlarmTime(), at(2024, 3, 4, 9, 0));

    clock.set(at(2024, 3, 4, 9, 30));
    tasks().CheckReminders();
    // The second check fires nothing: the alarm was cleared, although the reminder stays on for
    // later occurrences.
    tasks().CheckReminders();

    EXPECT_EQ(events.lines, (Lines{"fired Daily", "checked", "checked"}));
    EXPECT_TRUE(task.GetIsReminder());
    EXPECT_EQ(task.GetAlarmTime(), 0.0);
    EXPECT_EQ(task.GetReminderText(), "");
}

TEST_F(ReminderTest, AlarmsThatMustNotFire) {
    TTMTask& noDueDate = dueTask("NoDue", at(2024, 3, 4, 10, 0));
    noDueDate.SetIsDueDate(false);
    noDueDate.RecalcAlarm();
    // With no due date, a relative reminder has nothing to count back from, so no alarm is set.
    EXPECT_EQ(noDueDate.GetAlarmTime(), 0.0);

    TTMTask& done = dueTask("Done", at(2024, 3, 4, 10, 0));
    done.RecalcAlarm();
    done.SetDone(true);
    EXPECT_FALSE(done.GetIsReminder());

    TTMTask& fixed = tasks().NewTask();
    fixed.SetName("Fixed");
    fixed.SetIsReminder(true);
    // A fixed alarm takes its day from the reminder date and its time of day from the reminder
    // time, so 17:45 and the other date are both dropped, giving 08:15.
    fixed.SetReminderDate(at(2024, 3, 4, 17, 45));
    fixed.SetReminderTime(at(2024, 1, 1, 8, 15));
    fixed.RecalcAlarm();
    EXPECT_EQ(fixed.GetAlarmTime(), at(2024, 3, 4, 8, 15));

    // Without a listener nothing is checked, so nothing is consumed.
    clock.set(at(2024, 3, 5));
    tasks().SetReminderListener(nullptr);
    tasks().CheckReminders();
    EXPECT_EQ(fixed.GetAlarmTime(), at(2024, 3, 4, 8, 15));

    tasks().SetReminderListener(&events);
    // The alarm, kept while no one listened, now fires once.
    tasks().CheckReminders();
    EXPECT_EQ(events.lines, (Lines{"fired Fixed", "checked"}));
    EXPECT_FALSE(fixed.GetIsReminder());
}

TEST_F(ReminderTest, CompletingAWeeklyTaskLeavesAFinishedCopyAndMovesOn) {
    TTMTask& task = dueTask("Weekly", 0.0);
    auto& rule = recur<TTMRecurrenceRuleWeekly>(task, rkWeekly, at(2024, 3, 4, 10, 0)); // a Monday
    rule.WeekDays = 1U << 1;                                                            // Mondays
    task.SetStatus(tsOpen);
    task.SetComplete(50);
    task.SetActualTime(0.25);
    task.RecalcAlarm();
    // Earlier lines are taken off, so the final expectation covers only what completion produces.
    events.take();

    // Completion appends a finished copy at index 1 and moves the task a week on to the next
    // Monday, keeping its 10:00 time.
    task.SetDone(true);

    ASSERT_EQ(tasks().GetCount(), 2);
    TTMTask& copy = tasks().GetTask(1);
    EXPECT_EQ(copy.GetName(), "Weekly");
    EXPECT_TRUE(copy.GetDone());
    EXPECT_FALSE(copy.IsRecurring());
    EXPECT_EQ(copy.GetDueDate(), at(2024, 3, 4, 10, 0));
    // The copy is marked finished: status OK, 100 percent, reminder off, with the actual time it
    // had.
    EXPECT_EQ(copy.GetStatus(), tsOk);
    EXPECT_EQ(copy.GetComplete(), 100);
    EXPECT_EQ(copy.GetActualTime(), 0.25);
    EXPECT_FALSE(copy.GetIsReminder());
    EXPECT_EQ(copy.GetCategory(), category);

    EXPECT_FALSE(task.GetDone());
    EXPECT_TRUE(task.IsRecurring());
    EXPECT_EQ(task.GetDueDate(), at(2024, 3, 11, 10, 0));
    // The moving task starts afresh, with status, progress and actual time reset, and its alarm
    // recomputed an hour before the new due date.
    EXPECT_EQ(task.GetStatus(), tsCreated);
    EXPECT_EQ(task.GetComplete(), 0);
    EXPECT_EQ(task.GetActualTime(), 0.0);
    EXPECT_TRUE(task.GetIsReminder());
    EXPECT_EQ(task.GetAlarmTime(), at(2024, 3, 11, 9, 0));
    EXPECT_EQ(task.GetAlarmBaseDate(), at(2024, 3, 11, 10, 0));
    EXPECT_EQ(events.lines, (Lines{"added Weekly@1", "changed Weekly@0", "checked"}));
}

TEST_F(ReminderTest, ADailyTaskEndingAfterThreeRepeatsLeavesThreeFinishedTasks) {
    TTMTask& task = dueTask("Daily", 0.0);
    auto& rule = recur<TTMRecurrenceRuleDaily>(task, rkDaily, at(2024, 3, 4, 9, 0));
    rule.EndKind = ekAfterCount;
    rule.RepeatCount = 3;

    // After the third completion no occurrence is left, so the task itself stays first and is
    // done, with the two earlier copies after it.
    for (int i = 0; i < 3; ++i)
        tasks().ToggleDone(0);

    EXPECT_EQ(describe(), "Daily 06/03 09:00 done;Daily 04/03 09:00 done;Daily 05/03 09:00 done;");
}

TEST_F(ReminderTest, ATaskEndingOnADateFinishesAtItsLastOccurrence) {
    TTMTask& task = dueTask("Daily", 0.0);
    auto& rule = recur<TTMRecurrenceRuleDaily>(task, rkDaily, at(2024, 3, 4, 9, 0));
    rule.EndKind = ekOnDate;
    // The end falls at noon on the second day, so its 09:00 occurrence still counts but none after
    // it.
    rule.EndDate = at(2024, 3, 5, 12, 0);

    tasks().ToggleDone(0);
    EXPECT_EQ(describe(), "Daily 05/03 09:00 recurring;Daily 04/03 09:00 done;");
    // No occurrence lies before the end date, so this completion finishes the task instead of
    // adding a copy.
    tasks().ToggleDone(0);
    EXPECT_EQ(describe(), "Daily 05/03 09:00 done;Daily 04/03 09:00 done;");
}

TEST_F(ReminderTest, AStartOffThePatternStillMovesToTheNextOccurrence) {
    TTMTask& task = dueTask("Monthly", 0.0);
    auto& rule = recur<TTMRecurrenceRuleMonthly>(task, rkMonthly, at(2024, 1, 10, 9, 0));
    rule.DayOfMonth = 15;
    // The start falls before day 15, so the first due date is the 15th of the same month.
    ASSERT_EQ(task.GetDueDate(), at(2024, 1, 15, 9, 0));

    // Each completion moves to day 15 of the following month.
    task.SetDone(true);
    EXPECT_EQ(describe(), "Monthly 15/02 09:00 recurring;Monthly 15/01 09:00 done;");
    task.SetDone(true);
    EXPECT_EQ(describe(), "Monthly 15/03 09:00 recurring;Monthly 15/01 09:00 done;Monthly 15/02 09:00 done;");
}

TEST_F(ReminderTest, ARuleWithoutALaterOccurrenceEndsWithTheCompletedOne) {
    TTMTask& task = dueTask("Stuck", 0.0);
    auto& rule = recur<TTMRecurrenceRuleDaily>(task, rkDaily, at(2024, 3, 4, 9, 0));
    // With zero days between occurrences the rule gives no later one, so completion just finishes
    // the task.
    rule.Days = 0;

    task.SetDone(true);

    EXPECT_EQ(describe(), "Stuck 04/03 09:00 done;");
}

TEST_F(ReminderTest, NoCompletionWhileTheEditorFillsTheTask) {
    TTMTask& task = dueTask("Edited", 0.0);
    recur<TTMRecurrenceRuleDaily>(task, rkDaily, at(2024, 3, 4, 9, 0));
    // While the editor fills the task, setting it done must not start completion.
    task.SetFillingFromEditor(true);
    task.SetDone(true);
    EXPECT_EQ(describe(), "Edited 04/03 09:00 recurring;");
    task.SetFillingFromEditor(false);
    // Once filling ends, setting the status to OK counts as completion: a done copy is added and
    // the task moves to the next day with its status and progress reset.
    task.SetStatus(tsOk);
    EXPECT_EQ(describe(), "Edited 05/03 09:00 recurring;Edited 04/03 09:00 done;");
    EXPECT_EQ(task.GetStatus(), tsCreated);
    EXPECT_EQ(task.GetComplete(), 0);
}

} // namespace
} // namespace qel
