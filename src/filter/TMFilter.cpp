#include "filter/TMFilter.h"

#include "base/Errors.h"
#include "storage/ArchiveCounts.h"
#include "storage/TMArch.h"

#include <string>

namespace qel {

void TTMFilter::ReadFrom(TTMArch& arch) {
    arch.ReadByte();
    arch.ReadDouble();
    arch.ReadByte();
    // Every String takes at least its 4-byte length.
    const std::int32_t count = readRecordCount(arch, 4, "strings in the old filter record");
    for (std::int32_t i = 0; i < count; ++i)
        arch.ReadString();
}

} // namespace qel
