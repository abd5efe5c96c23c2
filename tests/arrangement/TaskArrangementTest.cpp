/*
 * Tests TTaskArrangement over a data source built on an in-memory task database. The tests cover
 * sorting by each column's compare rule, grouping with captions and counts, footer and group
 * summaries, a row filter, nested groups, and what a rebuild leaves behind. Each test adds tasks
 * through db and sets sort, group or summary columns on rows. It then calls a Rebuild before
 * reading the display order, because the arrangement does not follow later task changes until it
 * is rebuilt. The sort cases run as a parameterized suite, and each case uses the same four tasks.
 */
#include "arrangement/TaskArrangement.h"

#include "model/Task.h"
#include "support/TaskListDatabase.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace qel::test {
namespace {

// Members are built in declaration order, and each one uses the one before it: the source reads
// db.facade, and rows reads the source.
class TaskArrangementTest : public ::testing::Test {
protected:
    TaskListDatabase db;
    TTMTaskDataSource source{&db.facade};
    // Arranged once the tests have added their tasks.
    TTaskArrangement rows{source};

    // Rebuilds from the Filter stage, so added or deleted tasks are taken in before sorting and
    // grouping are redone.
    void rebuild() { rows.Rebuild(TTaskArrangement::EStage::Filter); }

    // The names of the task rows in display order.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        // VisibleTask can return null for a task deleted since the last rebuild, so names() is
        // read only after a rebuild.
        for (int i = 0; i < rows.VisibleTaskCount(); ++i)
            result.push_back(rows.VisibleTask(i)->GetName());
        return result;
    }
};

// One sort scenario: a label for output, the sort columns as (column, descending) pairs, and the
// expected names in display order.
struct SortCase {
    const char* what;
    std::vector<TArrangeColumn> sorting;
    std::vector<std::string> expected;
};

// Lets gtest print a parameter by its label instead of its bytes.
void PrintTo(const SortCase& c, std::ostream* os) {
    *os << c.what;
}

class TaskArrangementSortTest : public TaskArrangementTest, public ::testing::WithParamInterface<SortCase> {};

// The manual order is cherry, Banana, apple, date. Example for priority ascending: the Low tasks
// cherry and apple come before the Urgent tasks Banana and date, and ties keep the manual order,
// giving cherry, apple, Banana, date.
TEST_P(TaskArrangementSortTest, SortsByTheColumnsCompareRule) {
    db.add("cherry", fields().priority(tpLow).due(at(2024, 5, 18, 8)).category(db.home));
    db.add("Banana", fields().priority(tpUrgent).category(db.reports));
    db.add("apple", fields().priority(tpLow).due(at(2024, 5, 14, 8)).category(db.work));
    ITMTask& none = db.add("date", fields().priority(tpUrgent).due(at(2024, 5, 16, 8)));
    // Clears the category of "date" so the category sort meets an empty cell, which sorts first.
    none.SetCategory(nullptr);
    const SortCase& c = GetParam();
    rows.SetSortColumns(c.sorting);
    rebuild();
    EXPECT_EQ(names(), c.expected) << c.what;
}

// Test names use the case index because the labels contain spaces; PrintTo shows the label in
// failures. For time left, now is 15 May 12:00: apple is -1.17 days, Banana 0, date +0.83 and
// cherry +2.83.
INSTANTIATE_TEST_SUITE_P(
    Columns, TaskArrangementSortTest,
    ::testing::Values(
        SortCase{"names without regard to case", {{tcName, false}}, {"apple", "Banana", "cherry", "date"}},
        SortCase{
            "priority, ties in manual order", {{tcPriority, false}}, {"cherry", "apple", "Banana", "date"}},
        SortCase{"priority descending, then name",
                 {{tcPriority, true}, {tcName, false}},
                 {"Banana", "date", "apple", "cherry"}},
        // "Banana" has no due date: it sorts by its raw time left (its creation instant, now).
        SortCase{
            "time left, also of empty cells", {{tcTimeLeft, false}}, {"apple", "Banana", "date", "cherry"}},
        SortCase{
            "days left, empty cells first", {{tcDaysLeft, false}}, {"Banana", "apple", "date", "cherry"}},
        // Tree order: Work, Reports (below Work), Home; no category first.
        SortCase{
            "category by the tree's order", {{tcCategory, false}}, {"date", "apple", "Banana", "cherry"}},
        SortCase{"note cannot be sorted", {{tcNote, false}}, {"cherry", "Banana", "apple", "date"}}),
    [](const auto& param) { return "Case" + std::to_string(param.index); });

