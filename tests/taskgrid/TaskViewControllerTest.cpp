/*
 * These tests drive the task view controller and its grid model, with a QItemSelectionModel on
 * that model standing in for a view. bind() hands the controller the facade and the selection
 * model after the test's tasks exist. The helpers move focus and selection only through that
 * selection model. Assertions read the controller's focused and selected tasks and the model's
 * visible task rows. The cases cover when moving is allowed, and where focus goes after moving,
 * deleting, duplicating and pasting. They also cover column filter entries written into the filter
 * manager's work item, ticking Done (which saves and refilters), update brackets keeping the
 * selection, and focus listeners.
 */
#include "TaskGridTestSupport.h"
#include "filter/TMFilterManager.h"
#include "model/TMUpdateBracket.h"
#include "model/Task.h"
#include "views/taskgrid/TMTaskViewController.h"

#include <QItemSelectionModel>
#include <gtest/gtest.h>
#include <memory>

namespace qel::test {
namespace {

// Records each focus change by task name, or "(none)", and counts requests to store pending edits.
// This lets a test check how often each call arrives.
class RecordingFocusListener final : public ITMTaskFocusListener {
public:
    void FocusedTaskChanged(ITMTask* task) override { focused.push_back(task ? task->GetName() : "(none)"); }
    void StorePendingEdits() override { ++stores; }
    std::vector<std::string> focused;
    int stores = 0;
};

// Declaration order matters here: the model reference is taken from the already-built controller,
// and the selection model is then built on that model.
class TaskViewControllerTest : public ::testing::Test {
protected:
    GridDatabase db;
    TTMTaskViewController controller;
    TTMTaskGridModel& model = controller.GetTaskGridModel();
    QItemSelectionModel selection{&model};

