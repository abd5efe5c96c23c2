// The database reader: any bytes either load, and then save and load back to the same bytes, or
// fail cleanly with an empty, closed and usable model.

#include "FuzzSupport.h"
#include "database/TMFacade.h"

#include <cstdint>
#include <memory>
#include <vector>

using namespace qel;

namespace {

// True when the model holds no task, no category under the root, no resource and no assignment.
bool isEmpty(TTMFacade& facade) {
    return facade.GetTaskManager()->GetCount() == 0 &&
           facade.GetCategoryManager()->GetRoot().GetChildCount() == 0 &&
           facade.GetResourceManager()->GetCount() == 0 && facade.GetAssignmentManager()->GetCount() == 0;
}

// Each call installs a fresh memory stream, replacing the facade's earlier one. The cast takes
// GetStream to return the TMemoryStream just set.
std::vector<std::uint8_t> saveToMemory(TTMFacade& facade) {
    facade.SetStream(std::make_unique<TMemoryStream>());
    facade.Save();
    return static_cast<TMemoryStream*>(facade.GetStream())->data();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::fixClock();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TTMFacade facade;
    facade.SetStream(std::make_unique<TMemoryStream>(data, size));
    if (!facade.Load(false)) {
        fuzz::check(!facade.IsOpen() && isEmpty(facade), "a failed load leaves an empty, closed model");
        fuzz::check(facade.IsIdle() && !facade.IsBusy(), "a failed load closes its bracket");
        // Adding a task after the failed load checks that the model still accepts changes.
        facade.GetTaskManager()->NewTask().SetName("after");
        return 0;
    }
    fuzz::check(facade.IsOpen(), "a loaded database stays open");

    const std::vector<std::uint8_t> saved = saveToMemory(facade);
    TTMFacade reread;
    reread.SetStream(std::make_unique<TMemoryStream>(saved));
    fuzz::check(reread.Load(false), "a saved database loads again");
    // Saving the reloaded copy must give identical bytes, so loading and saving neither drop nor
    // add anything.
    fuzz::check(saveToMemory(reread) == saved, "a saved database reads back to the same bytes");
    return 0;
}
