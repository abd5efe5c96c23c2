/*
 * A store of column layouts, kept in insertion order and owned by unique pointers. A per-kind map
 * of current layouts points into them. Names are unique ignoring ASCII case, because AddNew
 * refuses a taken name. Removing a layout first drops it from the current map, so no current
 * pointer dangles. LayoutOfKind and IndexOfKind number only the layouts of one kind. Current
 * layouts are saved by name after all layouts and are resolved by name again when read.
 */
#include "model/ColumnsLayoutStore.h"

#include "base/Errors.h"
#include "base/Text.h"
#include "storage/ArchiveCounts.h"
#include "storage/TMArch.h"

#include <algorithm>

namespace qel {

TSTColumnList* TSTColumnListList::Find(std::string_view name) const {
    for (const auto& layout : m_layouts)
        if (asciiSameText(layout->Name, name))
            return layout.get();
    return nullptr;
}

TSTColumnList* TSTColumnListList::AddNew(std::string_view name) {
    // "Default" is refused while "default" exists.
    if (Find(name))
        return nullptr;
    auto layout = std::make_unique<TSTColumnList>();
    layout->Name = std::string(name);
    m_layouts.push_back(std::move(layout));
    return m_layouts.back().get();
}

bool TSTColumnListList::Remove(std::string_view name) {
    TSTColumnList* layout = Find(name);
    if (!layout)
        return false;
    // The kind loses its recorded current layout here, with no change callback. The next
    // GetCurrent makes its first remaining layout current.
    std::erase_if(m_current, [layout](const auto& entry) { return entry.second == layout; });
    std::erase_if(m_layouts, [layout](const auto& owned) { return owned.get() == layout; });
    return true;
}

int TSTColumnListList::CountOfKind(std::int32_t kind) const {
    return static_cast<int>(std::count_if(m_layouts.begin(), m_layouts.end(),
                                          [kind](const auto& l) { return l->ViewKind == kind; }));
}

TSTColumnList* TSTColumnListList::LayoutOfKind(std::int32_t kind, int n) const {
    // n is decremented only for layouts of the kind. With kinds [0, 1, 0], LayoutOfKind(0, 1)
    // returns the third layout.
    for (const auto& layout : m_layouts)
        if (layout->ViewKind == kind && n-- == 0)
            return layout.get();
    return nullptr;
}

// The inverse of LayoutOfKind: the third layout above has index 1 for kind 0. The result is -1 for
// a layout of another kind or one not in the store.
int TSTColumnListList::IndexOfKind(const TSTColumnList* layout, std::int32_t kind) const {
    int index = 0;
    for (const auto& l : m_layouts) {
        if (l->ViewKind != kind)
            continue;
        if (l.get() == layout)
            return index;
        ++index;
    }
    return -1;
}

TSTColumnList* TSTColumnListList::GetCurrent(std::int32_t kind) {
    const auto found = m_current.find(kind);
    // A recorded null entry, as SetCurrent(kind, nullptr) leaves, is returned as nullptr even when
    // the kind has layouts.
    if (found != m_current.end())
        return found->second;
    TSTColumnList* first = LayoutOfKind(kind, 0);
    // Recording the default goes through SetCurrent, so this getter can fire the change callback.
    // A kind without layouts records nothing.
    if (first)
        SetCurrent(kind, first);
    return first;
}

void TSTColumnListList::SetCurrent(std::int32_t kind, TSTColumnList* layout) {
    // operator[] creates a null slot for an unrecorded kind, so setting nullptr there is no change
    // and fires no callback.
    auto& slot = m_current[kind];
    const bool changed = slot != layout;
    slot = layout;
    if (changed && m_onChange)
        m_onChange(kind);
}

TSTColumnList& TSTColumnListList::GetLayout(int index) const {
    if (index < 0 || index >= GetCount())
        throw EListIndexError(index);
    return *m_layouts[static_cast<std::size_t>(index)];
}

void TSTColumnListList::Clear() {
    m_current.clear();
    m_layouts.clear();
}

void TSTColumnListList::ReadFrom(TTMArch& arch) {
    // Built in a local vector: if any read throws, the store keeps its former layouts and current
    // map.
    std::vector<std::unique_ptr<TSTColumnList>> layouts;
    const std::int32_t count = readRecordCount(arch, 16, "column layouts");
    for (std::int32_t i = 0; i < count; ++i) {
        auto layout = std::make_unique<TSTColumnList>();
        layout->Name = arch.ReadString();
        layout->ViewKind = arch.ReadInt32();
        const std::int32_t columns = readRecordCount(arch, 13, "layout columns");
        layout->Columns.reserve(static_cast<std::size_t>(columns));
        for (std::int32_t c = 0; c < columns; ++c) {
            TSTColumn column;
            column.Name = arch.ReadString();
            column.Visible = arch.ReadBool();
            column.Width = arch.ReadInt32();
            column.GroupIndex = arch.ReadInt32();
            layout->Columns.push_back(std::move(column));
        }
        layout->SortList = arch.ReadLines();
        layouts.push_back(std::move(layout));
    }
    const std::string currentTask = arch.ReadString();
    const std::string currentResource = arch.ReadString();

    m_current.clear();
    m_layouts = std::move(layouts);
    // A current name that matches no layout leaves the kind without a recorded current layout.
    for (const auto& [kind, name] : {std::pair{std::int32_t{lvkTaskView}, currentTask},
                                     std::pair{std::int32_t{lvkResourceView}, currentResource}}) {
        // The lookup ignores case, and a name that belongs to a layout of the other kind is not
        // taken.
        TSTColumnList* layout = name.empty() ? nullptr : Find(name);
        if (layout && layout->ViewKind == kind)
            m_current[kind] = layout;
    }
}

// Not const, because GetCurrent may record a kind's first layout as current and fire the callback
// while saving.
void TSTColumnListList::WriteTo(TTMArch& arch) {
    arch.WriteInt32(GetCount());
    for (const auto& layout : m_layouts) {
        arch.WriteString(layout->Name);
        arch.WriteInt32(layout->ViewKind);
        arch.WriteInt32(static_cast<std::int32_t>(layout->Columns.size()));
        for (const auto& column : layout->Columns) {
            arch.WriteString(column.Name);
            arch.WriteBool(column.Visible);
            arch.WriteInt32(column.Width);
            arch.WriteInt32(column.GroupIndex);
        }
        arch.WriteLines(layout->SortList);
    }
    for (std::int32_t kind : {std::int32_t{lvkTaskView}, std::int32_t{lvkResourceView}}) {
        const TSTColumnList* current = GetCurrent(kind);
        // An empty name is written when the kind has no layout, and reading maps it back to no
        // recorded current layout.
        arch.WriteString(current ? current->Name : std::string());
    }
}

} // namespace qel
