/*
 * Tests a single task and the task list: defaults at creation, how status, done flag and
 * percentage change together, and when the modification date is stamped. It also covers priority
 * steps, due dates and their texts, state flags, name lookups, identifiers and their index, and
 * CopyFrom. The fixture fixes now at 10:30 on 4 Mar 2024 and lets tests move it with clock.set, so
 * expected dates are written as literals. The expected texts follow the format settings
 * ScopedFormatSettings holds for the test.
 */
#include "model/Task.h"

#include "database/TMFacade.h"
#include "support/TestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace qel {
namespace {

using test::at;

class TaskTest : public ::testing::Test {
protected:
    // Tasks are made through the facade's manager, so each one has a manager and an identifier.
    TTMTask& newTask(const std::string& name = "Task") {
        TTMTask& task = facade.GetTaskManager()->NewTask();
        task.SetName(name);
        return task;
    }

    test::ScopedClock clock{at(2024, 3, 4, 10, 30)};
    test::ScopedFormatSettings format;
    TTMFacade facade;
};

TEST_F(TaskTest, NewTaskHasItsDefaults) {
    const TDateTime created = at(2024, 3, 4, 10, 30);
    TTMTask& task = newTask();
    EXPECT_EQ(task.GetPriority(), tpNormal);
    EXPECT_EQ(task.GetPriorityText(), "Normal");
    EXPECT_EQ(task.GetStatus(), tsCreated);
    EXPECT_EQ(task.GetStatusText(), "Created");
    EXPECT_FALSE(task.GetDone());
    EXPECT_EQ(task.GetComplete(), 0);
    EXPECT_EQ(task.GetCompleteText(), "0 %");
    EXPECT_FALSE(task.GetIsDueDate());
    EXPECT_FALSE(task.GetIsReminder());
    EXPECT_TRUE(task.GetReminderMsgBox());
    EXPECT_EQ(task.GetRemindRelativeValue(), 1);
    EXPECT_EQ(task.GetRemindRelativeKind(), rrMinutes);
    EXPECT_EQ(task.GetReminderKind(), rmOnce);
    // Reminder date and time split the creation moment into its day and its time of day.
    EXPECT_EQ(task.GetReminderDate(), at(2024, 3, 4));
    EXPECT_DOUBLE_EQ(task.GetReminderTime(), timeOf(created));
    EXPECT_EQ(task.GetAlarmTime(), 0.0);
    EXPECT_EQ(task.GetAlarmBaseDate(), created);
    EXPECT_EQ(task.GetActiveRuleKind(), rkOnce);
    EXPECT_EQ(task.GetLastRecurrenceKind(), rkOnce);
    EXPECT_EQ(task.GetRules().GetCount(), 6);
    // The stored due date holds only the day, while GetDueDate reads back the full creation time.
    EXPECT_EQ(task.GetStoredDueDate(), at(2024, 3, 4));
    EXPECT_EQ(task.GetDueDate(), created);
    for (TDateTime date :
         {task.GetDateCreated(), task.GetDateOpened(), task.GetDateCompleted(), task.GetDateModified()})
        EXPECT_EQ(date, created);
    EXPECT_TRUE(task.GetResourcesDirty());
    EXPECT_FALSE(task.GetFillingFromEditor());
    EXPECT_EQ(task.GetManager(), facade.GetTaskManager());
    EXPECT_EQ(task.GetCategory(), nullptr);
    EXPECT_EQ(task.GetDateCreatedText(), "04/03/2024 10:30");
    // The opened and completed dates hold the creation time, yet their texts are empty on a new
    // task.
    EXPECT_EQ(task.GetDateOpenedText(), "");
    EXPECT_EQ(task.GetDateCompletedText(), "");
    EXPECT_EQ(task.GetDueDateText(), "");
    EXPECT_EQ(task.GetDaysLeftText(), "");
    EXPECT_EQ(task.GetTimeLeftText(), "");
    EXPECT_EQ(task.GetReminderText(), "");
    EXPECT_EQ(task.GetStateText(), "");
    EXPECT_EQ(task.GetStateFlags(), 0U);
}

enum class Action { Status, Done };

// One row of the table holds the start status and percentage, an action with its value, and the
// state expected after it.
struct Transition {
    const char* what;
    std::uint8_t startStatus;
    std::int32_t startComplete;
    Action action;
    std::uint8_t value; // the status, or 1/0 for done
    std::uint8_t status;
    std::int32_t complete;
    bool done;
    bool opensNow;     // DateOpened stamped by the action
    bool completesNow; // DateCompleted stamped by the action
};

// Google Test calls this to name a row by its label when printing parameters.
void PrintTo(const Transition& row, std::ostream* out) {
    *out << row.what;
}

class TaskTransitions : public TaskTest, public ::testing::WithParamInterface<Transition> {};

TEST_P(TaskTransitions, CoupleStatusDoneAndPercent) {
    const Transition& t = GetParam();
    TTMTask& task = newTask();
    task.SetComplete(t.startComplete);
    task.SetStatus(t.startStatus);
    // The percentage is set again after the status, since a status change can overwrite it, as the
    // BackToCreated row shows with 0.
    task.SetComplete(t.startComplete);
    // The reminder starts on so the last check can see whether the action turned it off.
    task.SetIsReminder(true);
    const TDateTime opened = task.GetDateOpened();
    const TDateTime completed = task.GetDateCompleted();
    const TDateTime later = at(2024, 3, 5, 8, 0);
    clock.set(later);

    if (t.action == Action::Status)
        task.SetStatus(t.value);
    else
        task.SetDone(t.value != 0);

    EXPECT_EQ(task.GetStatus(), t.status);
    EXPECT_EQ(task.GetComplete(), t.complete);
    EXPECT_EQ(task.GetDone(), t.done);
    EXPECT_EQ(task.GetDateOpened(), t.opensNow ? later : opened);
    EXPECT_EQ(task.GetDateCompleted(), t.completesNow ? later : completed);
    EXPECT_EQ(task.GetDateModified(), later);
    // Finishing a task switches its reminder off.
    EXPECT_EQ(task.GetIsReminder(), !t.completesNow);
}

// Open keeps the percentage within 1..99, so 0 becomes 1 and 100 becomes 99. Ok and Cancelled
// force 100 and done. OkFromCreated also stamps the opened date, while the rows starting at Open
// or Waiting stamp only the completed date. Created resets the percentage to 0.
INSTANTIATE_TEST_SUITE_P(
    Table, TaskTransitions,
    ::testing::Values(
        Transition{"OpenFromNothing", tsCreated, 0, Action::Status, tsOpen, tsOpen, 1, false, true, false},
        Transition{"OpenFromFull", tsCreated, 100, Action::Status, tsOpen, tsOpen, 99, false, true, false},
        Transition{"WaitingKeepsPercent", tsCreated, 40, Action::Status, tsWaiting, tsWaiting, 40, false,
                   false, false},
        Transition{"OkFromCreated", tsCreated, 10, Action::Status, tsOk, tsOk, 100, true, true, true},
        Transition{"CancelFromOpen", tsOpen, 30, Action::Status, tsCancelled, tsCancelled, 100, true, false,
                   true},
        Transition{"BackToCreated", tsOk, 100, Action::Status, tsCreated, tsCreated, 0, false, false, false},
        Transition{"DoneWhileWaiting", tsWaiting, 40, Action::Done, 1, tsOk, 100, true, false, true},
        // Undone goes back to "Open", whose percentage lies within 1..99.
        Transition{"UndoneReopens", tsOk, 100, Action::Done, 0, tsOpen, 1, false, false, false},
        Transition{"UndoneKeepsPartialPercent", tsOk, 60, Action::Done, 0, tsOpen, 60, false, false, false}),
    [](const ::testing::TestParamInfo<Transition>& row) { return std::string(row.param.what); });

// At 09:00 on 6 Mar the second SetPriority changes nothing, but the first SetNote does, stamping 6
// Mar. On 7 Mar the unchanged note, the rich note, the creation date and the resource names leave
// the stamp alone, though the rich note is stored.
TEST_F(TaskTest, SetterStampsModificationOnlyOnRealChange) {
    TTMTask& task = newTask();
    clock.set(at(2024, 3, 5, 9, 0));
    task.SetPriority(tpHigh);
    EXPECT_EQ(task.GetDateModified(), at(2024, 3, 5, 9, 0));
    clock.set(at(2024, 3, 6, 9, 0));
    task.SetPriority(tpHigh);
    task.SetNote({"same"});
    clock.set(at(2024, 3, 7, 9, 0));
    task.SetNote({"same"});
    task.SetRichNote({"{\\rtf1 same}"});
    task.SetDateCreated(at(2020, 1, 1));
    task.SetResourceNames("Bob");
    EXPECT_EQ(task.GetDateModified(), at(2024, 3, 6, 9, 0));
    EXPECT_EQ(task.GetRichNote(), TTextLines{"{\\rtf1 same}"});
}

TEST_F(TaskTest, PriorityStepsStopAtTheEnds) {
    struct Case {
        std::uint8_t start;
        bool up;
        std::uint8_t expected;
    };
    // From Normal one step up gives High and one step down gives Low. Urgent and Lowest are the
    // ends and stay put.
    for (const Case& c : {Case{tpUrgent, true, tpUrgent}, Case{tpLowest, false, tpLowest},
                          Case{tpNormal, true, tpHigh}, Case{tpNormal, false, tpLow}}) {
        TTMTask& task = newTask();
        task.SetPriority(c.start);
        c.up ? task.PriorityUp() : task.PriorityDown();
        EXPECT_EQ(task.GetPriority(), c.expected) << int(c.start) << (c.up ? " up" : " down");
    }
}

TEST_F(TaskTest, DueDateOfRecurringTaskFollowsItsRule) {
    TTMTask& task = newTask();
    task.SetIsDueDate(true);
    task.SetDueDate(at(2024, 3, 8, 14, 0));
    EXPECT_EQ(task.GetDueDate(), at(2024, 3, 8, 14, 0));
    EXPECT_EQ(task.GetDueDateText(), "08/03/2024 14:00:00");

    // Once the task recurs daily, SetDueDate still stores its argument, but GetDueDate returns the
    // daily rule's start date.
    task.SetActiveRuleKind(rkDaily);
    task.GetRules().FindByKind(rkDaily)->StartDate = at(2024, 3, 10, 9, 0);
    task.SetDueDate(at(2024, 4, 1));
    EXPECT_EQ(task.GetStoredDueDate(), at(2024, 4, 1));
    EXPECT_EQ(task.GetDueDate(), at(2024, 3, 10, 9, 0));
}

TEST_F(TaskTest, DaysLeftCountsWholeCalendarDays) {
    struct Case {
        TDateTime due;
        std::int64_t days;
    };
    // With now at 10:30 on 4 Mar, only the calendar day counts. 23:59 the same day gives 0, and
    // 23:59 the day before gives -1 though it is 10.5 hours back. Midnight the next day gives 1
    // after 13.5 hours, and 08:00 today, already past, still gives 0.
    for (const Case& c : {Case{at(2024, 3, 4, 23, 59), 0}, Case{at(2024, 3, 3, 23, 59), -1},
                          Case{at(2024, 3, 5, 0, 0), 1}, Case{at(2024, 3, 4, 8, 0), 0}}) {
        TTMTask& task = newTask();
        task.SetIsDueDate(true);
        task.SetDueDate(c.due);
        EXPECT_EQ(task.GetDaysLeft(), c.days);
        EXPECT_EQ(task.GetDaysLeftText(), std::to_string(c.days));
    }
}

TEST_F(TaskTest, TimeTextsUseTheirModes) {
    TTMTask& task = newTask();
    task.SetIsDueDate(true);
    task.SetDueDate(at(2024, 3, 5, 12, 0));
    // From 10:30 on 4 Mar to 12:00 on 5 Mar is one day, one hour and thirty minutes.
    EXPECT_EQ(task.GetTimeLeftText(), "1d 1h 30m");

    task.SetEstimatedTime(1.0 + 23.0 / 24.0 + 45.0 / 1440.0);
    task.SetActualTime(1.0 + 1.0 / 24.0 + 5.0 / 1440.0);
    const EDurationMode saved = estimatedTimeDurationMode();
    EXPECT_EQ(saved, EDurationMode::InHours);
    // In hours mode, 1 day 1 hour 5 minutes reads as 25h 5m.
    EXPECT_EQ(task.GetActualTimeText(), "25h 5m");
    setEstimatedTimeDurationMode(EDurationMode::InDays);
    // In days mode, minutes are not shown, and 1d 23h 45m reads as 2d 0h, the 45 minutes carrying
    // up to a whole day.
    EXPECT_EQ(task.GetEstimatedTimeText(), "2d 0h");
    // The mode is held outside the task, so it is put back for the tests that follow.
    setEstimatedTimeDurationMode(saved);
}

TEST_F(TaskTest, StateFlagsAndTextNameWhatTheTaskCarries) {
    TTMTask& task = newTask();
    task.SetNote({"call back"});
    task.SetIsReminder(true);
    task.SetActiveRuleKind(rkWeekly);
    task.SetHyperlink("https://example.org");
    // Recurring without a due date: the text says so, the flag needs the due date as well.
    EXPECT_EQ(task.GetStateText(), "Note;Alarm;Recurrence;Link;");
    EXPECT_EQ(task.GetStateFlags(), tsfNote | tsfReminder | tsfLink);
    task.SetIsDueDate(true);
    EXPECT_EQ(task.GetStateFlags(), tsfNote | tsfReminder | tsfRecurrence | tsfLink);
}

TEST_F(TaskTest, NamesIgnoreTheTopBitAndStayEmptyBeyondTheEnumeration) {
    // The top bit 0x80 is masked off before the name is looked up, and a value past the
    // enumeration, such as 9, gives an empty name.
    EXPECT_EQ(priorityName(0x80 | tpUrgent), "Urgent");
    EXPECT_EQ(statusName(0x80 | tsPutOnHold), "Put On Hold");
    EXPECT_EQ(statusName(9), "");
}

TEST_F(TaskTest, SetIdKeepsTheIndexCurrentAndIdentifiersUnique) {
    TTMTask& a = newTask("A");
    TTMTask& b = newTask("B");
    const std::string oldId = a.GetId();
    const std::string newId = "{11111111-2222-3333-4444-555555555555}";
    // SetId moves the task's entry in the manager's index: the new identifier finds it and the old
    // one no longer does.
    a.SetId(newId);
    EXPECT_EQ(facade.GetTaskManager()->FindTask(newId), &a);
    EXPECT_EQ(facade.GetTaskManager()->FindTask(oldId), nullptr);

    // Taking another task's identifier gives a fresh one instead: both stay findable.
    b.SetId(newId);
    EXPECT_NE(b.GetId(), newId);
    EXPECT_EQ(facade.GetTaskManager()->FindTask(newId), &a);
    EXPECT_EQ(facade.GetTaskManager()->FindTask(b.GetId()), &b);
}

TEST(TaskList, IdentifierIndexFindsEveryTaskThroughRemovalsAnywhere) {
    // Fixed identifiers, so that the index lays its entries out the same way on every run.
    auto idOf = [](int n) {
        char text[40];
        std::snprintf(text, sizeof text, "{00000000-0000-0000-0000-%012d}", n);
        return std::string(text);
    };
    constexpr int count = 2000;
    TTMTaskList list;
    for (int n = 0; n < count; ++n)
        ASSERT_EQ(list.NewTask(idOf(n)).GetId(), idOf(n));
    std::set<std::string> removed;
    auto checkAll = [&] {
        for (int n = 0; n < count; ++n) {
            const TTMTask* found = list.FindTask(idOf(n));
            if (removed.count(idOf(n)))
                ASSERT_EQ(found, nullptr) << n;
            else
                ASSERT_TRUE(found && found->GetId() == idOf(n)) << n;
        }
    };
    for (int step = 0; step < 1500; ++step) {
        // Multiplying the step by 7919 and taking it modulo the shrinking count scatters removals
        // over the list: step 0 takes position 0, and step 1 takes 7919 % 1999 = 1922.
        const int position = static_cast<int>((static_cast<long>(step) * 7919) % list.GetCount());
        removed.insert(list.Extract(position)->GetId());
        if (step % 250 == 0)
            checkAll();
    }
    checkAll();
    // Identifiers given up are free again, and taken as they are.
    for (const std::string& id : removed)
        ASSERT_EQ(list.NewTask(id).GetId(), id);
    removed.clear();
    checkAll();
    EXPECT_EQ(list.GetCount(), count);
}

TEST_F(TaskTest, CopyFromTakesEveryFieldButIdentityAndTheAssignments) {
    TTMTask& source = newTask("Source");
    ITMCategory& category = facade.GetCategoryManager()->GetRoot().AddChild();
    source.SetCategory(&category);
    source.SetNote({"a", "b"});
    source.SetStatus(tsWaiting);
    source.SetComplete(40);
    source.SetIsDueDate(true);
    source.SetDueDate(at(2024, 4, 1, 9, 0));
    source.SetIsReminder(true);
    source.SetReminderKind(rmRelative);
    source.SetRemindRelativeKind(rrHours);
    source.SetRemindRelativeValue(2);
    // Recalculating the alarm sets it two hours before the 09:00 due time, which the copy must
    // carry as 07:00.
    source.RecalcAlarm();
    source.SetHyperlink("x");
    source.SetEstimatedTime(0.5);
    ITMResource& resource = facade.GetResourceManager()->NewResource();
    resource.SetName("Ann");
    facade.GetAssignmentManager()->Assign(source, resource);

    clock.set(at(2024, 3, 9));
    TTMTask& copy = newTask("Other");
    copy.CopyFrom(source);

    // The copy keeps its own identifier and takes the name, category, note, state, due date and
    // alarm of the source.
    EXPECT_NE(copy.GetId(), source.GetId());
    EXPECT_EQ(copy.GetName(), "Source");
    EXPECT_EQ(copy.GetCategory(), &category);
    EXPECT_EQ(copy.GetNote(), source.GetNote());
    EXPECT_EQ(copy.GetStatus(), tsWaiting);
    EXPECT_EQ(copy.GetComplete(), 40);
    EXPECT_EQ(copy.GetDueDate(), at(2024, 4, 1, 9, 0));
    EXPECT_EQ(copy.GetAlarmTime(), at(2024, 4, 1, 7, 0));
    EXPECT_EQ(copy.GetAlarmBaseDate(), source.GetAlarmBaseDate());
    EXPECT_TRUE(copy.GetRules().IsEqual(source.GetRules()));
    EXPECT_EQ(copy.GetHyperlink(), "x");
    EXPECT_EQ(copy.GetEstimatedTime(), 0.5);
    // The clock was moved to 9 Mar before copying, yet the copy's modification date equals the
    // source's.
    EXPECT_EQ(copy.GetDateModified(), source.GetDateModified());
    EXPECT_EQ(facade.GetAssignmentManager()->GetResourceNamesText(copy), "Ann");
}

} // namespace
} // namespace qel
