/*
 * Tests identifier handling of base items and the guard on a manager built without a facade. Most
 * of the file tests the event manager, whose listeners receive events in batches framed by begin
 * and end calls; locking defers delivery until the outermost unlock. It also checks that an event
 * posted during a batch forms the next batch, and that disabled, re-registered, destroyed and
 * throwing listeners each behave as stated. The last test fixes the default task columns and how
 * the visibility string maps onto them.
 */
#include "base/Errors.h"
#include "base/Guid.h"
#include "model/TMBase.h"
#include "model/TMEvents.h"
#include "model/TaskColumnList.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

// Records what a listener hears, batch by batch.
struct RecordingListener {
    explicit RecordingListener(TTMEventManager& manager) {
        // Handlers are set before SetManager, so the listener is complete when it starts to hear
        // events.
        listener.OnBeginBatch = [this] { log.push_back("begin"); };
        listener.OnEvent = [this](const TTMEvent& e) {
            // Each event is logged as kind and text joined by a colon; an event posted without
            // text leaves nothing after the colon, as in "15:".
            log.push_back(std::to_string(e.Kind) + ":" + e.Text);
        };
        listener.OnEndBatch = [this] { log.push_back("end"); };
        listener.SetManager(&manager);
    }
    TTMEventListener listener;
    std::vector<std::string> log;
};

TEST(BaseItem, SetIdKeepsGuidsAndDerivesOneFromAnyOtherText) {
    struct Case {
        const char* text;
        const char* id;
    } cases[] = {
        {"{00000000-0000-0000-0000-000000000000}", "{00000000-0000-0000-0000-000000000000}"},
        {"{abcdef01-2345-6789-abcd-ef0123456789}", "{ABCDEF01-2345-6789-ABCD-EF0123456789}"},
        // The same at every call: references stored as this text find the item.
        {"task-7", "{37D73704-D57B-5AAB-8BCF-03BE79C65AD3}"},
    };
    // Each case must agree with identifierFromText, so any item given the same text gets the same
    // identifier.
    for (const auto& c : cases) {
        TTMBaseItem item;
        item.SetId(c.text);
        // GUID text is kept but normalised: the second case shows lower-case hex coming back
        // upper-case.
        EXPECT_EQ(item.GetId(), c.id) << c.text;
        EXPECT_EQ(item.GetId(), identifierFromText(c.text)) << c.text;
    }
    // No text: a fresh identifier each time.
    TTMBaseItem first;
    TTMBaseItem second;
    first.SetId("");
    second.SetId("");
    // Empty text yields a parseable GUID, and two items get different ones.
    EXPECT_TRUE(TGuid::Parse(first.GetId()));
    EXPECT_NE(first.GetId(), second.GetId());
}

TEST(BaseItem, ManagerWithoutFacadeIsAnAssertion) {
    try {
        // The constructor must throw EAssertionFailed; FAIL is reached only if it returns
        // normally.
        ITMBaseManager manager(nullptr);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.unit(), "TMInterface");
        EXPECT_EQ(e.line(), 813);
    }
}

TEST(EventManager, EventsInsideALockArriveAsOneBatch) {
    TTMEventManager manager;
    RecordingListener r(manager);
    // While the manager is locked, PostEvent only queues.
    manager.Lock();
    for (int i = 0; i < 3; ++i)
        manager.PostEvent(evFilterChanged);
    EXPECT_TRUE(r.log.empty());
    // All three queued events come out in one batch, between a single begin and end.
    manager.Unlock();
    EXPECT_EQ(r.log, (std::vector<std::string>{"begin", "15:", "15:", "15:", "end"}));

    r.log.clear();
    // An Unlock with nothing pending, even one without a matching Lock, must call no handler.
    manager.Unlock(); // nothing pending: no calls at all
    manager.Lock();
    EXPECT_TRUE(r.log.empty());
}

TEST(EventManager, NestedLocksDeliverWhenTheLastOneOpens) {
    TTMEventManager manager;
    RecordingListener r(manager);
    manager.Lock();
    manager.Lock();
    manager.PostEvent(evFilterPresetAdded, "{X}");
    // The inner Unlock still leaves the outer lock held, so delivery waits for the second Unlock.
    manager.Unlock();
    EXPECT_TRUE(r.log.empty());
    manager.Unlock();
    EXPECT_EQ(r.log, (std::vector<std::string>{"begin", "19:{X}", "end"}));
}

