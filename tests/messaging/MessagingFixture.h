/*
 * Sets up the ground each messaging test runs on. TRecordingHost stands in as the IMessagingHost
 * and keeps, in order, every progress text, message and error it receives. MessagingFixture points
 * TMPDIR at its own TTempFolder for the life of one test and creates a single "Work" category. It
 * also offers helpers that create tasks and resources through the facade, announce them and assign
 * them. The constructor changes the environment and the destructor undoes it, so the earlier
 * TMPDIR, or its absence, comes back after each test.
 */
#pragma once

// A small team database for the messaging tests, a user interface that records what it is told,
// and a private temporary folder (TMPDIR) so that the program's "qel" files can be counted.

#include "ServerProcess.h"
#include "database/TMFacade.h"
#include "messaging/MessagingHost.h"
#include "model/TaskColumnList.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qel::test {

class TRecordingHost final : public IMessagingHost {
public:
    void ShowProgress(std::string_view text) override { progress.emplace_back(text); }
    // Every call is counted. A pending action is moved out and cleared before it runs, so a pump
    // made from inside the action, or a new action it sets, does not run it a second time.
    void ProcessPendingEvents() override {
        ++pumps;
        if (whilePumping) {
            // A command run from the event loop; it runs once, as a click would.
            auto action = std::move(whilePumping);
            whilePumping = nullptr;
            action();
        }
    }
    void Tell(EMessageKind kind, std::string_view text) override {
        told.push_back({kind, std::string(text)});
    }
    void ShowError(std::string_view text) override { errors.emplace_back(text); }

    struct Message {
        EMessageKind kind;
        std::string text;
    };
    std::vector<std::string> progress;
    std::vector<Message> told;
    std::vector<std::string> errors;
    // Tests compare this count with the number of progress texts to see that events were processed
    // between status changes.
    int pumps = 0;
    std::function<void()> whilePumping;
};

class MessagingFixture : public ::testing::Test {
protected:
    // tmp is the first data member, so its folder already exists when the body sets TMPDIR to it.
    MessagingFixture() {
        const char* previous = std::getenv("TMPDIR");
        m_previousTmp = previous ? previous : "";
        // Kept apart from m_previousTmp so that an unset TMPDIR can be told from an empty one and
        // restored as unset.
        m_hadTmp = previous != nullptr;
        setenv("TMPDIR", tmp.path().c_str(), 1);
        // Every task made by task() is put into this category, which is added under the root and
        // announced to the manager.
        category = &facade.GetCategoryManager()->GetRoot().AddChild();
        category->SetName("Work");
        facade.GetCategoryManager()->NotifyCategoryAdded(*category);
    }
    // Runs before the members are destroyed, so TMPDIR is restored before tmp removes its folder.
    ~MessagingFixture() override {
        if (m_hadTmp)
            setenv("TMPDIR", m_previousTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    // The due date is always switched on. The task is announced only after all its fields are set,
    // so listeners see the finished task.
    ITMTask& task(const std::string& name, TDateTime due, std::uint8_t priority = tpNormal,
                  bool done = false) {
        ITMTask& t = facade.GetTaskManager()->NewTask();
        t.SetName(name);
        t.SetCategory(category);
        t.SetIsDueDate(true);
        t.SetDueDate(due);
        t.SetPriority(priority);
        t.SetDone(done);
        facade.GetTaskManager()->NotifyTaskAdded(t);
        return t;
    }
    // With the default, an empty FTP file name is stored as given.
    ITMResource& resource(const std::string& name, const std::string& email,
                          const std::string& ftpFileName = {}) {
        ITMResource& r = facade.GetResourceManager()->NewResource();
        r.SetName(name);
        r.SetEMail(email);
        r.SetFtpFileName(ftpFileName);
        facade.GetResourceManager()->NotifyResourceAdded(r);
        return r;
    }
    void assign(ITMTask& t, ITMResource& r) { facade.GetAssignmentManager()->Assign(t, r); }
    const ITMAssignmentManager& assignments() { return *facade.GetAssignmentManager(); }
    // The program's temporary files ("qel..." in the private temporary folder).
    std::vector<std::string> tempFiles() const {
        std::vector<std::string> names;
        // rfind at position 0 matches only a prefix, so only names starting with "qel" count;
        // filesIn already returns them sorted.
        for (const std::string& name : filesIn(tmp.path()))
            if (name.rfind("qel", 0) == 0)
                names.push_back(name);
        return names;
    }

    TTempFolder tmp;
    ScopedClock clock{at(2026, 3, 2, 10, 0)};
    ScopedFormatSettings formats;
    TTMFacade facade;
    ITMCategory* category = nullptr;
    TTaskColumnList columns;
    TRecordingHost host;

private:
    std::string m_previousTmp;
    bool m_hadTmp = false;
};

} // namespace qel::test
