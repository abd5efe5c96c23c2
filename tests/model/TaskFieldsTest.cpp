/*
 * Checks the table of task fields and the two readers built on it. taskFieldValue returns a
 * variant holding a string, a 64-bit integer or a TTaskDateTimeValue, or null where the task lacks
 * the data. taskFieldText returns the text a report shows. Tasks come from the support database,
 * whose add takes a name and an optional fields() builder.
 */
#include "model/TaskFields.h"

#include "model/TMAssignment.h"
#include "support/TaskListDatabase.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace qel::test {
namespace {

TEST(TaskFieldsTest, NumbersAndIdentifiersFindTheirFieldOnce) {
    std::set<int> numbers;
    std::set<std::string> identifiers;
    for (const TTaskField& field : taskFields()) {
        EXPECT_TRUE(numbers.insert(field.Field).second) << field.Identifier;
        EXPECT_TRUE(identifiers.insert(std::string(field.Identifier)).second) << field.Identifier;
        // Comparing addresses shows that both lookups hand back the table entry itself, so every
        // number and every identifier leads to exactly one entry.
        EXPECT_EQ(findTaskField(field.Field), &field);
        EXPECT_EQ(findTaskFieldByIdentifier(field.Identifier), &field);
    }
    EXPECT_EQ(findTaskField(tfDueDateTime)->Caption, "Due Date&Time");
    // 10 is no field, nor are numbers past the last one.
    for (const int unknown : {-1, 10, 26, 1000})
        EXPECT_EQ(findTaskField(unknown), nullptr) << unknown;
    EXPECT_EQ(findTaskFieldByIdentifier("duedatetime"), nullptr) << "identifiers compare exactly";
}

TEST(TaskFieldsTest, ValuesAreNullWhereTheTaskHasNoneAndTextsReadAsReportsShowThem) {
    TaskListDatabase db;
    ITMTask& open = db.add("Write report", fields().priority(tpHigh).due(at(2024, 5, 17, 9, 30)));
    open.SetNote({"first", "second  "});
    ITMTask& done = db.add("Filed", fields().category(db.home).done());
    ITMTask& bare = db.add("Someday");
    // With the category cleared, tfCategory is among the null values checked below.
    bare.SetCategory(nullptr);

    EXPECT_EQ(std::get<std::string>(taskFieldValue(open, tfName)), "Write report");
    EXPECT_EQ(std::get<std::int64_t>(taskFieldValue(open, tfPriority)), tpHigh);
    EXPECT_EQ(std::get<TTaskDateTimeValue>(taskFieldValue(open, tfDueDateTime)).Value,
              at(2024, 5, 17, 9, 30));
    // Due Date drops the time of day, so the due value 17 May 09:30 reads back as midnight of 17
    // May.
    EXPECT_EQ(std::get<TTaskDateTimeValue>(taskFieldValue(open, tfDueDate)).Value, at(2024, 5, 17));
    // The expected 2 assumes the support database's clock stands two calendar days before 17 May.
    EXPECT_EQ(std::get<std::int64_t>(taskFieldValue(open, tfDaysLeft)), 2);
    // Note lines are joined with CR LF into one string.
    EXPECT_EQ(std::get<std::string>(taskFieldValue(open, tfNote)), "first\r\nsecond")
        << "without trailing blanks";
    for (const ETaskField field :
         {tfDueDateTime, tfDueDate, tfTimeLeft, tfDaysLeft, tfCategory, tfDateCompleted})
        EXPECT_TRUE(isNull(taskFieldValue(bare, field))) << findTaskField(field)->Identifier;
    EXPECT_EQ(std::get<std::string>(taskFieldValue(done, tfCategory)), "Home");
    EXPECT_FALSE(isNull(taskFieldValue(done, tfDateCompleted)));

    EXPECT_EQ(taskFieldText(open, tfPriority), "High");
    EXPECT_EQ(taskFieldText(open, tfDueDateTime), "17/05/2024 09:30:00");
    EXPECT_EQ(taskFieldText(open, tfDone), "Uncomplete");
    EXPECT_EQ(taskFieldText(done, tfDone), "Complete");
    EXPECT_EQ(taskFieldText(open, tfStatus), "Created");
    // Null values read as empty text.
    EXPECT_EQ(taskFieldText(bare, tfCategory), "");
    EXPECT_EQ(taskFieldText(bare, tfDueDateTime), "");
}

TEST(TaskFieldsTest, ResourceTextsFollowTheAssignments) {
    TaskListDatabase db;
    ITMTask& task = db.add("Plan");
    ITMAssignmentManager& assignments = *db.facade.GetAssignmentManager();
    EXPECT_EQ(taskFieldText(task, tfResources), "");
    assignments.Assign(task, *db.ann);
    assignments.Assign(task, *db.bob);
    // Names are joined with a comma and a space in the order the assignments were made, and
    // departments follow the same order.
    EXPECT_EQ(taskFieldText(task, tfResources), "Ann, Bob");
    EXPECT_EQ(std::get<std::string>(taskFieldValue(task, tfDepartments)), "Sales, IT");
}

} // namespace
} // namespace qel::test
