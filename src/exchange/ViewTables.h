#pragma once

// The three views that can be exported, as view tables (ViewTable.h): the task list as arranged
// (groups expanded, display order, the visible columns in their visual order), the resource list,
// and the category tree with its task counts (every node expanded). Each class owns its rows and the
// table that points at them, so it is neither copied nor moved while a writer reads it.
//
// The task list's cells carry the texts the grid shows (TTMTaskDataSource::DisplayText) and, in
// typed columns, the values behind them: dates as date-time serials ("Due Date&Time", "Due Date",
// the "Date ..." columns), numbers ("Info", "Days Left", "Complete") and the "Done" check box, whose
// text is "True" or "False". Priorities, statuses, durations and categories stay texts as shown.
//
// A column layout stored in the database can stand in for the grid: taskViewSetupFromLayout
// gives the visible columns with their widths, the grouping and the sorting it describes.

#include "arrangement/TaskArrangement.h"
#include "exchange/ViewTable.h"

#include <string>
#include <vector>

namespace qel {

class ITMCategoryManager;
class ITMResource;
class TSTColumnList;

// A visible column of a grid: its column number (ETaskColumn for the task grid, 0..6 for the
// resource grid in the order "Name", "E-Mail", "Address", "Phone", "Job Title", "File Name",
// "Department") and its width in pixels.
struct TGridColumnWidth {
    int Column = 0;
    int Width = 100;
};

// The task list: one group row per group (level 1 the outermost) before its rows, then the task
// rows; rows are read from the arrangement when a writer asks for them.
class TTaskViewTable final : private IViewRowSource {
public:
    // columns: the visible columns in visual order; unknown column numbers are skipped.
    TTaskViewTable(const TTaskArrangement& arrangement, const std::vector<TGridColumnWidth>& columns,
                   std::string title = "Tasks");
    TTaskViewTable(const TTaskViewTable&) = delete;
    TTaskViewTable& operator=(const TTaskViewTable&) = delete;
    const TViewTable& Table() const { return m_table; }

private:
    int RowCount() const override { return static_cast<int>(m_entries.size()); }
    void GetRow(int index, TViewRow& row) const override;
    void addGroup(int group);

    const TTaskArrangement& m_arrangement;
    std::vector<int> m_columns;
    // >= 0: a task row (display order); < 0: the group -entry - 1.
    std::vector<int> m_entries;
    TViewTable m_table;
};

// The column captions of the resource grid, by column number (empty outside 0..6).
const char* resourceViewCaption(int column);
inline constexpr int kResourceViewColumnCount = 7;

// The resource list: one row per resource, in the order given (the grid's display order).
class TResourceViewTable final {
public:
    TResourceViewTable(const std::vector<const ITMResource*>& resources,
                       const std::vector<TGridColumnWidth>& columns, std::string title = "Resources");
    TResourceViewTable(const TResourceViewTable&) = delete;
    TResourceViewTable& operator=(const TResourceViewTable&) = delete;
    const TViewTable& Table() const { return m_table; }
    // Every column in the grid's order, 100 pixels each except "Name" (150).
    static std::vector<TGridColumnWidth> DefaultColumns();

private:
    TViewRowList m_rows;
    TViewTable m_table;
};

// The category tree: every category a node row (level 1 the top-level categories) in tree order,
// with the columns "Category" (the name), "UnDone" and "Total" (its own tasks and those of its
// sub-categories, empty for 0, as the tree shows them).
class TCategoryViewTable final {
public:
    // widths: "Category", "UnDone", "Total" in pixels.
    explicit TCategoryViewTable(const ITMCategoryManager& categories, std::vector<int> widths = {200, 60, 60},
                                std::string title = "Categories");
    TCategoryViewTable(const TCategoryViewTable&) = delete;
    TCategoryViewTable& operator=(const TCategoryViewTable&) = delete;
    const TViewTable& Table() const { return m_table; }

private:
    TViewRowList m_rows;
    TViewTable m_table;
};

// What a task grid shows: its visible columns in visual order with widths, its grouping (outermost
// first) and its sorting (in priority order).
struct TTaskViewSetup {
    std::vector<TGridColumnWidth> Columns;
    std::vector<TArrangeColumn> Grouping;
    std::vector<TArrangeColumn> Sorting;
};

// The grid as it starts: the columns shown at start in the initial order, without "Note" (shown as
// the row preview), at the grid's default widths; no grouping, no sorting.
TTaskViewSetup defaultTaskViewSetup();
// The grid after the layout was applied to it as it starts: the stored columns first in stored
// order (names without a column skipped), the others after them as they were; visibility, width and
// grouping from the stored records; the sort list's lines ("column=order", 1 ascending, 2 descending)
// give a grouping column its order and sort by the others.
TTaskViewSetup taskViewSetupFromLayout(const TSTColumnList& layout);
// Sets the arrangement's grouping and sorting from the setup and rebuilds it (filter included).
void applyTaskViewSetup(const TTaskViewSetup& setup, TTaskArrangement& arrangement);

} // namespace qel
