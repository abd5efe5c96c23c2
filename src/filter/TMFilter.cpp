#include "filter/TMFilter.h"

#include "base/Errors.h"
#include "storage/TMArch.h"

#include <string>

namespace qel {

void TTMFilter::ReadFrom(TTMArch& arch) {
    arch.ReadByte();
    arch.ReadDouble();
    arch.ReadByte();
    const std::int32_t count = arch.ReadInt32();
    // Every String takes at least its 4-byte length.
    if (count < 0 || static_cast<std::uint64_t>(count) > arch.stream().Remaining() / 4)
        throw EReadError("Invalid number of strings in the old filter record: " + std::to_string(count));
    for (std::int32_t i = 0; i < count; ++i)
        arch.ReadString();
}

} // namespace qel
