#pragma once

// A small open database for the tests of the task list and its arrangement: a fixed clock, three
// categories, two resources, and tasks added per test with the fields a test names.

#include "database/TMFacade.h"
#include "model/Task.h"
#include "storage/ByteStream.h"
#include "support/TestSupport.h"

#include <optional>
#include <string>

namespace qel::test {

// Installs the mode of the estimated and actual time texts for the lifetime of the object.
class ScopedDurationMode {
public:
    explicit ScopedDurationMode(EDurationMode mode) : m_previous(estimatedTimeDurationMode()) {
        setEstimatedTimeDurationMode(mode);
    }
    ~ScopedDurationMode() { setEstimatedTimeDurationMode(m_previous); }
    ScopedDurationMode(const ScopedDurationMode&) = delete;
    ScopedDurationMode& operator=(const ScopedDurationMode&) = delete;

private:
    EDurationMode m_previous;
};

// The fields a test gives a new task: fields().priority(tpHigh).due(at(2024, 5, 16, 9)).
struct TaskFields {
    std::uint8_t Priority = tpNormal;
    std::optional<TDateTime> Due;
    ITMCategory* Category = nullptr;
    bool Done = false;
    TDateTime Estimated = 0;

    TaskFields& priority(std::uint8_t value) {
        Priority = value;
        return *this;
    }
    TaskFields& due(std::optional<TDateTime> value) {
        Due = value;
        return *this;
    }
    TaskFields& category(ITMCategory* value) {
        Category = value;
        return *this;
    }
    TaskFields& done(bool value = true) {
        Done = value;
        return *this;
    }
    TaskFields& estimated(TDateTime value) {
        Estimated = value;
        return *this;
    }
};
inline TaskFields fields() {
    return {};
}

// An open database (in memory) at 15 May 2024 12:00 with the categories "Work" (with "Reports"
// below it) and "Home" and the resources Ann and Bob; tasks are added per test.
class TaskListDatabase {
public:
    static constexpr TDateTime kNow = 45427.5; // 2024-05-15 12:00

    TaskListDatabase();

    // A task appended to the task manager without notifying anybody (set-up before the views), in
    // "Work" unless told otherwise.
    ITMTask& add(const std::string& name, const TaskFields& given);
    ITMTask& add(const std::string& name) { return add(name, TaskFields()); }
    // The same, announced to the task listeners inside the facade's update bracket.
    ITMTask& addAnnounced(const std::string& name);
    TTMTaskManager& tasks() { return *facade.GetTaskManager(); }
    // The stream the facade writes on Save.
    const TMemoryStream& stream() const;

    ScopedClock clock{kNow};
    ScopedFormatSettings formats;
    ScriptedPrompt prompt;
    TTMFacade facade;
    ITMCategory* work = nullptr;
    ITMCategory* reports = nullptr;
    ITMCategory* home = nullptr;
    ITMResource* ann = nullptr;
    ITMResource* bob = nullptr;
};

} // namespace qel::test