TEST(EventManager, EventPostedDuringABatchFormsTheNextBatch) {
    TTMEventManager manager;
    RecordingListener r(manager);
    TTMEventListener poster;
    bool posted = false;
    poster.OnEvent = [&](const TTMEvent& e) {
        if (!posted && e.Kind == evFilterChanged) {
            posted = true;
            // Posted while the first batch is being delivered, this event is not slipped into that
            // batch; it becomes a separate batch after "end".
            manager.PostEvent(evFilterPresetDeleted, "{P}");
        }
    };
    poster.SetManager(&manager);
    // Without a lock, PostEvent delivers at once.
    manager.PostEvent(evFilterChanged);
    EXPECT_EQ(r.log, (std::vector<std::string>{"begin", "15:", "end", "begin", "17:{P}", "end"}));
}

TEST(EventManager, DisabledListenerHearsNothing) {
    TTMEventManager manager;
    RecordingListener r(manager);
    r.listener.Enabled = false;
    manager.PostEvent(evFilterChanged);
    EXPECT_TRUE(r.log.empty());
}

TEST(EventManager, ListenersRegisterOnceAndLeaveWhenDestroyed) {
    TTMEventManager manager;
    RecordingListener r(manager);
    // Setting the same manager again must not register the listener twice.
    r.listener.SetManager(&manager);
    {
        RecordingListener transient(manager);
        manager.PostEvent(evFilterChanged);
        EXPECT_EQ(transient.log.size(), 3u);
    }
    manager.PostEvent(evFilterChanged);
    EXPECT_EQ(r.log.size(), 6u); // two batches of three, not doubled
}

TEST(EventManager, ThrowingListenerEndsTheBatchButNotTheDispatcher) {
    TTMEventManager manager;
    RecordingListener r(manager);
    TTMEventListener thrower;
    int calls = 0;
    // Only the first call throws, so the second post shows the manager still delivers.
    thrower.OnEvent = [&](const TTMEvent&) {
        if (calls++ == 0)
            throw std::runtime_error("listener failed");
    };
    thrower.SetManager(&manager);
    // The exception leaves PostEvent, yet the dispatching flag is cleared, so the next batch is
    // not blocked.
    EXPECT_THROW(manager.PostEvent(evFilterChanged), std::runtime_error);
    EXPECT_FALSE(manager.dispatching());
    r.log.clear();
    manager.PostEvent(evFilterPresetAdded, "{Y}");
    EXPECT_EQ(r.log, (std::vector<std::string>{"begin", "19:{Y}", "end"}));
}

TEST(EventManager, ListenerOutlivingItsDispatcherIsSafe) {
    auto manager = std::make_unique<TTMEventManager>();
    TTMEventListener listener;
    listener.SetManager(manager.get());
    // Destroying the manager clears the listener's link to it, so the listener never holds a
    // dangling manager.
    manager.reset();
    EXPECT_EQ(listener.GetManager(), nullptr);
}

TEST(TaskColumnList, DefaultsAndVisibility) {
    TTaskColumnList list;
    // There are 22 default columns, indexed 0 to 21; any index outside that range gives nullptr.
    ASSERT_EQ(list.GetCount(), 22);
    EXPECT_EQ(list.GetColumn(7)->Caption, "Due Date&Time");
    EXPECT_EQ(list.GetColumn(7)->FieldId, tfDueDateTime);
    EXPECT_EQ(list.GetColumn(21)->Caption, "Days Left");
    EXPECT_EQ(list.GetColumn(21)->Alignment, taRight);
    EXPECT_EQ(list.GetColumn(22), nullptr);
    EXPECT_EQ(list.GetColumn(-1), nullptr);
    // The visibility string holds one character per column, '1' for visible.
    EXPECT_EQ(list.GetVisibility(), std::string(22, '1'));

    // A shorter string sets only the leading columns and leaves the rest as they were; a longer
    // one is cut to the column count.
    list.SetVisibility("101");
    EXPECT_EQ(list.GetVisibility(), "101" + std::string(19, '1'));

    list.SetVisibility(std::string(30, '0'));
    EXPECT_EQ(list.GetVisibility(), std::string(22, '0'));

    // Deleting an index past the end is ignored; deleting column 0 shifts the others down by one.
    list.DeleteColumn(99);
    list.DeleteColumn(0);
    EXPECT_EQ(list.GetCount(), 21);
    EXPECT_EQ(list.GetColumn(0)->Caption, "Done");
    // Reset restores all 22 columns and makes every one visible again.
    list.ResetToDefaults();
    EXPECT_EQ(list.GetVisibility(), std::string(22, '1'));
}

} // namespace
} // namespace qel
