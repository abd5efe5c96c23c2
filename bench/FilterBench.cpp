// Evaluating the work filter over every task, as a refilter of the task list does: time per run for
// 1,000 / 10,000 / 100,000 tasks with a filter that uses every condition kind.

#include "base/Clock.h"
#include "database/TMFacade.h"
#include "filter/TMFilterManager.h"
#include "filter/TMFilterValueProvider.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace qel;

namespace {

double runOnce(TTMFilterManager& filters, const ITMTaskManager& tasks, std::vector<std::uint8_t>& accepted,
               int& shown) {
    const auto start = std::chrono::steady_clock::now();
    filters.EvaluateTasks(tasks, accepted);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The count of accepted tasks is taken after the clock stops, so it is not part of the
    // measured time.
    shown = static_cast<int>(std::count(accepted.begin(), accepted.end(), 1));
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

// Each call builds its own facade, 40 categories and 20 resources, so the three sizes share no
// state; the filter model is set up before any task or filter field exists.
void bench(int count) {
    TTMFacade facade;
    TTMFilterValueProvider provider(facade);
    TTMFilterManager filters(&facade);
    TTMFilterStruct registry(&facade);
    setUpFilterModel(filters, registry, provider);

    std::vector<ITMCategory*> categories;
    for (int i = 0; i < 40; ++i)
        categories.push_back(&facade.GetCategoryManager()->GetRoot().AddChild());
    std::vector<ITMResource*> resources;
    for (int i = 0; i < 20; ++i)
        resources.push_back(&facade.GetResourceManager()->NewResource());

    const TDateTime day = today();
    // Worked case i=4: category 4, status 4, priority 4, due date day-41 and assigned to resource
    // 4; i=0 gets " report" in its name, no due date and resource 0.
    for (int i = 0; i < count; ++i) {
        ITMTask& task = facade.GetTaskManager()->NewTask();
        task.SetName("Task number " + std::to_string(i) + (i % 7 == 0 ? " report" : ""));
        task.SetCategory(categories[static_cast<std::size_t>(i % 40)]);
        task.SetStatus(static_cast<std::uint8_t>(i % 6));
        task.SetPriority(static_cast<std::uint8_t>(i % 5));
        if (i % 3 != 0) {
            // Due dates run from 45 days before today to 44 days after, so "this month" catches
            // only part of them.
            task.SetDueDate(day + (i % 90) - 45);
            task.SetIsDueDate(true);
        }
        // Only every fourth task is assigned, so only resources 0, 4, 8, 12 and 16 ever hold
        // tasks.
        if (i % 4 == 0)
            facade.GetAssignmentManager()->Assign(task, *resources[static_cast<std::size_t>(i % 20)]);
    }

    const ITMTaskManager& tasks = *facade.GetTaskManager();
    std::vector<std::uint8_t> accepted;
    const auto measure = [&](const char* filter) {
        int shown = 0;
        // This untimed run lets the accepted buffer reach its full size, so the timed runs do not
        // pay for growing it.
        runOnce(filters, tasks, accepted, shown); // warm-up: buffers grow once
        // The fastest of five runs is printed, which leaves out runs slowed by other work on the
        // machine.
        double best = 1e9;
        for (int run = 0; run < 5; ++run)
            best = std::min(best, runOnce(filters, tasks, accepted, shown));
        std::printf("%7d tasks, %-40s %8.3f ms per refilter, %6d shown\n", count, filter, best, shown);
    };

    // Conditions are added one by one, so that each line shows what the new kind of value costs.
    TTMFilterItem& work = filters.GetWorkItem();
    // The category field is looked up on the work item, while the other fields below are added.
    auto& category = dynamic_cast<TTMFilterItemField_Array&>(*work.FindField("FCategory"));
    // 30 of the 40 categories are keys, so tasks filed in categories 30 to 39 fail this condition.
    for (int i = 0; i < 30; ++i)
        category.AddKey(categories[static_cast<std::size_t>(i)]->GetId(), "");
    auto& status = dynamic_cast<TTMFilterItemField_Array&>(work.AddField(kFilterFieldArrayClass, "FStatus"));
    for (const char* key : {"0", "1", "2", "3"})
        status.AddKey(key, "");
    auto& name =
        dynamic_cast<TTMFilterItemField_String&>(work.AddField(kFilterFieldStringClass, "FTaskName"));
    name.SetText("NUMBER");
    measure("category, status, name");

    auto& due = dynamic_cast<TTMFilterItemField_Date&>(work.AddField(kFilterFieldDateClass, "FDueDate"));
    due.SetMode(dfmRelative);
    due.SetRelativePeriod(rpThisMonth);
    due.SetShowEmpty(true);
    measure("+ due date this month");

    auto& assigned =
        dynamic_cast<TTMFilterItemField_Array&>(work.AddField(kFilterFieldArrayClass, "FAssignment"));
    // Resources 0 to 9 are keys, and of the assigned ones only 0, 4 and 8 are among them.
    for (int i = 0; i < 10; ++i)
        assigned.AddKey(resources[static_cast<std::size_t>(i)]->GetId(), "");
    measure("+ assignment");
}

} // namespace

int main() {
    for (int count : {1'000, 10'000, 100'000})
        bench(count);
    return 0;
}
