#pragma once

// The rows of the task list as the user arranged them, without any widget: the tasks that pass the
// row filter, sorted by any number of columns and grouped by any number of columns, with group and
// footer summaries. The task grid shows it; exports and printing walk the same rows.
//
// The arrangement keeps only index vectors: the task manager's tasks by position, the positions
// shown in display order, and the group nodes over ranges of that order. Values are read from the
// tasks through the data source. A refilter, a sort and a regroup each rebuild the vectors in one
// pass with precomputed numeric sort keys (texts are ranked once), so comparing two rows never
// allocates.
//
// Groups: the groups of the first grouping column come first, then those of the next column level by
// level; the groups of the last grouping column hold the task rows and come last, in display order.

#include "arrangement/TaskDataSource.h"
#include "arrangement/TaskGridColumns.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qel {

class ITMTask;
class ITMTaskManager;

enum class ESummaryKind : std::uint8_t { None, Sum, Min, Max, Count, Average };

// What a summary collected over a set of rows.
struct TSummaryValue {
    int Rows = 0;   // rows counted
    int Values = 0; // rows with a value
    double Sum = 0;
    double Min = 0;
    double Max = 0;
};

// The text a footer or group summary shows. On "Estimated Time" and "Actual Time" sums, minimums,
// maximums and averages are duration texts in the chosen mode ("Min: ", "Max: ", "AVG: " in front;
// a sum has no prefix) and a count is the plain number; elsewhere a count reads "Count: " and the
// number.
std::string summaryText(int column, ESummaryKind kind, const TSummaryValue& value);

// A sorting or grouping column.
struct TArrangeColumn {
    int Column = 0;
    bool Descending = false;
    friend bool operator==(const TArrangeColumn&, const TArrangeColumn&) = default;
};

class TTaskArrangement {
public:
    // One group: a range of the display order with the same key in its grouping column.
    struct TGroup {
        int Parent = -1; // -1 for the outermost groups
        int Level = 0;
        int Column = 0;
        int FirstRow = 0; // into the display order
        int RowCount = 0;
        int FirstChild = -1; // the first subgroup; -1 at the innermost level
        int ChildCount = 0;
        int RowInParent = 0;
        double Key = 0;   // the numeric key (a text's rank)
        int TextKey = -1; // index into the group texts for texts and categories
    };
    // The groups of an arrangement before a rebuild, for finding them again afterwards.
    struct TGroupSnapshot {
        std::vector<TGroup> Groups;
        std::vector<std::string> Texts;
    };
    // Whether the task at the manager position is shown; accepted arrives filled with ones.
    using TRowFilter = std::function<void(const ITMTaskManager& tasks, std::vector<std::uint8_t>& accepted)>;
    // Where a rebuild starts: a refilter also sorts and groups, a sort also groups.
    enum class EStage { Filter, Sort, Group };

    // Arranges the source's tasks at once. The footer starts with the count under "Name" and the sums
    // of "Estimated Time" and "Actual Time"; groups start without summaries.
    explicit TTaskArrangement(TTMTaskDataSource& source);

    TTMTaskDataSource& GetDataSource() const { return m_source; }
    void SetRowFilter(TRowFilter filter) { m_rowFilter = std::move(filter); }

    // Rebuilds from the stage on. The groups before the rebuild go to previous when it is given.
    void Rebuild(EStage from, TGroupSnapshot* previous = nullptr);

    // Sorting: the columns in sort priority order. Columns that cannot be sorted and repeated ones are
    // dropped; a column that also groups is ordered by its grouping. True when the columns changed;
    // the caller then rebuilds from the sort.
    const std::vector<TArrangeColumn>& GetSortColumns() const { return m_sortColumns; }
    bool SetSortColumns(const std::vector<TArrangeColumn>& columns);
    bool IsSorted() const { return !m_sortColumns.empty(); }
    // Grouping: the columns from the outermost group inwards. Columns that cannot group are dropped.
    const std::vector<TArrangeColumn>& GetGroupColumns() const { return m_groupColumns; }
    bool SetGroupColumns(const std::vector<TArrangeColumn>& columns);
    bool IsGrouped() const { return !m_groupColumns.empty(); }

    // Summaries, one kind per column; a change recomputes them at once. True when the kind changed.
    ESummaryKind GetFooterSummary(int column) const;
    bool SetFooterSummary(int column, ESummaryKind kind);
    ESummaryKind GetGroupSummary(int column) const;
    bool SetGroupSummary(int column, ESummaryKind kind);
    TSummaryValue FooterValue(int column) const;
    std::string FooterText(int column) const;
    // What a group row shows: "Caption: value (n)", the value as the group's first task gives it.
    std::string GroupCaption(int group) const;
    // The group's summary text under the column (empty without a group summary there).
    std::string GroupSummaryText(int group, int column) const;

