#pragma once

// The "Filters Bar" panel: a vertical property grid with one row per filterable field (caption
// column 98 pixels wide, rows 20 pixels high, editors always shown, only a vertical scroll bar) and
// the preset box below it. The widget only holds the controls; TTMFilterCtrl fills and reads them.

#include <QString>
#include <QWidget>
#include <array>

class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace qel {

class TTMPopupEdit;

// The rows of the bar, top to bottom; a row's tag is the index of its field in the filter field
// registry.
struct TFilterBarRow {
    const char* Caption;
    int Tag;
};
inline constexpr std::array<TFilterBarRow, 10> kFilterBarRows = {{
    {"Completion", 0},
    {"Due Date", 5},
    {"Status", 1},
    {"Priority", 2},
    {"Assignments", 3},
    {"Task Name", 4},
    {"Date Created", 6},
    {"Date Last Modified", 7},
    {"Date Opened", 8},
    {"Date Completed", 9},
}};

inline constexpr int kFilterBarCaptionWidth = 98;
inline constexpr int kFilterBarRowHeight = 20;

class TFilterBar final : public QWidget {
    Q_OBJECT
public:
    explicit TFilterBar(QWidget* parent = nullptr);

    QTreeWidget* GetGrid() const { return m_grid; }
    QComboBox* GetPresetCombo() const { return m_presets; }

    // The row of a tag or caption; nullptr when there is none.
    QTreeWidgetItem* FindRow(int tag) const;
    QTreeWidgetItem* FindRow(const QString& caption) const;
    int RowTag(const QTreeWidgetItem& row) const;
    // The editors: the completion list (tag 0), the task name box (tag 4), the pop-up edits of the
    // check-list and date rows (nullptr for other tags).
    QComboBox* GetCompletionEdit() const { return m_completion; }
    QLineEdit* GetTaskNameEdit() const { return m_taskName; }
    TTMPopupEdit* GetPopupEdit(int tag) const;
    // Draws the row's caption bold (its condition is set) or normal.
    void SetRowFiltered(int tag, bool filtered);
    bool IsRowFiltered(int tag) const;

private:
    QTreeWidget* m_grid;
    QComboBox* m_presets;
    QComboBox* m_completion = nullptr;
    QLineEdit* m_taskName = nullptr;
    std::array<TTMPopupEdit*, 10> m_popups{};
};

} // namespace qel