// Four tasks, three of them due on two days and one with no due date.
TEST_F(TaskArrangementTest, GroupingByDueDateAndTimePutsTwoTimesOfOneDayIntoOneGroup) {
    db.add("Morning", fields().due(at(2024, 5, 16, 9, 0)));
    db.add("Next day", fields().due(at(2024, 5, 17, 9, 0)));
    db.add("Evening", fields().due(at(2024, 5, 16, 17, 0)));
    db.add("Someday");
    rows.SetGroupColumns({{tcDueDateTime, false}});

    rebuild();
    // Three groups: one for the empty cell, one for 16 May, one for 17 May.
    ASSERT_EQ(rows.TopGroupCount(), 3);
    // Tasks without a due date come first, in a group of their own.
    EXPECT_EQ(rows.GroupCaption(0), "Due Date&Time:  (1)");
    EXPECT_EQ(rows.GroupCaption(1), "Due Date&Time: 16/05/2024 (2)");
    EXPECT_EQ(rows.GroupCaption(2), "Due Date&Time: 17/05/2024 (1)");
    // Inside the group the manual order stays: the day is the key, not the time.
    EXPECT_EQ(names(), (std::vector<std::string>{"Someday", "Morning", "Evening", "Next day"}));
    // Display row 2 is "Evening", which lies in group 1, the 16 May group.
    EXPECT_EQ(rows.GroupOfOrder(2), 1);

    // Sorted, not grouped, the same column compares the full date and time.
    rows.SetGroupColumns({});
    // Sorted descending, the full date and time order the tasks, and the task without a due date
    // ends up last.
    rows.SetSortColumns({{tcDueDateTime, true}});
    rebuild();
    EXPECT_EQ(names(), (std::vector<std::string>{"Next day", "Evening", "Morning", "Someday"}));
}

// Completed tasks have no time left, so both done tasks share the empty group with the task that
// has no due date.
TEST_F(TaskArrangementTest, GroupingByTimeLeftPutsEveryEmptyCellIntoOneGroup) {
    ScopedDurationMode mode(EDurationMode::Default);
    db.add("No due date");
    db.add("Done early", fields().due(at(2024, 5, 10, 9, 0)).done());
    db.add("Open", fields().due(at(2024, 5, 16, 12, 0)));
    db.add("Done late", fields().due(at(2024, 5, 20, 9, 0)).done());
    rows.SetGroupColumns({{tcTimeLeft, false}});

    rebuild();
    ASSERT_EQ(rows.TopGroupCount(), 2);
    EXPECT_EQ(rows.GroupCaption(0), "Time Left:  (3)");
    // "Open" is due 16 May 12:00 and now is 15 May 12:00, so exactly one day is left, shown as "1d
    // 0m".
    EXPECT_EQ(rows.GroupCaption(1), "Time Left: 1d 0m (1)");
    EXPECT_EQ(names(), (std::vector<std::string>{"No due date", "Done early", "Done late", "Open"}));
}

TEST_F(TaskArrangementTest, FooterAndGroupSummariesFollowTheDisplayRules) {
    // Fixes the duration text format used by the expected strings.
    ScopedDurationMode mode(EDurationMode::Default);
    db.add("One", fields().priority(tpHigh).estimated(1.0 / 24));
    db.add("Two", fields().priority(tpHigh).estimated(2.0 / 24));
    db.add("Three", fields().priority(tpLow).estimated(1.5));
    rebuild();

    EXPECT_EQ(rows.FooterText(tcName), "Count: 3");
    // The estimates are 1h, 2h and 1.5 days (36h), which sum to 39h, shown as 1d 15h 0m. A column
    // with no summary set shows empty.
    EXPECT_EQ(rows.FooterText(tcEstimatedTime), "1d 15h 0m");
    EXPECT_EQ(rows.FooterText(tcActualTime), " 0m");
    EXPECT_EQ(rows.FooterText(tcPriority), "");

    // Min is 1h, Max is 36h, and the average is 39h / 3 = 13h. A Count summary shows the bare
    // number, unlike the name column's default "Count: 3".
    const struct {
        ESummaryKind kind;
        const char* text;
    } cases[] = {{ESummaryKind::Min, "Min:  1h 0m"},
                 {ESummaryKind::Max, "Max: 1d 12h 0m"},
                 {ESummaryKind::Average, "AVG:  13h 0m"},
                 {ESummaryKind::Count, "3"}};
    for (const auto& c : cases) {
        rows.SetFooterSummary(tcEstimatedTime, c.kind);
        EXPECT_EQ(rows.FooterText(tcEstimatedTime), c.text);
    }
    rows.SetFooterSummary(tcPriority, ESummaryKind::Max);
    // The maximum priority shows the raw number (High is 3), not the priority name.
    EXPECT_EQ(rows.FooterText(tcPriority), "Max: 3");

    // Grouping by priority descending puts High (One and Two, summing to 3h) in group 0 and Low
    // (Three, 36h) in group 1.
    rows.SetGroupColumns({{tcPriority, true}});
    rebuild();
    rows.SetGroupSummary(tcEstimatedTime, ESummaryKind::Sum);
    EXPECT_EQ(rows.GroupCaption(0), "Priority: High (2)");
    EXPECT_EQ(rows.GroupSummaryText(0, tcEstimatedTime), " 3h 0m");
    EXPECT_EQ(rows.GroupSummaryText(1, tcEstimatedTime), "1d 12h 0m");
    EXPECT_EQ(rows.GroupSummaryText(1, tcPriority), "") << "no group summary under the column";
}

