#pragma once

// Counts read from a file are checked against what the stream still holds before anything is
// allocated for them: n records of at least minimumRecordSize bytes each must fit.

#include "base/Errors.h"
#include "storage/TMArch.h"

#include <string>

namespace qel {

inline std::int32_t readRecordCount(TTMArch& arch, std::uint64_t minimumRecordSize, const char* what) {
    const std::int32_t count = arch.ReadInt32();
    const std::uint64_t records = arch.stream().Remaining() / (minimumRecordSize > 0 ? minimumRecordSize : 1);
    if (count < 0 || static_cast<std::uint64_t>(count) > records)
        throw EReadError(std::string("Invalid number of ") + what + ": " + std::to_string(count));
    return count;
}

} // namespace qel
