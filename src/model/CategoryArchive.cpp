// The category section of the database file: the tree below the (unstored) root, each category
// followed by its own children.

#include "model/TMCategory.h"
#include "storage/ArchiveCounts.h"

namespace qel {

namespace {

// Identifier, name, image index and the child count.
constexpr std::uint64_t kMinCategoryRecordSize = 16;
constexpr std::uint64_t kExpandedEntrySize = 5;
// Deeper trees come only from damaged files; refusing them keeps every recursive walk of the tree
// (counting, deleting, exporting) far from the stack's end.
constexpr int kMaxCategoryDepth = 200;
// A team's category tree has tens or hundreds of entries. The cap keeps a damaged file from
// building a tree whose removal (one category after another, each announced) takes minutes.
constexpr std::int32_t kMaxCategories = 10000;

void writeChildren(TTMArch& arch, const ITMCategory& parent) {
    arch.WriteInt32(parent.GetChildCount());
    for (int i = 0; i < parent.GetChildCount(); ++i) {
        const ITMCategory& child = parent.GetChild(i);
        arch.WriteString(child.GetId());
        arch.WriteString(child.GetName());
        arch.WriteInt32(child.GetImageIndex());
        const auto& expanded = static_cast<const TTMCategory&>(child).GetExpandedStates();
        arch.WriteInt32(static_cast<std::int32_t>(expanded.size()));
        for (const auto& [key, value] : expanded) {
            arch.WriteInt32(key);
            arch.WriteByte(value);
        }
        writeChildren(arch, child);
    }
}

void readChildren(TTMArch& arch, TTMCategory& parent, int depth, std::int32_t& total) {
    if (depth > kMaxCategoryDepth)
        throw EReadError("Categories are nested more than " + std::to_string(kMaxCategoryDepth) + " levels deep");
    const std::int32_t count = readRecordCount(arch, kMinCategoryRecordSize, "categories");
    if (count > kMaxCategories - total)
        throw EReadError("More than " + std::to_string(kMaxCategories) + " categories");
    total += count;
    for (std::int32_t i = 0; i < count; ++i) {
        auto& category = static_cast<TTMCategory&>(parent.AddChild());
        category.SetId(arch.ReadString());
        category.SetName(arch.ReadString());
        category.SetImageIndex(arch.ReadInt32());
        if (arch.GetVersion() >= 21) {
            category.ClearExpandedStates();
            const std::int32_t entries = readRecordCount(arch, kExpandedEntrySize, "expanded states");
            for (std::int32_t e = 0; e < entries; ++e) {
                const std::int32_t key = arch.ReadInt32();
                category.SetExpanded(key, arch.ReadByte());
            }
        }
        readChildren(arch, category, depth + 1, total);
    }
}

} // namespace

void TTMCategoryManager::WriteTo(TTMArch& arch) const {
    writeChildren(arch, GetRoot());
}

void TTMCategoryManager::ReadFrom(TTMArch& arch) {
    Clear();
    std::int32_t total = 0;
    readChildren(arch, static_cast<TTMCategory&>(GetRoot()), 1, total);
}

} // namespace qel
