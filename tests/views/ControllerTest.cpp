/*
 * Tests TTMBaseCtrl through RecordingController, a subclass that records the event kinds it
 * handled and counts its BeginUpdate and FacadeChanged calls, against a real TTMFacade whose
 * events are posted in BeginUpdate/EndUpdate batches. The controller hears events only while
 * SetFacade has attached it. Its commands run only while its CanExecute gate sees an open
 * database, which the tests reach by giving the facade a memory stream. Other tests bind TTMAction
 * objects to command indices, by index or by name, and check the assertion failures and how an
 * exception from a handler reaches the error report.
 */
#include "base/Errors.h"
#include "database/TMFacade.h"
#include "views/framework/TMBaseCtrl.h"
#include "views/framework/TMErrorReport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace qel {
namespace {

// A controller that records what reached it and allows its commands only while a database is
// open, as the filter bar does.
class RecordingController final : public TTMBaseCtrl {
public:
    // Only these two kinds have handlers, so a posted evFilterPresetDeleted leaves handled
    // unchanged.
    RecordingController() {
        RegisterEventHandler(evFilterChanged, [this] { handled.push_back(evFilterChanged); });
        RegisterEventHandler(evFilterPresetAdded, [this] { handled.push_back(evFilterPresetAdded); });
    }
    using TTMBaseCtrl::RegisterCommand;
    std::vector<std::uint8_t> handled;
    int beginUpdates = 0;
    int facadeChanges = 0;
    void BeginUpdate() override { ++beginUpdates; }

protected:
    void FacadeChanged() override { ++facadeChanges; }
    // The gate needs both an attached facade and an open one, so a controller without a facade
    // also disables its commands.
    void CanExecute(bool& allowed) override { allowed = GetFacade() && GetFacade()->IsOpen(); }
};

class ControllerTest : public ::testing::Test {
protected:
    // Declared before controller, so the controller is destroyed first and the facade outlives it.
    TTMFacade facade;
    RecordingController controller;