    // Binds the controller once the test's tasks exist.
    void bind() {
        controller.SetFacade(&db.facade);
        controller.SetSelectionModel(&selection);
    }
    void focus(const ITMTask& task) {
        // ClearAndSelect with Rows makes this task's row the only selection, and its Name cell
        // becomes current.
        selection.setCurrentIndex(model.IndexOfTask(task, tcName),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    void alsoSelect(const ITMTask& task) {
        // Adds a row to the selection without moving the current index.
        selection.select(model.IndexOfTask(task), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    std::vector<std::string> shown() const {
        std::vector<std::string> names;
        for (int i = 0; i < model.VisibleTaskCount(); ++i)
            names.push_back(model.VisibleTask(i)->GetName());
        return names;
    }
    std::vector<std::string> selectedNames() const {
        std::vector<std::string> names;
        for (const ITMTask* task : controller.GetSelectedTasks())
            names.push_back(task->GetName());
        return names;
    }
    std::string focusedName() const {
        const ITMTask* task = controller.GetFocusedTask();
        return task ? task->GetName() : "(none)";
    }
    TTMFilterItem& work() { return db.facade.GetFilterManager()->GetWorkItem(); }
    std::vector<std::string> entryTexts(int column) const {
        std::vector<std::string> texts;
        for (const TColumnFilterEntry& entry : controller.GetColumnFilterValues(column))
            texts.push_back(entry.Text);
        return texts;
    }
    // The entries are kept in m_entries so that the returned reference stays valid until the next
    // call. A missing text throws std::runtime_error.
    const TColumnFilterEntry& entry(int column, const std::string& text) {
        m_entries = controller.GetColumnFilterValues(column);
        for (const TColumnFilterEntry& e : m_entries)
            if (e.Text == text)
                return e;
        // The throw makes the test fail at once when the expected entry is missing.
        throw std::runtime_error("no entry " + text);
    }

private:
    std::vector<TColumnFilterEntry> m_entries;
};

TEST_F(TaskViewControllerTest, MovingIsOnlyOfferedBetweenTaskRowsInTheManualOrder) {
    ITMTask& a = db.add("A", fields().priority(tpHigh));
    ITMTask& b = db.add("B", fields().priority(tpHigh));
    db.add("C", fields().priority(tpLow));
    bind();

    focus(b);
    EXPECT_TRUE(controller.CanMoveTaskUp());
    // A sort order disables moving in both directions. Clearing it brings back the manual order.
    model.SetSortColumns({{tcName, Qt::DescendingOrder}});
    EXPECT_FALSE(controller.CanMoveTaskUp()) << "sorted";
    EXPECT_FALSE(controller.CanMoveTaskDown()) << "sorted";
    controller.ClearSorting();
    EXPECT_TRUE(controller.CanMoveTaskUp());
    focus(a);
    EXPECT_FALSE(controller.CanMoveTaskUp()) << "first row";
    EXPECT_TRUE(controller.CanMoveTaskDown());

    // Grouped: B is the last task row of its group; the row below it is a group row.
    model.SetGroupColumns({{tcPriority, Qt::DescendingOrder}});
    focus(b);
    EXPECT_TRUE(controller.CanMoveTaskUp());
    EXPECT_FALSE(controller.CanMoveTaskDown());
    model.SetGroupColumns({});

    // After ungrouping, moving B up swaps it with A. Focus and a single-row selection stay on B.
    controller.MoveTaskUp();
    EXPECT_EQ(shown(), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(focusedName(), "B");
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"B"}));
}

TEST_F(TaskViewControllerTest, MovingDownPastAHiddenTaskKeepsTheFocusOnTheMovedTask) {
    ITMTask& a = db.add("A");
    db.add("Hidden", fields().priority(tpHigh));
    db.add("B");
    // Adding the key "2" to FPriority hides "Hidden", so only A and B are shown.
    auto& priorities =
        dynamic_cast<TTMFilterItemField_Array&>(work().AddField(kFilterFieldArrayClass, "FPriority"));
    priorities.AddKey("2", "Normal");
    bind();
    ASSERT_EQ(shown(), (std::vector<std::string>{"A", "B"}));

    focus(a);
    // A moves past B in the underlying order, which becomes B, A, Hidden, and focus stays on A.
    // The hidden task ends up at manager index 2.
    controller.MoveTaskDown();
    EXPECT_EQ(shown(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(focusedName(), "A");
    EXPECT_EQ(db.tasks().GetTask(2).GetName(), "Hidden");
}

TEST_F(TaskViewControllerTest, DeletingMovesTheFocusToTheNextRowOrToTheNewLastRow) {
    const struct {
        int deleted;
        const char* focused;
    } cases[] = {{2, "B"}, {0, "B"}, {1, "C"}};
    bind();
    for (const auto& c : cases) {
        // Each case empties the task list and adds A, B and C again. The tasks are announced, so
        // the controller's model sees them.
        while (db.tasks().GetCount() > 0)
            db.tasks().DeleteTaskAt(0);
        ITMTask& a = db.addAnnounced("A");
        ITMTask& b = db.addAnnounced("B");
        ITMTask& last = db.addAnnounced("C");
        const ITMTask* tasks[] = {&a, &b, &last};
        focus(*tasks[c.deleted]);
        // Answers the delete confirmation with yes. It is scripted again in each case because
        // every single-task deletion asks once.
        db.prompt.script({true});

        ASSERT_TRUE(controller.CanDeleteTasks());
        controller.DeleteTasks();
        EXPECT_EQ(model.VisibleTaskCount(), 2);
        EXPECT_EQ(focusedName(), c.focused) << "deleted row " << c.deleted;
        EXPECT_EQ(selectedNames(), (std::vector<std::string>{c.focused}));
    }
    EXPECT_EQ(db.prompt.questions.size(), 3u) << "each deletion of one task asks";
}

TEST_F(TaskViewControllerTest, DeletingSeveralSelectedTasksAsksOnceAndFocusesTheNeighbour) {
    ITMTask& a = db.add("A");
    ITMTask& b = db.add("B");
    db.add("C");
    db.add("D");
    bind();
    focus(a);
    alsoSelect(b);
    db.prompt.script({true});
    controller.DeleteTasks();
    // Deleting two selected tasks asks one question with the "all selected" wording. Focus then
    // goes to C, the first row after the deleted ones.
    EXPECT_EQ(db.prompt.questions, (std::vector<std::string>{"Do you want to delete all selected tasks?"}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"C", "D"}));
    EXPECT_EQ(focusedName(), "C");
}

TEST_F(TaskViewControllerTest, ThePriorityColumnFilterWidensOneConditionWithEachChoice) {
    db.add("Low", fields().priority(tpLow));
    db.add("High", fields().priority(tpHigh));
    db.add("Urgent", fields().priority(tpUrgent));
    db.add("Normal");
    bind();
    EXPECT_EQ(entryTexts(tcPriority),
              (std::vector<std::string>{"(All)", "Lowest", "Low", "Normal", "High", "Highest", "Urgent"}));

    // Each choice adds its key to the one FPriority condition, so the shown set widens from High
    // to High plus Urgent.
    controller.ColumnFilterChosen(tcPriority, entry(tcPriority, "High"));
    EXPECT_EQ(shown(), (std::vector<std::string>{"High"}));
    controller.ColumnFilterChosen(tcPriority, entry(tcPriority, "Urgent"));
    EXPECT_EQ(shown(), (std::vector<std::string>{"High", "Urgent"}));

    const auto* condition = dynamic_cast<const TTMFilterItemField_Array*>(work().FindField("FPriority"));
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->GetKeys(), (TTMFilterItemField_Array::TKeyMap{{"3", "High"}, {"5", "Urgent"}}));
    // Values that are already chosen drop out of the entry list.
    EXPECT_EQ(entryTexts(tcPriority),
              (std::vector<std::string>{"(All)", "Lowest", "Low", "Normal", "Highest"}));

    // "(All)" removes the whole condition, not just its keys.
    controller.ColumnFilterChosen(tcPriority, entry(tcPriority, "(All)"));
    EXPECT_EQ(work().FindField("FPriority"), nullptr);
    EXPECT_EQ(shown().size(), 4u);
    // A column without filter support returns no entries.
    EXPECT_TRUE(controller.GetColumnFilterValues(tcName).empty()) << "no drop-down on Name";
}

TEST_F(TaskViewControllerTest, ResourceAndDateColumnFiltersWriteTheirConditions) {
    ITMTask& anns = db.add("Ann's", fields().due(at(2024, 5, 15, 18)));
    ITMTask& bobs = db.add("Bob's", fields().due(at(2024, 5, 16, 9)));
    db.add("Nobody's", fields().due(at(2024, 5, 15, 8)));
    db.facade.GetAssignmentManager()->Assign(anns, *db.ann);
    db.facade.GetAssignmentManager()->Assign(bobs, *db.bob);
    bind();

    // Choosing a resource writes an FAssignment condition with HideEmpty set, so "Nobody's", which
    // has no resources, is hidden too. Ann then drops out of the list.
    controller.ColumnFilterChosen(tcResources, entry(tcResources, "Ann"));
    EXPECT_EQ(shown(), (std::vector<std::string>{"Ann's"}));
    const auto* assignment = dynamic_cast<const TTMFilterItemField_Array*>(work().FindField("FAssignment"));
    ASSERT_NE(assignment, nullptr);
    EXPECT_EQ(assignment->GetHideEmpty(), 1) << "tasks without resources are hidden";
    EXPECT_EQ(entryTexts(tcResources), (std::vector<std::string>{"(All)", "Bob"}));
    controller.ColumnFilterChosen(tcResources, entry(tcResources, "(All)"));

    EXPECT_EQ(entryTexts(tcDueDateTime).size(), 13u);
    controller.ColumnFilterChosen(tcDueDateTime, entry(tcDueDateTime, "Today"));
    // "Today" keeps the two tasks due on 15 May and drops the one due on the 16th. It is stored as
    // a relative date condition rather than as fixed dates.
    EXPECT_EQ(shown(), (std::vector<std::string>{"Ann's", "Nobody's"}));
    const auto* due = dynamic_cast<const TTMFilterItemField_Date*>(work().FindField("FDueDate"));
    ASSERT_NE(due, nullptr);
    EXPECT_EQ(due->GetMode(), dfmRelative);
    EXPECT_EQ(due->GetRelativePeriod(), rpToday);
}

TEST_F(TaskViewControllerTest, ClickingDoneCompletesSelectsSavesAndRefilters) {
    ITMTask& first = db.add("First");
    ITMTask& second = db.add("Second");
    bind();
    model.SetStrikeOutCompleted(true);
    focus(first);

    // Writing Checked to the Done cell completes the task and marks it struck out, since
    // strike-out is on. It also selects the task's row.
    ASSERT_TRUE(model.setData(model.IndexOfTask(second, tcDone), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(second.GetDone());
    EXPECT_TRUE(model.data(model.IndexOfTask(second, tcName), TTMTaskGridModel::StruckOutRole).toBool());
    EXPECT_TRUE(selection.isRowSelected(model.IndexOfTask(second).row(), {}));
    // The database was written at once, with the task completed.
    TTMFacade reread;
    // A second facade loads a copy of the test stream's bytes, so the check sees what was actually
    // written, not the live objects.
    reread.SetStream(std::make_unique<TMemoryStream>(db.stream().data()));
    ASSERT_TRUE(reread.Load(false));
    EXPECT_TRUE(reread.GetTaskManager()->FindTask(second.GetId())->GetDone());

    // With "not completed" in the work filter, completing a task takes its row away.
    auto& completion =
        dynamic_cast<TTMFilterItemField_Integer&>(work().AddField(kFilterFieldIntegerClass, "FDone"));
    completion.SetValue(2);
    completion.SetHasValue(true);
    db.facade.GetFilterManager()->NotifyChanged();
    EXPECT_EQ(shown(), (std::vector<std::string>{"First"}));
    // Completing "First" under that filter removes its row at once, with no explicit refresh.
    model.setData(model.IndexOfTask(first, tcDone), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(shown().empty());
}

TEST_F(TaskViewControllerTest, AnUpdateBracketKeepsTheSelectionAndANewTaskIsFocusedAlone) {
    ITMTask& a = db.add("A");
    ITMTask& b = db.add("B");
    ITMTask& c = db.add("C");
    bind();
    RecordingFocusListener listener;
    controller.AddFocusListener(listener);
    // The same listener is registered twice. The focused list below gets one entry per change, so
    // the second registration adds no second call.
    controller.AddFocusListener(listener);
    focus(b);
    alsoSelect(a);
    focus(c);
    alsoSelect(a);
    alsoSelect(b);
    ASSERT_EQ(selectedNames(), (std::vector<std::string>{"A", "B", "C"}));

    // An ordinary change: a category renamed inside a bracket.
    {
        // Renaming a category inside a bracket is an ordinary change. The cell shows the new name
        // straight away, and after the bracket the three-row selection and the focus on C are
        // kept. StorePendingEdits is called once during the bracket.
        TTMUpdateBracket bracket(db.facade);
        db.work->SetName("Office");
        db.facade.GetCategoryManager()->NotifyCategoryChanged(*db.work);
        EXPECT_EQ(model.data(model.IndexOfTask(a, tcCategory)).toString(), "Office")
            << "no refresh needed to read";
    }
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(focusedName(), "C");
    EXPECT_EQ(listener.stores, 1);

    // A new task is focused alone.
    db.addAnnounced("D");
    EXPECT_EQ(focusedName(), "D");
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"D"}));
    // The focus went first to B, then to C, then to the new task D. The alsoSelect calls changed
    // nothing, since they do not move the current index.
    EXPECT_EQ(listener.focused, (std::vector<std::string>{"B", "C", "D"}))
        << "one registration, one call each";

    // The focus setter acts at once while the facade is idle.
    controller.SetFocusedTask(&a);
    EXPECT_EQ(focusedName(), "A");
    EXPECT_EQ(controller.GetFocusedTaskIndex(), 0);
}

TEST_F(TaskViewControllerTest, PriorityDuplicateAndPasteKeepTheirFocusRules) {
    ITMTask& task = db.add("Task", fields().priority(tpHighest));
    db.add("Other");
    bind();
    focus(task);

    ASSERT_TRUE(controller.CanIncreasePriority());
    // Highest goes up one step to Urgent. Urgent is the top, so increasing is then refused, and
    // the focus is unchanged.
    controller.IncreasePriority();
    EXPECT_EQ(task.GetPriority(), tpUrgent);
    EXPECT_FALSE(controller.CanIncreasePriority()) << "already Urgent";
    EXPECT_EQ(focusedName(), "Task");

    // The duplicate is added as the last row, and focus stays on the original task.
    controller.DuplicateTask();
    EXPECT_EQ(shown(), (std::vector<std::string>{"Task", "Other", "Task"}));
    EXPECT_EQ(controller.GetFocusedTask(), &task) << "the focus stays on the duplicated task";

    controller.CopyTasks();
    ASSERT_TRUE(controller.CanPasteTasks());
    // With no selected-category query set, pasting only shows a message asking for a category
    // first, and the task count stays at 3.
    controller.PasteTasks();
    ASSERT_EQ(db.prompt.messages.size(), 1u);
    EXPECT_EQ(db.prompt.messages[0].text, "In the beginning you necessary to choose category for insertion.");
    EXPECT_EQ(db.tasks().GetCount(), 3);

    // Once the query returns db.home, the pasted task goes into Home as task 3. It becomes the
    // only selected task.
    controller.SetSelectedCategoryQuery([&] { return db.home; });
    controller.PasteTasks();
    ASSERT_EQ(db.tasks().GetCount(), 4);
    EXPECT_EQ(db.tasks().GetTask(3).GetCategory(), db.home);
    EXPECT_EQ(controller.GetSelectedTasks(), (TTaskRefList{&db.tasks().GetTask(3)}))
        << "only the pasted task";
}

} // namespace
} // namespace qel::test