    // Rows in display order: the task rows as if every group were expanded.
    int VisibleTaskCount() const { return static_cast<int>(m_order.size()); }
    // The task of the display-order position; nullptr when out of range or deleted since the last
    // refilter.
    ITMTask* VisibleTask(int order) const;
    // The display-order position of the task, or -1 when it is not shown.
    int OrderOfTask(const ITMTask& task) const;
    // The task at the manager position if it is still the one arranged there; nullptr otherwise.
    ITMTask* LiveTask(int position) const;

    // The vectors themselves, for views that map them.
    // Every task of the manager at the last refilter, by position; compared, never dereferenced,
    // without checking that the manager still holds the task at that position.
    const std::vector<ITMTask*>& Tasks() const { return m_tasks; }
    // The positions of the shown tasks in display order.
    const std::vector<int>& Order() const { return m_order; }
    const std::vector<TGroup>& Groups() const { return m_groups; }
    const std::vector<std::string>& GroupTexts() const { return m_groupTexts; }
    int TopGroupCount() const { return m_topGroupCount; }
    // The innermost groups, which hold the task rows, start here and run to the end.
    std::ptrdiff_t InnermostBegin() const { return m_innermostBegin; }
    // The innermost group that holds the display-order position, or -1.
    int GroupOfOrder(int order) const;

private:
    void filterRows();
    void sortRows();
    void groupRows();
    // The footer depends on the rows shown, the group summaries on the groups.
    void computeFooter();
    void computeGroupSummaries();
    // The sort keys of the column for every shown row v (by its index in m_visible): numbers, null
    // before every value, texts by rank. Kept until the next refilter, so that a new sort or grouping
    // computes only the columns it adds.
    const std::vector<double>& columnKeys(int column, bool grouped);
    // How many rows ahead a pass over many tasks requests a task's memory.
    static constexpr std::size_t kLookAhead = 16;
    void prefetchTask(std::size_t visibleRow) const;
    void appendGroups(int first, int count, int level, int parent);
    // The summary of the column over positions[firstRow .. firstRow + rowCount).
    TSummaryValue collect(const std::vector<int>& positions, int firstRow, int rowCount, int column) const;
    // Keeps the usable columns once each.
    static std::vector<TArrangeColumn> usable(const std::vector<TArrangeColumn>& columns, bool grouping);

    TTMTaskDataSource& m_source;
    TRowFilter m_rowFilter;
    std::vector<TArrangeColumn> m_sortColumns;
    std::vector<TArrangeColumn> m_groupColumns;
    using TSummaryKinds = std::array<ESummaryKind, kTaskColumnCount>;
    // The column's kind, None outside the columns; a change of a column's kind, false when none.
    static ESummaryKind kindOf(const TSummaryKinds& kinds, int column);
    static bool changeKind(TSummaryKinds& kinds, int column, ESummaryKind kind);
    TSummaryKinds m_footerKinds{};
    TSummaryKinds m_groupKinds{};

    std::vector<ITMTask*> m_tasks;
    std::vector<std::uint8_t> m_accepted;
    // The positions of the shown tasks in manager order, and the same in display order.
    std::vector<int> m_visible;
    std::vector<int> m_order;
    // Manager position -> display order, -1 for hidden tasks.
    std::vector<int> m_orderOfPosition;
    // The keys of the recently used columns, for the rows of the last refilter.
    struct TColumnKeys {
        int Column = 0;
        bool Grouped = false;
        std::vector<double> Keys;
    };
    static constexpr std::size_t kKeyCacheSize = 8;
    std::vector<TColumnKeys> m_keyCache;
    // The sort keys of every level, row by row (m_sortKeys[v * m_levelCount + level], descending
    // levels negated), and the permutation of m_visible they sort.
    std::vector<double> m_sortKeys;
    std::size_t m_levelCount = 0;
    std::vector<int> m_permutation;

    std::vector<TGroup> m_groups;
    int m_topGroupCount = 0;
    std::ptrdiff_t m_innermostBegin = 0;
    std::vector<std::string> m_groupTexts;
    // Group summaries: m_groupSummaries[group * m_groupSummaryColumns.size() + i].
    std::vector<int> m_groupSummaryColumns;
    std::vector<TSummaryValue> m_groupSummaries;
    std::array<TSummaryValue, kTaskColumnCount> m_footer{};
};

} // namespace qel
