#pragma once

// Records what the task manager and the facade tell their listeners, as readable lines in the order
// told: "added Alpha@0", "deleting Beta@1", "deleted@1", "changed Alpha@0", "moved 0>3", "cleared",
// "begin", "end", and for reminders "fired Alpha", "checked".

#include "model/TMInterface.h"

#include <string>
#include <utility>
#include <vector>

namespace qel::test {

class ModelEvents final : public ITaskEventListener, public ITMFacadeListener, public IReminderListener {
public:
    // With a sink, lines go there (several recorders can share one, to show who was told first).
    explicit ModelEvents(std::string prefix = {}, std::vector<std::string>* sink = nullptr)
        : m_prefix(std::move(prefix)), m_sink(sink) {}

    void TaskAdded(ITMTask& task, int position) override { log("added " + task.GetName(), position); }
    void TaskDeleted(int position) override { log("deleted", position); }
    void TaskDeleting(ITMTask& task, int position) override { log("deleting " + task.GetName(), position); }
    void TaskChanged(ITMTask& task, int position) override { log("changed " + task.GetName(), position); }
    void TaskMoved(int from, int to) override {
        out().push_back(m_prefix + "moved " + std::to_string(from) + ">" + std::to_string(to));
    }
    void TasksCleared() override { out().push_back(m_prefix + "cleared"); }

    void BeforeSave(IByteStream*) override { out().push_back(m_prefix + "before save"); }
    void AfterSave(IByteStream*) override { out().push_back(m_prefix + "after save"); }
    void AfterLoad(IByteStream*, bool) override { out().push_back(m_prefix + "after load"); }
    void BeginUpdate() override { out().push_back(m_prefix + "begin"); }
    void EndUpdate() override { out().push_back(m_prefix + "end"); }

    void RemindersChecked() override { out().push_back(m_prefix + "checked"); }
    void ReminderFired(ITMTask& task) override { out().push_back(m_prefix + "fired " + task.GetName()); }

    std::vector<std::string> take() { return std::exchange(lines, {}); }

    std::vector<std::string> lines;

private:
    std::vector<std::string>& out() { return m_sink ? *m_sink : lines; }
    void log(const std::string& what, int position) {
        out().push_back(m_prefix + what + "@" + std::to_string(position));
    }
    std::string m_prefix;
    std::vector<std::string>* m_sink;
};

} // namespace qel::test
