/*
 * These tests exercise the task grid model over a grid database through a task data source. The
 * model is only created when build() is called, after the test has added its tasks. Tests then
 * read it through Qt item roles and through the model's own task lookups: VisibleTask for the flat
 * order of task rows, and IndexOfTask and IndexOfOrder to find a task's cell inside the group
 * tree. The suite covers Qt's model tester through sorting, grouping, filtering and refreshes. It
 * also covers nested group captions and counts, and expansion, focus and selection surviving
 * rebuilds. Further cases cover per-cell roles, rows of tasks deleted before a refresh, and
 * ticking Done.
 */
#include "views/taskgrid/TaskGridModel.h"

#include "TaskGridTestSupport.h"
#include "model/Task.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QFont>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace qel::test {
namespace {

using TSort = TTMTaskGridModel::TSortColumn;

// Members are built in declaration order, so the data source exists before the model that build()
// makes from it. They are destroyed in reverse, so the model goes first.
class TaskGridModelTest : public ::testing::Test {
protected:
    GridDatabase db;
    TTMTaskDataSource source{&db.facade};
    std::unique_ptr<TTMTaskGridModel> model;

    // Replaces any earlier model, so a test calls it once its tasks are in the database.
    void build() { model = std::make_unique<TTMTaskGridModel>(source); }

    // The names of the task rows in display order.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        // Only task rows are counted, not group rows. Under grouping this gives the tasks in
        // display order, flattened across the groups.
        for (int i = 0; i < model->VisibleTaskCount(); ++i)
            result.push_back(model->VisibleTask(i)->GetName());
        return result;
    }
    QString text(const QModelIndex& index, int role = Qt::DisplayRole) const {
        return model->data(index, role).toString();
    }
    // Finds the task's cell wherever the current grouping puts it, including inside nested groups.
    QModelIndex cell(const ITMTask& task, int column) const { return model->IndexOfTask(task, column); }
};

