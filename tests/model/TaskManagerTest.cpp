/*
 * Exercises the task manager reached through a facade: creating tasks from text, moving, deleting
 * with or without confirmation, duplicating, bulk updates and listener notification. The fixture
 * fixes the clock and sends questions to a scripted prompt, which records them and answers from
 * its script. It also registers a ModelEvents recorder, and the tests compare its lines, such as
 * "added A@0" or "moved 0>3". The prompt's whileAsking and whilePumping hooks run code while a
 * deletion waits, which is how reentrancy and list changes during a deletion are tested.
 */
#include "base/Errors.h"
#include "base/Text.h"
#include "database/TMFacade.h"
#include "support/ModelEvents.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

using test::at;
using Lines = std::vector<std::string>;

class TaskManagerTest : public ::testing::Test {
protected:
    TaskManagerTest() {
        facade.SetPrompt(&prompt);
        category = &facade.GetCategoryManager()->GetRoot().AddChild();
        other = &facade.GetCategoryManager()->GetRoot().AddChild();
        tasks().AddListener(events);
    }

    TTMTaskManager& tasks() { return *facade.GetTaskManager(); }

    // Tasks named by the letters, announced, in the category unless told otherwise.
    void make(std::string_view names, ITMCategory* in = nullptr) {
        for (char name : names) {
            TTMTask& task = tasks().NewTask();
            task.SetName(std::string(1, name));
            task.SetCategory(in ? in : category);
        }
        // Setup events are discarded so each test compares only the lines its own calls produce.
        events.take();
    }

    std::string order() {
        std::string text;
        for (int i = 0; i < tasks().GetCount(); ++i)
            text += tasks().GetTask(i).GetName();
        return text;
    }

    std::string id(int position) { return tasks().GetTask(position).GetId(); }

    test::ScopedClock clock{at(2024, 3, 4, 10, 0)};
    test::ScriptedPrompt prompt;
    // Declared after clock and prompt, the facade is built after them and destroyed before them.
    TTMFacade facade;
    ITMCategory* category = nullptr;
    ITMCategory* other = nullptr;
    test::ModelEvents events;
};

TEST_F(TaskManagerTest, NewTasksFromTextMakesOneTaskPerNonBlankLine) {
    // The separators are CR LF, LF and a lone CR, giving the lines Alpha, a blank-and-tab line,
    // Beta with two leading spaces, and Gamma. The whitespace-only line is dropped and leading
    // spaces are kept, so three tasks result.
    tasks().NewTasksFromText(category->GetId(), "Alpha\r\n \t \n  Beta\rGamma\r\n");
    EXPECT_EQ(events.lines, (Lines{"added Alpha@0", "added   Beta@1", "added Gamma@2"}));
    ASSERT_EQ(tasks().GetCount(), 3);
    EXPECT_EQ(tasks().GetTask(1).GetName(), "  Beta");
    EXPECT_EQ(tasks().GetTask(2).GetCategory(), category);

    events.take();
    tasks().NewTasksFromText("{00000000-0000-0000-0000-000000000000}", "Delta");
    EXPECT_EQ(tasks().GetCount(), 3);
    EXPECT_TRUE(events.lines.empty());
}

TEST_F(TaskManagerTest, SwapTasksMovesTheLaterTaskToTheEarlierPlace) {
    for (auto [a, b] : {std::pair{0, 3}, std::pair{3, 0}}) {
        tasks().Clear();
        make("ABCD");
        // Either argument order moves the later task, D at 3, to the earlier place and shifts the
        // rest down, so ABCD becomes DABC. This is a move rather than an exchange, and the event
        // still reports the positions as passed.
        EXPECT_TRUE(tasks().SwapTasks(a, b));
        EXPECT_EQ(order(), "DABC");
        EXPECT_EQ(events.lines, Lines{"moved " + std::to_string(a) + ">" + std::to_string(b)});
        EXPECT_EQ(tasks().IndexOfTask(id(0)), 0);
        EXPECT_EQ(tasks().IndexOfTask(id(3)), 3);
    }
    events.take();
    // An index past either end makes SwapTasks return false with no change and no event.
    EXPECT_FALSE(tasks().SwapTasks(0, 4));
    EXPECT_FALSE(tasks().SwapTasks(-1, 0));
    EXPECT_EQ(order(), "DABC");
    EXPECT_TRUE(events.lines.empty());
}

