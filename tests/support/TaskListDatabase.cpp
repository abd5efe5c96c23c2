/*
 * Builds the shared test database. The constructor wires the scripted prompt, makes the
 * Work/Reports/Home categories, opens an in-memory stream and adds two resources. add configures
 * tasks silently, and addAnnounced also notifies listeners.
 */
#include "support/TaskListDatabase.h"

#include "model/TMUpdateBracket.h"

#include <memory>

namespace qel::test {

TaskListDatabase::TaskListDatabase() {
    // Set before any other facade call, so every question asked during set-up goes to the script.
    facade.SetPrompt(&prompt);
    ITMCategory& root = facade.GetCategoryManager()->GetRoot();
    work = &root.AddChild();
    work->SetName("Work");
    reports = &work->AddChild();
    reports->SetName("Reports");
    home = &root.AddChild();
    home->SetName("Home");
    // Open: the facade now has a stream to save to (the categories exist, so no "My Tasks").
    facade.SetStream(std::make_unique<TMemoryStream>());
    ann = &facade.GetResourceManager()->NewResource();
    ann->SetName("Ann");
    ann->SetDepartment("Sales");
    bob = &facade.GetResourceManager()->NewResource();
    bob->SetName("Bob");
    bob->SetDepartment("IT");
}

ITMTask& TaskListDatabase::add(const std::string& name, const TaskFields& given) {
    ITMTask& task = tasks().NewTask();
    task.SetName(name);
    task.SetPriority(given.Priority);
    task.SetCategory(given.Category ? given.Category : work);
    // The due flag is only switched on when a date is given; otherwise the task keeps what NewTask
    // gave it.
    if (given.Due) {
        task.SetIsDueDate(true);
        task.SetDueDate(*given.Due);
    }
    task.SetEstimatedTime(given.Estimated);
    // Done is only ever set, never cleared, so false leaves the new task's default.
    if (given.Done)
        task.SetDone(true);
    return task;
}

ITMTask& TaskListDatabase::addAnnounced(const std::string& name) {
    // Held until return, so both the append and its announcement fall inside one update bracket.
    TTMUpdateBracket bracket(facade);
    ITMTask& task = add(name);
    tasks().NotifyTaskAdded(task);
    return task;
}

const TMemoryStream& TaskListDatabase::stream() const {
    // The constructor installed a TMemoryStream; the reference cast throws std::bad_cast if a
    // different kind of stream has been set since.
    return dynamic_cast<const TMemoryStream&>(*facade.GetStream());
}

} // namespace qel::test
