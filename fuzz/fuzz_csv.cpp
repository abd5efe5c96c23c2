// A CSV task file: any bytes either import (and the database then saves and loads back), or fail
// with an error text and leave the model exactly as it was.

#include "FuzzSupport.h"
#include "base/Errors.h"
#include "database/TMFacade.h"
#include "exchange/CSVImport.h"
#include "storage/ByteStream.h"

#include <cstdint>

using namespace qel;

namespace {

// Replaces the facade's stream with an empty memory stream, saves into it and returns the bytes.
// The raw pointer is taken before the move, since stream is empty afterwards.
std::vector<std::uint8_t> saved(TTMFacade& facade) {
    auto stream = std::make_unique<TMemoryStream>();
    TMemoryStream* raw = stream.get();
    facade.SetStream(std::move(stream));
    facade.Save();
    return raw->data();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::fixClock();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TTMFacade facade;
    facade.SetStream(std::make_unique<TMemoryStream>());
    // A named task already in the model lets the checks see whether a failed import disturbs
    // existing data.
    ITMTask& existing = facade.GetTaskManager()->NewTask();
    existing.SetName("existing");
    // These saved bytes are the reference that a failed import must leave unchanged.
    const std::vector<std::uint8_t> before = saved(facade);

    TMemoryStream input(data, size);
    TCSVImport import(facade, input, *facade.GetTaskManager());
    const bool imported = import.Import();
    fuzz::check(facade.IsIdle(), "the update bracket is closed");
    if (!imported) {
        fuzz::check(!import.GetErrorText().empty(), "a failed import says why");
        fuzz::check(saved(facade) == before, "a failed import changes nothing");
        return 0;
    }
    // A successful import is saved and then loaded into a second facade. Equal task counts show
    // that the save kept every task.
    const std::vector<std::uint8_t> after = saved(facade);
    TTMFacade reread;
    reread.SetStream(std::make_unique<TMemoryStream>(after.data(), after.size()));
    fuzz::check(reread.Load(false), "an imported database loads back");
    fuzz::check(reread.GetTaskManager()->GetCount() == facade.GetTaskManager()->GetCount(),
                "every imported task is saved");
    return 0;
}
