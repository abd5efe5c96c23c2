/*
 * Exercises TTMFacade: it builds the task, category, resource and assignment managers and points
 * them back at itself, and it runs nested BeginUpdate/EndUpdate brackets that tell model listeners
 * when an update opens and closes. Events posted inside a bracket are held until the outermost
 * EndUpdate, which delivers them as one batch before the listeners' end. Each bulk task-manager
 * call runs inside one bracket, and the bracket also closes when a listener throws. The tests also
 * cover the answer given when no prompt is set, a silent teardown, and clearing tasks, which drops
 * their assignments.
 */
#include "database/TMFacade.h"
#include "support/ModelEvents.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace qel {
namespace {

using test::at;
using Lines = std::vector<std::string>;

// Logs the dispatcher's batches into a shared log.
struct EventLog {
    // The handlers write to the caller's log by reference, so that log must outlive this object;
    // the kinds are logged as numbers, and the tests expect 15 and 19 for the two filter events
    // they post.
    EventLog(TTMEventManager& manager, Lines& log) {
        listener.OnBeginBatch = [&log] { log.push_back("batch"); };
        listener.OnEvent = [&log](const TTMEvent& event) {
            log.push_back("event " + std::to_string(event.Kind));
        };
        listener.OnEndBatch = [&log] { log.push_back("batch end"); };
        // The listener is attached only after all three handlers are set, so a batch cannot reach
        // a handler that is still empty.
        listener.SetManager(&manager);
    }
    TTMEventListener listener;
};

TEST(Facade, BuildsEveryManagerAroundItself) {
    TTMFacade facade;
    ASSERT_NE(facade.GetTaskManager(), nullptr);
    ASSERT_NE(facade.GetCategoryManager(), nullptr);
    ASSERT_NE(facade.GetResourceManager(), nullptr);
    ASSERT_NE(facade.GetAssignmentManager(), nullptr);
    // Each manager hands back this exact facade object rather than a copy, so the addresses
    // compare equal.
    EXPECT_EQ(&facade.GetTaskManager()->GetFacade(), &facade);
    EXPECT_EQ(&facade.GetCategoryManager()->GetFacade(), &facade);
    EXPECT_EQ(&facade.GetAssignmentManager()->GetFacade(), &facade);
    EXPECT_EQ(facade.GetVersion(), 22);
    EXPECT_TRUE(facade.IsIdle());
}

TEST(Facade, NestedBracketsReachViewsOnceAndDeliverHeldEventsBeforeTheirEnd) {
    TTMFacade facade;
    Lines log;
    test::ModelEvents first("1:", &log);
    test::ModelEvents second("2:", &log);
    facade.AddListener(first);
    facade.AddListener(second);
    // The same listener is added a second time, yet the log below shows "1:begin" only once.
    facade.AddListener(first);
    EventLog events(facade.GetEventManager(), log);

    facade.BeginUpdate();
    facade.BeginUpdate();
    EXPECT_FALSE(facade.IsIdle());
    facade.GetEventManager().PostEvent(evFilterChanged);
    facade.GetEventManager().PostEvent(evFilterPresetAdded);
    facade.EndUpdate();
    // Closing the inner bracket reaches no one; the two posted events stay held.
    EXPECT_EQ(log, (Lines{"1:begin", "2:begin"}));
    facade.EndUpdate();
    // The events are flushed as one batch before any listener's end, and the listeners are called
    // in the order they were first added.
    EXPECT_EQ(log,
              (Lines{"1:begin", "2:begin", "batch", "event 15", "event 19", "batch end", "1:end", "2:end"}));
    EXPECT_TRUE(facade.IsIdle());

    // An unbalanced close changes nothing; the next bracket works as before.
    log.clear();
    // With no bracket open, this extra EndUpdate logs nothing and leaves the facade idle.
    facade.EndUpdate();
    facade.RemoveListener(first);
    facade.BeginUpdate();
    facade.GetEventManager().PostEvent(evFilterChanged);
    // The event posted inside the bracket is still held; only the listener that remains gets
    // "begin".
    EXPECT_EQ(log, Lines{"2:begin"});
    facade.EndUpdate();
    EXPECT_EQ(log, (Lines{"2:begin", "batch", "event 15", "batch end", "2:end"}));
}

TEST(Facade, ABulkChangeIsOneBracketAroundTheTaskTraffic) {
    test::ScopedClock clock(at(2024, 3, 4, 10, 0));
    TTMFacade facade;
    test::ScriptedPrompt prompt{true};
    facade.SetPrompt(&prompt);
    Lines log;
    test::ModelEvents view("view:", &log);
    test::ModelEvents taskList("tasks:", &log);
    facade.AddListener(view);
    facade.GetTaskManager()->AddListener(taskList);
    ITMCategory& category = facade.GetCategoryManager()->GetRoot().AddChild();

    facade.GetTaskManager()->NewTasksFromText(category.GetId(), "A\nB");
    TIdList both{facade.GetTaskManager()->GetTask(0).GetId(), facade.GetTaskManager()->GetTask(1).GetId()};
    // The prompt answers yes, so any question raised during these calls goes ahead.
    facade.GetTaskManager()->SetStatusForTasks(tsOpen, both);
    facade.GetTaskManager()->DeleteSelectedTasks(both);

    // Each of the three bulk calls is one view bracket. Both deletions report index 0 because
    // removing A moves B down from index 1 to 0.
    EXPECT_EQ(log, (Lines{"view:begin", "tasks:added A@0", "tasks:added B@1", "view:end",              //
                          "view:begin", "tasks:changed A@0", "tasks:changed B@1", "view:end",          //
                          "view:begin", "tasks:deleting A@0", "tasks:deleted@0", "tasks:deleting B@0", //
                          "tasks:deleted@0", "view:end"}));
    EXPECT_TRUE(facade.IsIdle());
}

TEST(Facade, BracketClosesWhenABatchFails) {
    TTMFacade facade;
    test::ModelEvents view;
    facade.AddListener(view);
    test::ScriptedPrompt prompt{true};
    facade.SetPrompt(&prompt);
    struct Throwing final : ITaskEventListener {
        void TaskAdded(ITMTask&, int) override {}
        void TaskDeleted(int) override {}
        // This listener throws only on deletion, so adding the task succeeds and the failure
        // happens inside the delete bracket.
        void TaskDeleting(ITMTask&, int) override { throw std::runtime_error("view failed"); }
        void TaskChanged(ITMTask&, int) override {}
        void TaskMoved(int, int) override {}
        void TasksCleared() override {}
    } throwing;
    facade.GetTaskManager()->AddListener(throwing);
    const std::string id = facade.GetTaskManager()->NewTask().GetId();

    EXPECT_THROW(facade.GetTaskManager()->DeleteSelectedTasks({id}), std::runtime_error);
    EXPECT_TRUE(facade.IsIdle());
    // The bracket still reaches "end" after the exception, and the event manager's lock count is
    // back to zero.
    EXPECT_EQ(view.lines, (Lines{"begin", "end"}));
    EXPECT_EQ(facade.GetEventManager().lockCount(), 0);
}

TEST(Facade, WithoutAPromptEveryQuestionIsAnsweredNo) {
    TTMFacade facade;
    facade.GetTaskManager()->NewTask();
    // With no prompt set, the confirmation is answered no, so the call returns false and the task
    // stays.
    EXPECT_FALSE(facade.GetTaskManager()->DeleteTask(0, true));
    EXPECT_EQ(facade.GetTaskManager()->GetCount(), 1);

    test::ScriptedPrompt prompt{true};
    facade.SetPrompt(&prompt);
    EXPECT_TRUE(facade.GetTaskManager()->DeleteTask(0, true));
    facade.SetPrompt(nullptr);
    // After the prompt is reset to null, GetPrompt still returns an object, and it answers no.
    EXPECT_FALSE(facade.GetPrompt().Ask("anything"));
}

TEST(Facade, TearsDownAPopulatedModelWithoutTellingAnyone) {
    test::ModelEvents view;
    test::ModelEvents taskList;
    {
        TTMFacade facade;
        facade.AddListener(view);
        facade.GetTaskManager()->AddListener(taskList);
        ITMCategory& parent = facade.GetCategoryManager()->GetRoot().AddChild();
        ITMCategory& child = parent.AddChild();
        ITMResource& resource = facade.GetResourceManager()->NewResource();
        for (int i = 0; i < 20; ++i) {
            TTMTask& task = facade.GetTaskManager()->NewTask();
            // The tasks alternate between the parent and the child category, so both levels hold
            // references when the facade is destroyed.
            task.SetCategory(i % 2 ? &parent : &child);
            facade.GetAssignmentManager()->Assign(task, resource);
        }
    }
    // Destroying a populated facade sends nothing to either listener.
    EXPECT_TRUE(view.lines.empty());
    EXPECT_TRUE(taskList.lines.empty());
}

TEST(Facade, ClearingTasksAloneDropsTheirAssignments) {
    TTMFacade facade;
    ITMResource& resource = facade.GetResourceManager()->NewResource();
    resource.SetName("Ann");
    facade.GetAssignmentManager()->Assign(facade.GetTaskManager()->NewTask(), resource);
    // Only the task manager is cleared, yet the assignment count drops to zero.
    facade.GetTaskManager()->Clear();
    EXPECT_EQ(facade.GetAssignmentManager()->GetCount(), 0);
    TTaskRefList tasks;
    facade.GetAssignmentManager()->TasksOfResource(resource, tasks, false);
    EXPECT_TRUE(tasks.empty());
}

} // namespace
} // namespace qel
