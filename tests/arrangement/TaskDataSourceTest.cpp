/*
 * Tests TTMTaskDataSource, which exposes the facade's tasks as records in task-manager order. It
 * gives raw values by item number, display text by column, group texts, note text and sort keys.
 * The fixture database supplies categories, people and a clock standing at 15 May 2024 12:00.
 * GetValue and SetValue address tasks by record index, while ValueOf, DisplayText and the other
 * per-task calls take the task itself.
 */
#include "arrangement/TaskDataSource.h"

#include "model/Task.h"
#include "support/TaskListDatabase.h"

#include <gtest/gtest.h>

namespace qel::test {
namespace {

class TaskDataSourceTest : public ::testing::Test {
protected:
    TaskListDatabase db;
    TTMTaskDataSource source{&db.facade};
};

// The record key is the task's identifier, and values come back as a variant holding the item's
// type.
TEST_F(TaskDataSourceTest, RecordsAreTheTasksInManagerOrderKeyedByIdentifier) {
    ITMTask& first = db.add("First");
    db.add("Second");
    EXPECT_EQ(source.GetRecordCount(), 2);
    EXPECT_EQ(source.GetRecordKey(0), first.GetId());
    EXPECT_EQ(std::get<std::string>(source.GetValue(1, tfName)), "Second");
    // Outside the range (a refresh may be pending) and unknown items: null.
    EXPECT_TRUE(isNull(source.GetValue(2, tfName)));
    EXPECT_EQ(source.GetRecordTask(-1), nullptr);
    EXPECT_TRUE(isNull(source.GetValue(0, 10)));
    EXPECT_TRUE(isNull(source.GetValue(0, 26)));
}

TEST_F(TaskDataSourceTest, ItemValuesFollowTheTaskState) {
    ITMTask& task = db.add("Plan", fields().priority(tpHigh).due(at(2024, 5, 20, 9, 30)));
    db.facade.GetAssignmentManager()->Assign(task, *db.ann);
    db.facade.GetAssignmentManager()->Assign(task, *db.bob);

    // Priority is given as its number: High is 3.
    EXPECT_EQ(std::get<std::int64_t>(source.ValueOf(task, tfPriority)), 3);
    EXPECT_EQ(std::get<TTaskDateTimeValue>(source.ValueOf(task, tfDueDateTime)).Value,
              at(2024, 5, 20, 9, 30));
    // The due-date item keeps only the day; the time of day is dropped.
    EXPECT_EQ(std::get<TTaskDateTimeValue>(source.ValueOf(task, tfDueDate)).Value, at(2024, 5, 20));
    EXPECT_EQ(std::get<std::int64_t>(source.ValueOf(task, tfDaysLeft)), 5);
    EXPECT_DOUBLE_EQ(std::get<double>(source.ValueOf(task, tfTimeLeft)),
                     at(2024, 5, 20, 9, 30) - at(2024, 5, 15, 12));
    EXPECT_EQ(std::get<std::string>(source.ValueOf(task, tfCategory)), "Work");
    EXPECT_EQ(std::get<std::string>(source.ValueOf(task, tfCategoryId)), db.work->GetId());
    // Resources are joined with ", " in assignment order, and departments follow the same order.
    EXPECT_EQ(std::get<std::string>(source.ValueOf(task, tfResources)), "Ann, Bob");
    EXPECT_EQ(std::get<std::string>(source.ValueOf(task, tfDepartments)), "Sales, IT");
    // Still "Created": no opening date; not done: no completion date; no reminder time.
    EXPECT_TRUE(isNull(source.ValueOf(task, tfDateOpened)));
    EXPECT_TRUE(isNull(source.ValueOf(task, tfDateCompleted)));
    EXPECT_TRUE(isNull(source.ValueOf(task, tfReminderTime)));

    // Writing item 5 completes the task; a completed task has no time or days left.
    EXPECT_TRUE(source.SetValue(0, tfDone, TTaskValue(true)));
    EXPECT_TRUE(task.GetDone());
    // The name cannot be written through the data source.
    EXPECT_FALSE(source.SetValue(0, tfName, TTaskValue(std::string("x"))));
    EXPECT_EQ(std::get<TTaskDateTimeValue>(source.ValueOf(task, tfDateCompleted)).Value,
              TaskListDatabase::kNow);
    EXPECT_TRUE(isNull(source.ValueOf(task, tfTimeLeft)));
    EXPECT_TRUE(isNull(source.ValueOf(task, tfDaysLeft)));
}

struct DisplayCase {
    const char* what;
    int column;
    const char* text;
};

void PrintTo(const DisplayCase& c, std::ostream* os) {
    *os << c.what;
}

class TaskDataSourceDisplayTest : public TaskDataSourceTest,
                                  public ::testing::WithParamInterface<DisplayCase> {};

// Due 14 May 8:40 and seen from 15 May 12:00, the task is late by 1d 3h 20m.
TEST_P(TaskDataSourceDisplayTest, ShowsTheColumnsText) {
    // Overdue by one day, three hours and twenty minutes; estimated exactly one hour.
    ITMTask& task =
        db.add("Report", fields().priority(tpUrgent).due(at(2024, 5, 14, 8, 40)).estimated(1.0 / 24));
    task.SetComplete(40);
    task.SetStatus(tsWaiting);
    // Default mode puts a leading blank before a duration under one day (" 1h 0m").
    ScopedDurationMode mode(EDurationMode::Default);
    const DisplayCase& c = GetParam();
    EXPECT_EQ(source.DisplayText(task, c.column), c.text) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Columns, TaskDataSourceDisplayTest,
                         ::testing::Values(DisplayCase{"time left when overdue", tcTimeLeft, "-1d 3h 20m"},
                                           DisplayCase{"days left rounded down", tcDaysLeft, "-1"},
                                           DisplayCase{"date and time", tcDueDateTime, "14/05/2024 08:40:00"},
                                           DisplayCase{"date only", tcDueDate, "14/05/2024"},
                                           DisplayCase{"priority name", tcPriority, "Urgent"},
                                           DisplayCase{"status name", tcStatus, "Waiting"},
                                           DisplayCase{"complete", tcComplete, "40 %"},
                                           DisplayCase{"category name", tcCategory, "Work"},
                                           DisplayCase{"estimated time in the default mode", tcEstimatedTime,
                                                       " 1h 0m"},
                                           DisplayCase{"a check box has no text", tcDone, ""}),
                         [](const auto& param) { return "Case" + std::to_string(param.index); });

// A task without a due date shows empty due cells and is never overdue.
TEST_F(TaskDataSourceTest, ATaskWithoutDueDateShowsEmptyDueCellsButSortsByItsRawTimeLeft) {
    ITMTask& task = db.add("Someday");
    for (const int column : {tcDueDateTime, tcDueDate, tcTimeLeft, tcDaysLeft})
        EXPECT_EQ(source.DisplayText(task, column), "") << column;
    EXPECT_FALSE(source.IsOverdue(task));
    // Called before NumericKey, which then gives the raw due value minus now even though the cell
    // is empty.
    source.PrepareKeys();
    // Its once rule starts at its creation: the time left is that instant minus now.
    EXPECT_DOUBLE_EQ(source.NumericKey(task, tcTimeLeft, false), task.GetDueDate() - TaskListDatabase::kNow);
}

TEST_F(TaskDataSourceTest, EstimatedTimeFollowsTheChosenDurationMode) {
    ITMTask& task = db.add("Call", fields().estimated(1.0 / 24));
    {
        // The inner scope switches to the hours mode only for this check. After it, the default
        // mode adds the leading blank.
        ScopedDurationMode mode(EDurationMode::InHours);
        EXPECT_EQ(source.DisplayText(task, tcEstimatedTime), "1h 0m");
    }
    ScopedDurationMode mode(EDurationMode::Default);
    EXPECT_EQ(source.DisplayText(task, tcEstimatedTime), " 1h 0m");
}

TEST_F(TaskDataSourceTest, GroupRowsShowTheWholeDayAndTheCategoryPath) {
    ITMTask& task = db.add("Minutes", fields().due(at(2024, 5, 16, 17, 0)).category(db.reports));
    // A group row for the date-and-time column shows only the day, so tasks of one day share it.
    EXPECT_EQ(source.GroupValueText(task, tcDueDateTime), "16/05/2024");
    EXPECT_EQ(source.GroupValueText(task, tcCategory), db.reports->GetDisplayText());
    EXPECT_NE(db.reports->GetDisplayText(), "Reports") << "the path is part of the group text";
    // The reminder cell stays empty.
    task.SetIsReminder(true);
    task.SetAlarmTime(at(2024, 5, 16, 8, 0));
    // The reminder cell shows nothing even with an alarm set, while the raw value keeps the time.
    EXPECT_EQ(source.DisplayText(task, tcReminderTime), "");
    EXPECT_EQ(std::get<TTaskDateTimeValue>(source.ValueOf(task, tfReminderTime)).Value,
              at(2024, 5, 16, 8, 0));
}

TEST_F(TaskDataSourceTest, TheNoteIsPlainWithoutTrailingBlanksOrTheFormattedText) {
    ITMTask& task = db.add("Noted");
    task.SetNote({"first line", "second line  ", "   "});
    task.SetRichNote({"{\\rtf1 first line}"});
    // Lines are joined with CRLF, trailing blanks are trimmed, and the all-blank last line is
    // dropped.
    EXPECT_EQ(source.NoteText(task), "first line\r\nsecond line");
    source.SetNoteAsPlainText(false);
    // With plain text off, the formatted note is returned, each line ending in CRLF.
    EXPECT_EQ(source.NoteText(task), "{\\rtf1 first line}\r\n");
}

} // namespace
} // namespace qel::test