TEST_F(TaskArrangementTest, RowFilterNestedGroupsAndWhatARebuildLeavesBehind) {
    db.add("A", fields().priority(tpHigh).category(db.home));
    db.add("B", fields().priority(tpLow).category(db.work));
    db.add("C", fields().priority(tpHigh).category(db.home));
    db.add("D", fields().priority(tpHigh).category(db.work));
    db.add("Hidden", fields().priority(tpHigh).category(db.work));
    // The filter gets one accepted slot per task, in manager order. Writing 0 hides the task from
    // every later stage and from the counts.
    rows.SetRowFilter([](const ITMTaskManager& tasks, std::vector<std::uint8_t>& accepted) {
        for (int i = 0; i < tasks.GetCount(); ++i)
            accepted[static_cast<std::size_t>(i)] = tasks.GetTask(i).GetName() != "Hidden";
    });
    // Unusable and repeated columns are dropped: the "Done" check box cannot group.
    EXPECT_TRUE(rows.SetGroupColumns(
        {{tcPriority, true}, {tcDone, false}, {tcCategory, false}, {tcPriority, false}}));
    EXPECT_EQ(rows.GetGroupColumns(), (std::vector<TArrangeColumn>{{tcPriority, true}, {tcCategory, false}}));
    // Returns false when the cleaned list equals the current one.
    EXPECT_FALSE(rows.SetGroupColumns({{tcPriority, true}, {tcCategory, false}})) << "nothing changed";
    rebuild();

    // High comes first because of the descending sort. Inside it, Work (D) comes before Home (A,
    // C), and Low holds B alone.
    EXPECT_EQ(names(), (std::vector<std::string>{"D", "A", "C", "B"}));
    EXPECT_EQ(rows.FooterText(tcName), "Count: 4") << "the hidden task is not counted";
    ASSERT_EQ(rows.TopGroupCount(), 2);
    const auto& groups = rows.Groups();
    // Five groups: High, High/Work, High/Home, Low and Low/Work. GroupOfOrder gives the innermost
    // group of a row.
    ASSERT_EQ(groups.size(), 5u);
    EXPECT_EQ(groups[0].ChildCount, 2);
    // Categories group in the category tree's order: "Work" before "Home".
    EXPECT_EQ(rows.GroupCaption(groups[0].FirstChild), "Category: Work (1)");
    EXPECT_EQ(rows.GroupCaption(groups[0].FirstChild + 1), "Category: Home (2)");
    EXPECT_EQ(rows.GroupOfOrder(2), groups[0].FirstChild + 1);
    EXPECT_EQ(rows.GroupOfOrder(3), static_cast<int>(groups.size()) - 1);

    // Rebuilding from the Sort stage hands the previous groups to the snapshot before replacing
    // them. The filter result is kept, so "Hidden" stays out.
    TTaskArrangement::TGroupSnapshot previous;
    rows.SetGroupColumns({});
    rows.Rebuild(TTaskArrangement::EStage::Sort, &previous);
    EXPECT_EQ(previous.Groups.size(), 5u);
    EXPECT_TRUE(rows.Groups().empty());
    EXPECT_EQ(rows.GroupOfOrder(0), -1);
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C", "D"}));

    // A task deleted before the next refilter reads as nothing, never as freed memory.
    db.tasks().DeleteTaskAt(0);
    EXPECT_EQ(rows.VisibleTask(0), nullptr);
    EXPECT_EQ(rows.VisibleTaskCount(), 4);
    rebuild();
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "C", "D"}));
}

} // namespace
} // namespace qel::test