TEST_F(TaskManagerTest, DeleteTaskAnsweredNoKeepsTheTaskAndTellsNobody) {
    make("A");
    tasks().GetTask(0).SetName("R&D");
    prompt.script({false});
    EXPECT_FALSE(tasks().DeleteTask(0, true));
    // The question puts the name in quotes after a CR and doubles each ampersand, so R&D shows as
    // R&&D.
    EXPECT_EQ(prompt.questions, Lines{"Are you sure you want to delete this task?\r'R&&D'"});
    EXPECT_EQ(tasks().GetCount(), 1);
    EXPECT_TRUE(events.lines.empty());
    EXPECT_FALSE(tasks().IsBusy());
}

TEST_F(TaskManagerTest, DeleteTaskAnsweredYesOrUnconfirmedDeletes) {
    make("ABC");
    prompt.script({true});
    EXPECT_TRUE(tasks().DeleteTask(1, true));
    EXPECT_TRUE(tasks().DeleteTask(1, false));
    // Trace: B goes after a yes, then C, now at position 1, goes without asking. The third call
    // finds position 1 past the end of the list holding only A and returns false. Each deletion
    // sends a deleting line before it and a deleted line after it, both with the position.
    EXPECT_FALSE(tasks().DeleteTask(1, false));
    EXPECT_EQ(order(), "A");
    EXPECT_EQ(prompt.questions.size(), 1U);
    EXPECT_EQ(events.lines, (Lines{"deleting B@1", "deleted@1", "deleting C@1", "deleted@1"}));
}

TEST_F(TaskManagerTest, DeleteTaskRefusesToStartWhileAnotherWaitsForItsAnswer) {
    make("AB");
    bool nested = true;
    // The hook runs while the question is open. The nested call must return false without asking a
    // second question.
    prompt.whileAsking = [&] { nested = tasks().DeleteTask(0, true); };
    prompt.script({true});
    EXPECT_TRUE(tasks().DeleteTask(1, true));
    EXPECT_FALSE(nested);
    EXPECT_EQ(prompt.questions.size(), 1U);
    EXPECT_EQ(order(), "A");
}

TEST_F(TaskManagerTest, MessagesPumpedWhileBusyCannotStartAnotherDeletion) {
    make("AB");
    std::vector<bool> nested;
    prompt.whilePumping = [&] {
        if (nested.empty())
            nested.push_back(tasks().DeleteTask(0, false));
    };
    EXPECT_TRUE(tasks().DeleteTask(1, false));
    EXPECT_EQ(nested, std::vector<bool>{false});
    EXPECT_EQ(order(), "A");
}

TEST_F(TaskManagerTest, DeleteTaskRemovesTheTaskThatWasNamedEvenIfTheListChangedMeanwhile) {
    make("ABC");
    // While the question is open, A is removed, so B sits at 0 and C at 1. The pending call still
    // removes B, the task it asked about.
    prompt.whileAsking = [&] { tasks().DeleteTaskAt(0); };
    prompt.script({true});
    EXPECT_TRUE(tasks().DeleteTask(1, true));
    EXPECT_EQ(prompt.questions, Lines{"Are you sure you want to delete this task?\r'B'"});
    EXPECT_EQ(order(), "C");
}

TEST_F(TaskManagerTest, DeleteSelectedTasksAsksOnceAndSkipsUnknownIdentifiers) {
    make("ABCD");
    const TIdList ids{id(3), "{00000000-0000-0000-0000-000000000000}", id(1)};
    prompt.script({false, true});
    // The first call is answered no and keeps all four tasks. The second asks again and deletes in
    // the order of the list, D at 3 then B at 1, with one question for the whole list.
    tasks().DeleteSelectedTasks(ids);
    EXPECT_EQ(order(), "ABCD");
    tasks().DeleteSelectedTasks(ids);
    EXPECT_EQ(order(), "AC");
    EXPECT_EQ(prompt.questions, (Lines{"Do you want to delete all selected tasks?",
                                       "Do you want to delete all selected tasks?"}));
    EXPECT_EQ(events.lines, (Lines{"deleting D@3", "deleted@3", "deleting B@1", "deleted@1"}));
}