    // Events posted between BeginUpdate and EndUpdate form one batch; the checks after each call
    // expect the controller's handlers to have run once the batch ends.
    void postBatch(const std::vector<std::uint8_t>& kinds) {
        facade.BeginUpdate();
        for (const std::uint8_t kind : kinds)
            facade.GetEventManager().PostEvent(kind);
        facade.EndUpdate();
    }
};

TEST_F(ControllerTest, RunsEachKindsHandlerOncePerBatchInAscendingOrder) {
    controller.SetFacade(&facade);
    // Seven posts yield two entries: the five evFilterChanged collapse to one,
    // evFilterPresetDeleted has no handler, and evFilterChanged comes first although it was posted
    // after evFilterPresetAdded.
    postBatch({evFilterPresetAdded, evFilterChanged, evFilterChanged, evFilterChanged, evFilterChanged,
               evFilterChanged, evFilterPresetDeleted});
    EXPECT_EQ(controller.handled, (std::vector<std::uint8_t>{evFilterChanged, evFilterPresetAdded}));
    postBatch({evFilterChanged});
    // 2 entries from the first batch plus 1 from this one make 3, so a kind handled in one batch
    // is handled again in the next.
    EXPECT_EQ(controller.handled.size(), 3u) << "every batch starts afresh";
}

TEST_F(ControllerTest, HearsNothingWithoutAFacadeAndLeavesTheListenersWhenItsFacadeGoes) {
    // Without a facade the controller sees neither the batch start nor its events.
    postBatch({evFilterChanged});
    EXPECT_TRUE(controller.handled.empty());
    EXPECT_EQ(controller.beginUpdates, 0);

    controller.SetFacade(&facade);
    controller.SetFacade(&facade); // unchanged: nothing happens
    EXPECT_EQ(controller.facadeChanges, 1);
    postBatch({evFilterChanged});
    EXPECT_EQ(controller.beginUpdates, 1);
    EXPECT_EQ(controller.handled.size(), 1u);

    // After detaching, the next batch neither starts an update nor reaches a handler, so both
    // counts keep their values.
    controller.SetFacade(nullptr);
    EXPECT_EQ(controller.facadeChanges, 2);
    postBatch({evFilterChanged});
    EXPECT_EQ(controller.beginUpdates, 1);
    EXPECT_EQ(controller.handled.size(), 1u);
}

TEST_F(ControllerTest, ASecondCommandOnAnIndexLeavesTheFirstWithoutHandlers) {
    int executed = 0;
    controller.GetCommands().Register(
        101, [](TTMAction& a) { a.setEnabled(true); }, [&executed](TTMAction&) { ++executed; });
    auto first = std::make_unique<TTMAction>();
    auto second = std::make_unique<TTMAction>();
    controller.SetCommand(101, first.get());
    // Binding a second action to the same index takes the handlers away from the first, which can
    // then neither enable itself on Update nor run.
    controller.SetCommand(101, second.get());
    EXPECT_EQ(controller.GetCommand(101), second.get());
    EXPECT_FALSE(first->HasExecuteHandler());
    EXPECT_FALSE(first->HasUpdateHandler());
    first->Update();
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(first->Execute());

    controller.SetFacade(&facade);
    // The memory stream opens the facade, which satisfies RecordingController's gate.
    facade.SetStream(std::make_unique<TMemoryStream>());
    EXPECT_TRUE(second->Execute());
    EXPECT_EQ(executed, 1);
    // 999 was never registered, so binding an action to it changes nothing.
    controller.SetCommand(999, first.get()); // unknown index: ignored
    EXPECT_EQ(controller.GetCommand(999), nullptr);
}

TEST_F(ControllerTest, WithNoDatabaseOpenTheGateDisablesEveryCommandAndRefusesToRunIt) {
    int executed = 0;
    controller.GetCommands().Register(
        101, [](TTMAction& a) { a.setEnabled(true); }, [&executed](TTMAction&) { ++executed; });
    TTMAction command;
    controller.SetCommand(101, &command);
    controller.SetFacade(&facade);

    // Execute refuses while the gate is closed and also disables the action, so trigger then runs
    // nothing.
    command.setEnabled(true); // stale state from before the database closed
    EXPECT_FALSE(command.Execute());
    EXPECT_FALSE(command.isEnabled());
    command.trigger();
    EXPECT_EQ(executed, 0);

    facade.SetStream(std::make_unique<TMemoryStream>());
    command.Update();
    EXPECT_TRUE(command.isEnabled());
    command.trigger();
    EXPECT_EQ(executed, 1);
}

TEST_F(ControllerTest, NamedCommandsBindByNameUnderTheCommandsPreconditionAndUnbindAgain) {
    int ran = 0;
    bool can = true;
    controller.RegisterCommand(
        101, "ActionRun", [&can] { return can; }, [&ran] { ++ran; });
    controller.SetFacade(&facade);
    facade.SetStream(std::make_unique<TMemoryStream>());
    TTMAction run;
    TTMAction other;
    bool databaseOpen = false;
    // The action's own precondition, set before binding, is checked together with the command
    // table's rule.
    run.SetPrecondition([&databaseOpen] { return databaseOpen; });
    run.SetHiddenWhileDisabled(true);
    controller.BindCommands(
        [&](const char* name) { return std::string(name) == "ActionRun" ? &run : &other; });
    EXPECT_EQ(controller.GetCommand(101), &run);
    EXPECT_FALSE(other.HasExecuteHandler());

    // The command table's precondition holds whoever binds: unmet, the command is disabled and
    // hidden, and its own rule is not asked.
    can = true;
    run.Update();
    EXPECT_FALSE(run.isVisible());
    EXPECT_FALSE(run.Execute());
    databaseOpen = true;
    run.Update();
    EXPECT_TRUE(run.isVisible());
    EXPECT_TRUE(run.isEnabled());
    run.trigger();
    EXPECT_EQ(ran, 1);
    can = false;
    run.Update();
    EXPECT_FALSE(run.isVisible()) << "hidden where its own rule disables it too";
    run.trigger();
    EXPECT_EQ(ran, 1);

    // After unbinding, the index has no action, and the former action no longer runs even with can
    // true again.
    controller.UnbindCommands();
    can = true;
    EXPECT_EQ(controller.GetCommand(101), nullptr);
    EXPECT_FALSE(run.Execute());
    EXPECT_EQ(ran, 1);
}

TEST_F(ControllerTest, ProgrammingErrorsAreAssertionFailuresNamingTheUnit) {
    // The first registration of 101 succeeds; the second throws EAssertionFailed whose unit names
    // the failing module.
    controller.GetCommands().Register(101, nullptr, nullptr);
    try {
        controller.GetCommands().Register(101, nullptr, nullptr);
        FAIL() << "registered twice";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.unit(), "ActionPropertiesHelper");
    }
    try {
        controller.RegisterEventHandler(evFilterChanged, nullptr);
        FAIL() << "null handler";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.unit(), "TMBaseCtrl");
    }
}

TEST_F(ControllerTest, ACommandDestroyedFirstIsForgotten) {
    controller.GetCommands().Register(101, nullptr, [](TTMAction&) {});
    {
        TTMAction command;
        controller.SetCommand(101, &command);
    }
    EXPECT_EQ(controller.GetCommand(101), nullptr);
}

TEST(TTMActionTest, AnErrorOfAHandlerReachesTheErrorReportAndTheProgramGoesOn) {
    std::vector<std::string> reported;
    // The sink is swapped for one that records texts, and restored at the end so later tests
    // report as before.
    const TUnexpectedErrorSink previous =
        SetUnexpectedErrorSink([&reported](std::string_view text) { reported.emplace_back(text); });
    TTMAction command;
    int updates = 0;
    command.SetOnExecute([](TTMAction&) { throw EWriteError("Disk full"); });
    command.SetOnUpdate([&updates](TTMAction& a) {
        ++updates;
        a.setEnabled(true);
    });
    // Execute returns true even though the handler threw, and the error text goes to the sink
    // instead of leaving the call.
    EXPECT_TRUE(command.Execute());
    EXPECT_EQ(reported, std::vector<std::string>{"Disk full"});
    EXPECT_EQ(updates, 1) << "the state is brought up to date before the handler runs";

    command.SetOnUpdate([](TTMAction& a) { a.setEnabled(false); });
    EXPECT_FALSE(command.Execute()) << "a command its update step disabled does not run";
    SetUnexpectedErrorSink(previous);
}

} // namespace
} // namespace qel
