#pragma once

// The saved column layouts of the task grid and the resource grid. Each layout is a named
// arrangement of one grid's columns (order, visibility, width, grouping, sorting); each grid kind has
// a current layout. The store travels in the database file.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class TTMArch;

enum EColumnLayoutViewKind : std::int32_t {
    lvkTaskView = 0,
    lvkResourceView = 1,
};

struct TSTColumn {
    std::string Name; // the grid column's component name
    bool Visible = true;
    std::int32_t Width = 0;
    std::int32_t GroupIndex = -1; // -1: not grouping
};

class TSTColumnList {
public:
    std::string Name;
    std::int32_t ViewKind = lvkTaskView;
    std::vector<TSTColumn> Columns;
    // One line per sorted column, in sort priority order: the column's position, "=", the order
    // (1 ascending, 2 descending).
    std::vector<std::string> SortList;
};

class TSTColumnListList {
public:
    // Called with the kind whose current layout changed.
    using ChangeCallback = std::function<void(std::int32_t kind)>;

    // Case-insensitive; nullptr when no layout has the name.
    TSTColumnList* Find(std::string_view name) const;
    // A new empty layout, or nullptr when the name is taken.
    TSTColumnList* AddNew(std::string_view name);
    bool Remove(std::string_view name);
    int CountOfKind(std::int32_t kind) const;
    TSTColumnList* LayoutOfKind(std::int32_t kind, int n) const;
    int IndexOfKind(const TSTColumnList* layout, std::int32_t kind) const;
    // The kind's current layout; when none is recorded, its first layout becomes current.
    TSTColumnList* GetCurrent(std::int32_t kind);
    void SetCurrent(std::int32_t kind, TSTColumnList* layout);

    int GetCount() const { return static_cast<int>(m_layouts.size()); }
    TSTColumnList& GetLayout(int index) const;
    void Clear();
    void SetOnChange(ChangeCallback callback) { m_onChange = std::move(callback); }

    // The column layout section of the database file. Reading replaces the contents.
    void ReadFrom(TTMArch& arch);
    void WriteTo(TTMArch& arch);

private:
    std::vector<std::unique_ptr<TSTColumnList>> m_layouts;
    std::map<std::int32_t, TSTColumnList*> m_current;
    ChangeCallback m_onChange;
};

} // namespace qel
