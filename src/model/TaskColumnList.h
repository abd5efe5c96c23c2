#pragma once

// The columns of a task-list report: which task data fields it shows, under which heading, and how
// they are aligned.

#include "model/TaskFields.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

enum ETaskColumnAlignment : std::uint8_t { taLeft = 0, taRight = 1, taCenter = 2 };

struct TTaskColumn {
    std::int32_t FieldId = 0; // an ETaskField number
    std::string Caption;
    bool Visible = true;
    std::uint8_t Alignment = taLeft;
};

class TTaskColumnList {
public:
    // A new list holds the 22 default columns.
    TTaskColumnList();

    TTaskColumn& AddColumn();
    // An index outside the list does nothing.
    void DeleteColumn(int index);
    // The column, or nullptr outside the list.
    TTaskColumn* GetColumn(int index) const;
    int GetCount() const { return static_cast<int>(m_columns.size()); }
    void Clear() { m_columns.clear(); }
    void ResetToDefaults();

    // One character per column: "1" visible, "0" hidden.
    std::string GetVisibility() const;
    // Character i sets column i (visible exactly when "1"); extra characters are ignored, columns
    // past the text keep their state.
    void SetVisibility(std::string_view text);

private:
    std::vector<std::unique_ptr<TTaskColumn>> m_columns;
};

} // namespace qel
