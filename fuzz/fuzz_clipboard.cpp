// The clipboard block of copied tasks: pasting any bytes either adds exactly the tasks it reports
// or fails with a program error and adds nothing.

#include "FuzzSupport.h"
#include "base/Errors.h"
#include "database/TMFacade.h"

#include <cstdint>
#include <memory>
#include <vector>

using namespace qel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::fixClock();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TTMFacade facade;
    TTMMemoryClipboard clipboard;
    clipboard.SetData(kTaskClipboardFormat, std::vector<std::uint8_t>(data, data + size));
    facade.SetClipboard(&clipboard);
    facade.SetStream(std::make_unique<TMemoryStream>()); // gives "My Tasks"
    ITMCategory* category = &facade.GetCategoryManager()->GetRoot().GetChild(0);
    facade.GetTaskManager()->NewTask().SetCategory(category);

    const int before = facade.GetTaskManager()->GetCount();
    TTaskRefList tasks;
    try {
        facade.PasteTasksFromClipboard(category, tasks);
    } catch (const EQelError&) {
        fuzz::check(tasks.empty(), "a failed paste reports no tasks");
    }
    fuzz::check(facade.GetTaskManager()->GetCount() == before + static_cast<int>(tasks.size()),
                "the task count grows by the pasted tasks");
    fuzz::check(facade.IsIdle(), "the paste closes its bracket");
    for (ITMTask* task : tasks)
        fuzz::check(task->GetCategory() == category, "pasted tasks go into the target category");

    // What was pasted copies and pastes again.
    if (!tasks.empty()) {
        facade.CopyTasksToClipboard(tasks);
        TTaskRefList again;
        facade.PasteTasksFromClipboard(category, again);
        fuzz::check(again.size() == tasks.size(), "pasted tasks copy and paste again");
    }
    return 0;
}
