// Builds and tears down models of 1,000 / 10,000 / 100,000 tasks and prints how long each step takes
// and the peak resident memory. Each size runs in its own child process, so each peak is its own.
//
// Every model has 20 categories (10 top-level, each with one subcategory) and 50 resources; every
// task is filed in a category; each size runs once without assignments and once with every task
// assigned to two resources.

#include "database/TMFacade.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace qel;

class YesPrompt final : public ITMPrompt {
public:
    bool Ask(std::string_view) override { return true; }
    void Tell(EMessageKind, std::string_view) override {}
};

// Counts what the views would be told, to keep the notifications honest.
class CountingView final : public ITaskEventListener {
public:
    void TaskAdded(ITMTask&, int position) override { sum += position; }
    void TaskDeleted(int position) override { sum += position; }
    void TaskDeleting(ITMTask&, int position) override { sum += position; }
    void TaskChanged(ITMTask&, int position) override { sum += position; }
    void TaskMoved(int from, int to) override { sum += from + to; }
    void TasksCleared() override {}
    long long sum = 0;
};

std::string peakResident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return line.substr(6);
    return " unknown";
}

class Stopwatch {
public:
    double lap() {
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - m_last).count();
        m_last = now;
        return ms;
    }

private:
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

void run(int count, bool withAssignments) {
    Stopwatch watch;
    auto facade = std::make_unique<TTMFacade>();
    YesPrompt prompt;
    facade->SetPrompt(&prompt);
    CountingView view;
    TTMTaskManager& tasks = *facade->GetTaskManager();
    tasks.AddListener(view);

    std::vector<ITMCategory*> categories;
    for (int i = 0; i < 10; ++i) {
        ITMCategory& top = facade->GetCategoryManager()->GetRoot().AddChild();
        top.SetName("Category " + std::to_string(i));
        ITMCategory& sub = top.AddChild();
        sub.SetName("Sub " + std::to_string(i));
        categories.push_back(&top);
        categories.push_back(&sub);
    }
    std::vector<ITMResource*> resources;
    for (int i = 0; i < 50; ++i) {
        ITMResource& resource = facade->GetResourceManager()->NewResource();
        resource.SetName("Resource " + std::to_string(i));
        resources.push_back(&resource);
    }

    TIdList ids;
    ids.reserve(static_cast<std::size_t>(count));
    facade->BeginUpdate();
    for (int i = 0; i < count; ++i) {
        TTMTask& task = tasks.NewTask();
        task.SetName("Task " + std::to_string(i));
        task.SetCategory(categories[static_cast<std::size_t>(i) % categories.size()]);
        task.SetIsDueDate(true);
        task.SetDueDate(45000.0 + i % 365);
        tasks.NotifyTaskAdded(task);
        if (withAssignments) {
            facade->GetAssignmentManager()->Assign(task, *resources[static_cast<std::size_t>(i) % 50]);
            facade->GetAssignmentManager()->Assign(task, *resources[static_cast<std::size_t>(i + 7) % 50]);
        }
        ids.push_back(task.GetId());
    }
    facade->EndUpdate();
    const double build = watch.lap();

    tasks.SetStatusForTasks(tsOpen, ids);
    const double status = watch.lap();

    tasks.RefreshResourceTexts({});
    const double texts = watch.lap();

    // Every 20th task from the front, as a selection would list them.
    TIdList selected;
    for (std::size_t i = 0; i < ids.size(); i += 20)
        selected.push_back(ids[i]);
    tasks.DeleteSelectedTasks(selected);
    const double deleteSelected = watch.lap();

    // One category's tasks are spread evenly through the list.
    facade->GetCategoryManager()->GetRoot().DeleteChild(0);
    const double deleteCategory = watch.lap();

    const int left = tasks.GetCount();
    const std::string peak = peakResident();
    facade.reset();
    const double teardown = watch.lap();

    std::printf(
        "%7d tasks, %s: build %7.1f ms | status all %7.1f ms | resource texts %7.1f ms | "
        "delete 5%% selected %7.1f ms | delete category (10%%) %7.1f ms | teardown (%d left) %7.1f ms | "
        "peak RSS%s\n",
        count, withAssignments ? "2 assignments each" : "no assignments    ", build, status, texts,
        deleteSelected, deleteCategory, left, teardown, peak.c_str());
    std::fflush(stdout);
    // Keeps the notification work from being optimised away.
    if (view.sum == -1)
        std::puts("");
}

} // namespace

int main() {
    for (bool withAssignments : {false, true})
        for (int count : {1'000, 10'000, 100'000}) {
            std::fflush(stdout);
            const pid_t child = fork();
            if (child == 0) {
                run(count, withAssignments);
                std::_Exit(0);
            }
            int status = 0;
            if (child < 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status) ||
                WEXITSTATUS(status) != 0) {
                std::fprintf(stderr, "run of %d tasks failed\n", count);
                return 1;
            }
        }
    return 0;
}
