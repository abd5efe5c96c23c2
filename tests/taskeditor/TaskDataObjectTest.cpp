// The working copy of a task: built from the task, applied back in the editor's order.

#include "views/taskeditor/TaskDataObject.h"

#include "model/TMAssignment.h"
#include "model/TMResource.h"
#include "model/TMUpdateBracket.h"
#include "scheduling/TMRecurrenceRule.h"
#include "support/TaskListDatabase.h"

#include <cmath>
#include <gtest/gtest.h>

namespace qel {
namespace {

using test::TaskListDatabase;

// Fixture over a fresh task list database. The helpers reach the facade's resource, assignment and
// category managers, so each test sees the same managers that ApplyTaskData writes to.
class TaskDataObjectTest : public ::testing::Test {
protected:
    ITMResourceManager& resources() { return *db.facade.GetResourceManager(); }
    ITMAssignmentManager& assignments() { return *db.facade.GetAssignmentManager(); }
    // The bracket object lives for the whole call, so ApplyTaskData always runs inside an update
    // bracket on the facade, the same way for every test.
    void apply(const TTaskDataObject& data, ITMTask& task) {
        TTMUpdateBracket bracket(db.facade);
        ApplyTaskData(data, task, *db.facade.GetCategoryManager(), resources(), assignments());
    }

    TaskListDatabase db;
};

TEST_F(TaskDataObjectTest, ACopyAppliedToANewTaskGivesTheSameTask) {
    ITMTask& source = db.add("Plan the release", test::TaskFields().priority(tpHigh).due(db.kNow + 3));
    source.SetNote({"first line", "second line"});
    source.SetHyperlink("https://example.org");
    source.SetStatus(tsOpen);
    source.SetComplete(40);
    source.SetEstimatedTime(0.5);
    assignments().Assign(source, *db.bob);

    // Both resources of the database appear in Resources, with Checked showing assignment. Only
    // Bob was assigned, so the first entry is unchecked and the second is checked. The Name is
    // streamed so that a failure shows which resource it was.
    const TTaskDataObject data = TaskDataOf(source, resources(), assignments());
    ASSERT_EQ(data.Resources.size(), 2u);
    EXPECT_EQ(data.Resources[0].Checked, false) << data.Resources[0].Name;
    EXPECT_EQ(data.Resources[1].Checked, true) << data.Resources[1].Name;

    // The target starts with another name and default fields, so every field asserted below has to
    // come through data. The category is expected to be db.work although the test never sets it,
    // so it comes from the source task as db.add created it.
    ITMTask& copy = db.add("empty");
    apply(data, copy);
    EXPECT_EQ(copy.GetName(), "Plan the release");
    EXPECT_EQ(copy.GetCategory(), db.work);
    EXPECT_EQ(copy.GetPriority(), tpHigh);
    EXPECT_EQ(copy.GetNote(), (TTextLines{"first line", "second line"}));
    EXPECT_TRUE(copy.GetIsDueDate());
    EXPECT_EQ(copy.GetDueDate(), db.kNow + 3);
    EXPECT_EQ(copy.GetStatus(), tsOpen);
    EXPECT_EQ(copy.GetComplete(), 40);
    EXPECT_EQ(copy.GetHyperlink(), "https://example.org");
    EXPECT_EQ(copy.GetEstimatedTime(), 0.5);
    EXPECT_FALSE(assignments().IsAssigned(&copy, db.ann));
    EXPECT_TRUE(assignments().IsAssigned(&copy, db.bob));
    // The modified date after apply equals db.kNow, which is the same clock value the fixture uses
    // for due dates.
    EXPECT_EQ(copy.GetDateModified(), db.kNow);
}

TEST_F(TaskDataObjectTest, OnlyAChangeOfWhatTheAlarmDependsOnMovesIt) {
    ITMTask& task = db.add("Call the printer", test::TaskFields().due(db.kNow + 1));
    task.SetIsReminder(true);
    // std::floor drops the time of day, so the reminder falls on the day after kNow's day at
    // 09:00. RecalcAlarm derives the alarm from these fields, and it must be positive for the rest
    // of the test to mean anything.
    task.SetReminderDate(std::floor(db.kNow) + 1);
    task.SetReminderTime(encodeTime(9, 0, 0));
    task.RecalcAlarm();
    const TDateTime alarm = task.GetAlarmTime();
    ASSERT_GT(alarm, 0.0);
    // Moved by hand, as a snooze would: only a reminder change recomputes it.
    task.SetAlarmTime(alarm + 0.25);

    TTaskDataObject data = TaskDataOf(task, resources(), assignments());
    // Only the priority differs from the task, so apply has no reminder change to react to.
    data.Priority = tpUrgent;
    apply(data, task);
    EXPECT_EQ(task.GetAlarmTime(), alarm + 0.25) << "a new priority leaves the alarm where it is";

    // The new reminder time makes apply recompute the alarm and drop the +0.25 shift. The expected
    // value is the reminder date, floor(kNow) + 1, plus the 10:30 time fraction.
    data.ReminderTime = encodeTime(10, 30, 0);
    apply(data, task);
    EXPECT_EQ(task.GetAlarmTime(), std::floor(db.kNow) + 1 + encodeTime(10, 30, 0));
}

TEST_F(TaskDataObjectTest, ARecurringTaskMarkedDoneLeavesAFinishedCopyAndMovesOn) {
    ITMTask& task = db.add("Weekly report", test::TaskFields().due(db.kNow));
    TTaskDataObject data = TaskDataOf(task, resources(), assignments());
    // The test needs the rule of kind 1 to exist among the working copy's rules, and it makes that
    // rule the active one and the last recurrence kind.
    TTMRecurrenceRuleBase* daily = data.Rules.FindByKind(1);
    ASSERT_NE(daily, nullptr);
    daily->SetStartDate(db.kNow);
    data.ActiveRuleKind = 1;
    data.LastRecurrenceKind = 1;
    data.Status = tsOk;
    data.Complete = 100;
    // By the table in the last test, tsOk with 100 percent gives Done = true.
    data.Done = IsDoneState(data.Status, data.Complete);
    const int before = db.tasks().GetCount();
    apply(data, task);
    // Applying a done recurring task adds exactly one task, the finished occurrence. The edited
    // task itself is reopened, and its due date moves past kNow.
    EXPECT_EQ(db.tasks().GetCount(), before + 1) << "the finished occurrence";
    EXPECT_FALSE(task.GetDone());
    EXPECT_GT(task.GetDueDate(), db.kNow);
}

// A status counts as done only if it is cancelled or ok, or if it reaches 100 percent. Open at 99
// percent is not done, while open at 100 percent is.
TEST(TaskDoneState, CancelledOkAndAHundredPercentAreDone) {
    const struct {
        std::uint8_t status;
        std::int32_t complete;
        bool done;
    } cases[] = {{tsCreated, 0, false},   {tsOpen, 99, false},    {tsOpen, 100, true}, {tsWaiting, 50, false},
                 {tsPutOnHold, 0, false}, {tsCancelled, 0, true}, {tsOk, 100, true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsDoneState(c.status, c.complete), c.done) << int(c.status) << " " << c.complete;
}

} // namespace
} // namespace qel
