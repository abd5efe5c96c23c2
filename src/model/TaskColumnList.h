#pragma once

// The columns of a task-list report: which task data fields it shows, under which heading, and how
// they are aligned.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// Task data field numbers: the fields a report column can show (7 to 10 are not used).
enum ETaskDataField : std::int32_t {
    tdfId = 0,
    tdfName = 1,
    tdfNote = 2,
    tdfPriority = 3,
    tdfDueDateTime = 4,
    tdfDone = 5,
    tdfCategory = 6,
    tdfComplete = 11,
    tdfTimeLeft = 12,
    tdfStatus = 13,
    tdfHyperlink = 14,
    tdfDateCreated = 15,
    tdfDateOpened = 16,
    tdfDateCompleted = 17,
    tdfDateModified = 18,
    tdfResources = 19,
    tdfResourceDepartments = 20,
    tdfState = 21,
    tdfDueDate = 22,
    tdfDaysLeft = 23,
    tdfEstimatedTime = 24,
    tdfActualTime = 25,
};

enum ETaskColumnAlignment : std::uint8_t { taLeft = 0, taRight = 1, taCenter = 2 };

struct TTaskColumn {
    std::int32_t FieldId = 0;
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