TEST_F(TaskGridModelTest, PassesTheModelTesterFlatSortedGroupedAndThroughRefreshes) {
    // Twelve tasks, named "Task 11" down to "Task 0". Priority cycles through 0 to 5. Every third
    // task, starting with the first, has no due date. Categories alternate, and i = 0, 5 and 10
    // are done. For example, i = 4 gives "Task 7" with priority 4, due 14 May at 13:00, in
    // db.reports, not done, with an estimate of 4/24.
    for (int i = 0; i < 12; ++i)
        db.add("Task " + std::to_string(11 - i),
               fields()
                   .priority(static_cast<std::uint8_t>(i % 6))
                   .due(i % 3 ? std::optional<TDateTime>(at(2024, 5, 14 + i % 4, 9 + i)) : std::nullopt)
                   .category(i % 2 ? db.home : db.reports)
                   .done(i % 5 == 0)
                   .estimated(i / 24.0));
    bool hideDone = false;
    build();
    // The filter writes one flag per task, in task-manager order. hideDone is captured by
    // reference, so flipping it only takes effect at the next Refresh.
    model->SetRowFilter([&](const ITMTaskManager& tasks, std::vector<std::uint8_t>& accepted) {
        for (int i = 0; i < tasks.GetCount(); ++i)
            accepted[static_cast<std::size_t>(i)] = !(hideDone && tasks.GetTask(i).GetDone());
    });

    ModelTesterLog log;
    // In Warning mode the tester reports problems as warnings instead of failing on the spot.
    // ModelTesterLog collects them, and they are checked once at the end.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
    // A view holds persistent indexes (expanded groups, selection) through every rebuild.
    QTreeView view;
    view.setModel(model.get());
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Expanding every group, selecting row 0 and making the last row current leaves persistent
    // indexes in the view. Each following model change must then carry those indexes across
    // correctly.
    const auto touch = [&] {
        view.expandAll();
        view.selectionModel()->select(model->index(0, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view.setCurrentIndex(model->index(model->rowCount() - 1, 2));
    };

    touch();
    model->SetSortColumns({{tcPriority, Qt::DescendingOrder}, {tcName, Qt::AscendingOrder}});
    touch();
    model->SetGroupColumns({{tcCategory, Qt::AscendingOrder}, {tcDueDateTime, Qt::DescendingOrder}});
    touch();
    model->SetGroupSummary(tcEstimatedTime, ESummaryKind::Sum);
    db.add("Late arrival", fields().due(at(2024, 5, 15, 8)).category(db.work));
    model->Refresh();
    touch();
    hideDone = true;
    model->Refresh();
    touch();
    // The task is deleted first and the refresh follows. The count check at the end only works if
    // this deletion and the extra task cancel out.
    db.tasks().DeleteTaskAt(3);
    model->Refresh();
    model->SetStrikeOutCompleted(true);
    model->SetGroupColumns({{tcName, Qt::AscendingOrder}});
    touch();
    model->SetGroupColumns({});
    model->ClearSorting();
    touch();
    hideDone = false;
    model->Refresh();

    // gtest only evaluates the streamed message when the expectation fails, so front() is never
    // read from an empty list.
    EXPECT_TRUE(log.failures().empty()) << log.failures().front();
    // The count is 12 tasks, plus "Late arrival", minus the deleted one, which makes 12. hideDone
    // is off and grouping and sorting are cleared, so every task is a top-level row.
    EXPECT_EQ(model->rowCount(), 12);
}

// Descending priority puts High (A, C, D) before Low (B). Inside High, each category is a
// second-level group.
TEST_F(TaskGridModelTest, NestedGroupsCountTheirRowsAndHoldTheTaskRows) {
    db.add("A", fields().priority(tpHigh).category(db.home));
    db.add("B", fields().priority(tpLow).category(db.work));
    db.add("C", fields().priority(tpHigh).category(db.home));
    db.add("D", fields().priority(tpHigh).category(db.work));
    build();
    model->SetGroupColumns({{tcPriority, Qt::DescendingOrder}, {tcCategory, Qt::AscendingOrder}});

    ASSERT_EQ(model->rowCount(), 2);
    const QModelIndex high = model->index(0, 0);
    EXPECT_EQ(text(high), "Priority: High (3)");
    ASSERT_EQ(model->rowCount(high), 2);
    // Categories group in the category tree's order: "Work" before "Home".
    const QModelIndex highWork = model->index(0, 0, high);
    EXPECT_EQ(text(highWork), "Category: Work (1)");
    EXPECT_EQ(text(model->index(1, 0, high)), "Category: Home (2)");
    // The group nested inside "High" reports level 1.
    EXPECT_EQ(model->data(highWork, TTMTaskGridModel::GroupLevelRole).toInt(), 1);
    EXPECT_EQ(text(model->index(0, tcName, highWork)), "D");
    // Visible order follows the groups: D from High/Work, then A and C from High/Home, then B from
    // Low.
    EXPECT_EQ(names(), (std::vector<std::string>{"D", "A", "C", "B"}));
    // The third visible task, C, sits under High's second group, "Home".
    EXPECT_EQ(model->IndexOfOrder(2, tcName).parent(), model->index(1, 0, high));
}

TEST_F(TaskGridModelTest, SelectionFocusAndExpandedGroupsFollowTheirTasksThroughRebuilds) {
    ITMTask& report = db.add("Report", fields().category(db.work));
    db.add("Shopping", fields().category(db.home));
    db.add("Invoice", fields().category(db.work));
    build();
    QTreeView view;
    view.setModel(model.get());
    model->SetGroupColumns({{tcCategory, Qt::AscendingOrder}});
    // Index 0 is the Work group, because categories follow the category tree's order.
    view.expand(model->index(0, 0)); // "Work"
    view.setCurrentIndex(cell(report, tcName));
    EXPECT_TRUE(view.selectionModel()->isSelected(cell(report, tcName)));

    db.add("Call", fields().category(db.work));
    // Work now holds Report, Invoice and Call. Sorting by name puts Report at row 2 inside its
    // group, and the expansion, current index and selection set before the refresh have to follow
    // it there.
    model->SetSortColumns({{tcName, Qt::AscendingOrder}});
    model->Refresh();

    const QModelIndex workGroup = model->index(0, 0);
    EXPECT_EQ(text(workGroup), "Category: Work (3)");
    EXPECT_TRUE(view.isExpanded(workGroup));
    EXPECT_FALSE(view.isExpanded(model->index(1, 0)));
    EXPECT_EQ(view.currentIndex(), cell(report, tcName));
    EXPECT_EQ(model->IndexOfTask(report).row(), 2) << "Call, Invoice, Report";
    EXPECT_TRUE(view.selectionModel()->isSelected(cell(report, tcName)));
}

TEST_F(TaskGridModelTest, CellRolesMarkOverdueDoneAndProgress) {
    // The due time is 08:40 on 14 May. The time-left text "-1d 3h 20m" means the grid's current
    // time is 1 day 3 hours 20 minutes later than that.
    ITMTask& late = db.add("Late", fields().due(at(2024, 5, 14, 8, 40)));
    ITMTask& done = db.add("Finished", fields().due(at(2024, 5, 1)).done());
    late.SetNote({"Call back"});
    late.SetComplete(30);
    build();

    // Only the countdown columns turn red for an overdue, unfinished task. The Name cell of the
    // same task has no colour.
    for (const int column : {tcTimeLeft, tcDaysLeft})
        EXPECT_EQ(model->data(cell(late, column), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(model->data(cell(late, tcName), Qt::ForegroundRole).isValid());
    // The done task's due date is also past, but a completed task is never painted as overdue.
    EXPECT_FALSE(model->data(cell(done, tcTimeLeft), Qt::ForegroundRole).isValid())
        << "completed: not overdue";
    EXPECT_EQ(text(cell(late, tcTimeLeft)), "-1d 3h 20m");

    EXPECT_EQ(model->data(cell(done, tcDone), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(model->flags(cell(done, tcDone)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_EQ(model->data(cell(late, tcComplete), TTMTaskGridModel::ProgressRole).toInt(), 30);
    EXPECT_EQ(text(cell(late, tcName), TTMTaskGridModel::PreviewRole), "Call back");
    EXPECT_EQ(text(cell(late, tcName), TTMTaskGridModel::TaskIdRole), QString::fromStdString(late.GetId()));

    // Strike-out only appears once the option is on, and then only for completed tasks.
    EXPECT_FALSE(model->data(cell(done, tcName), Qt::FontRole).isValid());
    model->SetStrikeOutCompleted(true);
    EXPECT_TRUE(model->data(cell(done, tcName), Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_FALSE(model->data(cell(late, tcName), Qt::FontRole).isValid());

    // The display header and ColumnNameRole differ: the second gives the column's internal name.
    EXPECT_EQ(model->headerData(tcDueDateTime, Qt::Horizontal).toString(), "Due Date&Time");
    EXPECT_EQ(model->headerData(tcDueDateTime, Qt::Horizontal, TTMTaskGridModel::ColumnNameRole).toString(),
              "gridTaskViewColumnTasksdue_date");
}

// Between the deletion and Refresh the model keeps its old row count. It serves an invalid value
// and a null task for the row whose task is gone, and only Refresh drops that row.
TEST_F(TaskGridModelTest, RowsOfTasksGoneBeforeTheRefreshShowNothing) {
    db.add("Stays");
    db.add("Goes");
    build();
    db.tasks().DeleteTaskAt(1);
    // The refresh is still pending: the row that held the freed task is empty, not a crash.
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_FALSE(model->data(model->index(1, tcName)).isValid());
    EXPECT_EQ(model->VisibleTask(1), nullptr);
    model->Refresh();
    EXPECT_EQ(model->rowCount(), 1);
}

// With no handler installed, ticking Done marks the task done itself. The same check-state write
// on a non-check column is refused.
TEST_F(TaskGridModelTest, CheckingDoneWithoutAHandlerCompletesTheTask) {
    ITMTask& task = db.add("Tick");
    build();
    EXPECT_TRUE(model->setData(cell(task, tcDone), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(task.GetDone());
    EXPECT_FALSE(model->setData(cell(task, tcName), Qt::Checked, Qt::CheckStateRole));
}

} // namespace
} // namespace qel::test