TEST_F(TaskManagerTest, PositionsStayRightThroughBulkDeletionsFromTheFront) {
    constexpr int count = 1000;
    for (int i = 0; i < count; ++i)
        tasks().NewTask().SetName(std::to_string(i));
    TIdList evens;
    for (int i = 0; i < count; i += 2)
        evens.push_back(id(i));
    prompt.script({true});
    tasks().DeleteSelectedTasks(evens);
    // Each deletion is told at the position the task had at that moment.
    ASSERT_EQ(events.lines.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(events.lines[0], "deleting 0@0");
    // Task 2k is deleted at position k, since the k evens before it are gone. Each deletion sends
    // two lines, so its deleting line sits at index 2k: 2@1 at index 2, 998@499 at index 998.
    EXPECT_EQ(events.lines[2], "deleting 2@1");
    EXPECT_EQ(events.lines[count - 2], "deleting 998@499");
    ASSERT_EQ(tasks().GetCount(), count / 2);
    for (int position = 0; position < count / 2; ++position) {
        ITMTask& task = tasks().GetTask(position);
        // The survivors are the odd names, name 2p+1 at position p, and the index agrees for each
        // of them.
        ASSERT_EQ(task.GetName(), std::to_string(2 * position + 1));
        ASSERT_EQ(tasks().IndexOfTask(task.GetId()), position);
    }
    // Moving the last task, 999 at 499, to the front shifts task 1 from position 0 to position 1,
    // checked through the index.
    EXPECT_TRUE(tasks().SwapTasks(0, count / 2 - 1));
    EXPECT_EQ(tasks().GetTask(0).GetName(), std::to_string(count - 1));
    EXPECT_EQ(tasks().IndexOfTask(id(1)), 1);
}

TEST_F(TaskManagerTest, DuplicateTaskAppendsAFreshCopyWithTheSourcesAssignments) {
    make("AB");
    ITMResource& bob = facade.GetResourceManager()->NewResource();
    bob.SetName("Bob");
    TTMTask& source = tasks().GetTask(0);
    source.SetPriority(tpHigh);
    facade.GetAssignmentManager()->Assign(source, bob);
    clock.set(at(2024, 3, 9, 15, 0));

    ITMTask& copy = tasks().DuplicateTask(source);

    EXPECT_EQ(tasks().GetCount(), 3);
    EXPECT_EQ(&tasks().GetTask(2), &copy);
    EXPECT_NE(copy.GetId(), source.GetId());
    EXPECT_EQ(copy.GetName(), "A");
    EXPECT_EQ(copy.GetCategory(), category);
    EXPECT_EQ(copy.GetPriority(), tpHigh);
    for (TDateTime date :
         {copy.GetDateCreated(), copy.GetDateModified(), copy.GetDateOpened(), copy.GetDateCompleted()})
        EXPECT_EQ(date, at(2024, 3, 9, 15, 0));
    EXPECT_EQ(source.GetDateCreated(), at(2024, 3, 4, 10, 0));
    EXPECT_TRUE(facade.GetAssignmentManager()->IsAssigned(&copy, &bob));
    EXPECT_EQ(events.lines, Lines{"added A@2"});
}

TEST_F(TaskManagerTest, DeleteTasksOfCategoryTakesOnlyThatCategory) {
    make("AB");
    make("C", other);
    make("D");
    tasks().GetTask(1).SetCategory(nullptr);
    ITMResource& ann = facade.GetResourceManager()->NewResource();
    facade.GetAssignmentManager()->Assign(tasks().GetTask(3), ann);

    // Before the call, A and D are in the category, B has none and C is in the other one. Deletion
    // runs from the back, D at 3 then A at 0, and D's assignment goes with it.
    tasks().DeleteTasksOfCategory(category->GetId());

    EXPECT_EQ(order(), "BC");
    EXPECT_EQ(events.lines, (Lines{"deleting D@3", "deleted@3", "deleting A@0", "deleted@0"}));
    EXPECT_EQ(facade.GetAssignmentManager()->GetCount(), 0);
}

TEST_F(TaskManagerTest, SetDueDateForTasksKeepsTimeOfDayAndSkipsRecurringTasks) {
    make("AB");
    TTMTask& plain = tasks().GetTask(0);
    plain.SetDueDate(at(2024, 3, 3, 14, 30));
    TTMTask& recurring = tasks().GetTask(1);
    recurring.SetActiveRuleKind(rkDaily);
    const TDateTime recurringDue = recurring.GetDueDate();

    tasks().SetDueDateForTasks({&plain, &recurring}, at(2024, 5, 15, 8, 0));

    EXPECT_TRUE(plain.GetIsDueDate());
    // The new date takes 15 May from the argument but keeps the task's own 14:30 instead of 08:00,
    // and the due date is switched on.
    EXPECT_EQ(plain.GetDueDate(), at(2024, 5, 15, 14, 30));
    EXPECT_FALSE(recurring.GetIsDueDate());
    EXPECT_EQ(recurring.GetDueDate(), recurringDue);
    EXPECT_EQ(events.lines, Lines{"changed A@0"});
}

TEST_F(TaskManagerTest, SetStatusForTasksChangesOnlyTasksWithAnotherStatus) {
    make("ABC");
    tasks().GetTask(1).SetStatus(tsWaiting);
    tasks().SetStatusForTasks(tsWaiting, {id(0), id(1), "nonsense", id(2)});
    // B already waits and the identifier nonsense names no task, so only A and C change.
    EXPECT_EQ(events.lines, (Lines{"changed A@0", "changed C@2"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tasks().GetTask(i).GetStatus(), tsWaiting);
}

TEST_F(TaskManagerTest, MoveTasksToCategoryAndToggleDone) {
    make("AB");
    tasks().MoveTasksToCategory({id(1)}, other->GetId());
    tasks().MoveTasksToCategory({id(0)}, "no such category");
    EXPECT_EQ(tasks().GetTask(0).GetCategory(), category);
    EXPECT_EQ(tasks().GetTask(1).GetCategory(), other);

    tasks().ToggleDone(0);
    tasks().ToggleDone(5);
    EXPECT_TRUE(tasks().GetTask(0).GetDone());
    tasks().ToggleDone(0);
    EXPECT_FALSE(tasks().GetTask(0).GetDone());
    EXPECT_EQ(events.lines, (Lines{"changed B@1", "changed A@0", "changed A@0"}));
}

TEST_F(TaskManagerTest, ListenersAreToldInRegistrationOrderOnce) {
    tasks().RemoveListener(events);
    Lines log;
    test::ModelEvents first("1:", &log);
    test::ModelEvents second("2:", &log);
    tasks().AddListener(first);
    tasks().AddListener(second);
    tasks().AddListener(first);

    make("A");
    ITMTask& task = tasks().GetTask(0);
    tasks().NotifyTaskAdded(task);
    tasks().RemoveListener(first);
    tasks().NotifyTaskChanged(task);
    tasks().Clear();
    EXPECT_EQ(log, (Lines{"1:added A@0", "2:added A@0", "2:changed A@0", "2:cleared"}));
}

TEST_F(TaskManagerTest, LookupsByPositionAndIdentifier) {
    make("AB");
    EXPECT_THROW(tasks().GetTask(2), EListIndexError);
    EXPECT_THROW(tasks().GetTask(-1), EListIndexError);
    EXPECT_EQ(tasks().FindTask(id(1)), &tasks().GetTask(1));
    EXPECT_EQ(tasks().IndexOfTask(id(1)), 1);
    EXPECT_EQ(tasks().IndexOfTask(asciiLowerCase(id(1))), -1);
    EXPECT_EQ(tasks().FindTask("x"), nullptr);
}

TEST_F(TaskManagerTest, RefreshResourceTextsRebuildsDirtyTasks) {
    make("AB");
    TTMResourceManager& resources = *facade.GetResourceManager();
    ITMResource& bob = resources.NewResource();
    bob.SetName("Bob");
    ITMResource& al = resources.NewResource();
    al.SetName("Al");
    al.SetDepartment("QA");
    facade.GetAssignmentManager()->Assign(tasks().GetTask(0), bob);
    facade.GetAssignmentManager()->Assign(tasks().GetTask(0), al);
    Lines visited;
    tasks().RefreshResourceTexts([&](ITMTask& task) { visited.push_back(task.GetName()); });
    EXPECT_EQ(visited, (Lines{"A", "B"}));
    EXPECT_EQ(tasks().GetTask(0).GetResourceNames(), "Bob, Al");
    // Departments are joined only from resources that have one, so Bob adds nothing and no
    // separator appears.
    EXPECT_EQ(tasks().GetTask(0).GetResourceDepartments(), "QA");
}

} // namespace
} // namespace qel
