#pragma once

// The task grid's rows: the tasks that pass the work filter, sorted by any number of columns and
// grouped by any number of columns, with group and footer summaries, as a Qt item model.
//
// The model keeps only index vectors: the task manager's tasks by position, the positions shown in
// display order, and the group nodes over ranges of that order. Values are read from the tasks
// through the data source when a view asks. A refresh, a sort and a regroup each rebuild the
// vectors in one pass with precomputed numeric sort keys (texts are ranked once), so comparing two
// rows never allocates. Persistent indexes (a view's selection, focus and expanded groups) follow
// their task or group through every rebuild.
//
// Without grouping the root's children are the task rows. With grouping the root's children are the
// groups of the first grouping column, each group's children the groups of the next one, and the
// groups of the last grouping column hold the task rows. A group row shows "Caption: value (n)".

#include "views/taskgrid/TaskDataSource.h"
#include "views/taskgrid/TaskGridColumns.h"

#include <QAbstractItemModel>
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

class TTMTaskGridModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum ERole : int {
        ValueRole = Qt::UserRole + 1, // the record item's value (dates as serials), null as invalid
        TaskIdRole,                   // the task's identifier text
        IsGroupRowRole,               // bool
        PreviewRole,                  // the note's plain text, as the row preview shows it
        ProgressRole,                 // percent complete (int)
        OverdueRole,                  // bool: open, due and late
        StateFlagsRole,               // the state flags (int)
        CategoryImageRole,            // the category's picture index (int, -1 without category)
        GroupLevelRole,               // group rows: the grouping level (0 = outermost)
        GroupCountRole,               // group rows: the number of task rows in the group
        SummaryTextRole,              // group rows: the group summary of the column
        StruckOutRole,                // bool: the row is drawn struck out
        ColumnNameRole,               // header: the column's component name
    };

    struct TSortColumn {
        int Column = 0;
        Qt::SortOrder Order = Qt::AscendingOrder;
        friend bool operator==(const TSortColumn&, const TSortColumn&) = default;
    };
    // Whether the task at the manager position is shown; accepted arrives filled with ones.
    using TRowFilter = std::function<void(const ITMTaskManager& tasks, std::vector<std::uint8_t>& accepted)>;
    // A click on a "Done" check box.
    using TDoneHandler = std::function<void(ITMTask& task)>;

    explicit TTMTaskGridModel(TTMTaskDataSource& source, QObject* parent = nullptr);
    ~TTMTaskGridModel() override;

    TTMTaskDataSource& GetDataSource() const { return m_source; }

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Task rows drag out as their identifiers (views/TaskDrag.h); the category tree takes them.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    // A header click: sorts by that column alone (a column that cannot be sorted is ignored).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The data changed: re-reads the task list, re-filters, re-sorts and regroups. Sorting and
    // grouping use the values read at the last refresh.
    void Refresh();
    void SetRowFilter(TRowFilter filter) { m_rowFilter = std::move(filter); }
    void SetDoneHandler(TDoneHandler handler) { m_doneHandler = std::move(handler); }

    // Sorting: the columns in sort priority order. Columns that cannot be sorted are dropped; a
    // column that also groups is ordered by its grouping.
    const std::vector<TSortColumn>& GetSortColumns() const { return m_sortColumns; }
    void SetSortColumns(std::vector<TSortColumn> columns);
    void ClearSorting() { SetSortColumns({}); }
    bool IsSorted() const { return !m_sortColumns.empty(); }

    // Grouping: the columns from the outermost group inwards, each with its group order. Columns
    // that cannot group are dropped.
    const std::vector<TSortColumn>& GetGroupColumns() const { return m_groupColumns; }
    void SetGroupColumns(std::vector<TSortColumn> columns);
    bool IsGrouped() const { return !m_groupColumns.empty(); }

    // Summaries, one kind per column. The footer starts with the count under "Name" and the sums of
    // "Estimated Time" and "Actual Time"; group rows start without summaries.
    ESummaryKind GetFooterSummary(int column) const;
    void SetFooterSummary(int column, ESummaryKind kind);
    ESummaryKind GetGroupSummary(int column) const;
    void SetGroupSummary(int column, ESummaryKind kind);
    // The footer cell of the column (empty without a summary).
    QString FooterText(int column) const;
    TSummaryValue FooterValue(int column) const;

    // "Strike out completed tasks".
    bool GetStrikeOutCompleted() const { return m_strikeOut; }
    void SetStrikeOutCompleted(bool strikeOut);

    // Rows in display order: the task rows as if every group were expanded.
    int VisibleTaskCount() const { return static_cast<int>(m_order.size()); }
    // The task of the display-order position; nullptr when out of range or deleted since the last
    // refresh.
    ITMTask* VisibleTask(int order) const;
    // The display-order position of the task, or -1 when it is not shown.
    int OrderOfTask(const ITMTask& task) const;
    QModelIndex IndexOfOrder(int order, int column = 0) const;
    QModelIndex IndexOfTask(const ITMTask& task, int column = 0) const;
    // -1 for group rows and invalid indexes.
    int OrderOf(const QModelIndex& index) const;
    ITMTask* TaskOf(const QModelIndex& index) const;
    bool IsGroupRow(const QModelIndex& index) const;

signals:
    // The user's arrangement changed (a column layout is then modified).
    void SortingChanged();
    void GroupingChanged();

private:
    // One group: a range of the display order with the same key in its grouping column.
    struct TGroup {
        int Parent = -1; // -1 for the outermost groups
        int Level = 0;
        int Column = 0;
        int FirstRow = 0; // into m_order
        int RowCount = 0;
        int FirstChild = -1; // the first subgroup; -1 at the innermost level
        int ChildCount = 0;
        int RowInParent = 0;
        double Key = 0;   // the numeric key (a text's rank)
        int TextKey = -1; // index into m_groupTexts for texts and categories
    };
    // What a persistent index stood for before a rebuild.
    struct TPersistentRef {
        const ITMTask* Task = nullptr;
        int Group = -1;
        int Column = 0;
    };

    enum class EStage { Filter, Sort, Group };
    // Rebuilds from the stage on, keeping persistent indexes on their tasks and groups.
    void rebuild(EStage from);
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

    int groupIdOf(const QModelIndex& index) const; // the group a group row stands for
    int orderOfTaskIndex(const QModelIndex& index) const;
    ITMTask* liveTask(int position) const;
    QVariant taskData(const QModelIndex& index, int role) const;
    QVariant groupData(int group, int column, int role) const;
    QString groupCaption(int group) const;
    // The summary of the column over positions[firstRow .. firstRow + rowCount).
    TSummaryValue collect(const std::vector<int>& positions, int firstRow, int rowCount, int column) const;
    void mapPersistent(const std::vector<TPersistentRef>& refs, const std::vector<TGroup>& oldGroups,
                       const std::vector<std::string>& oldTexts, QModelIndexList& to) const;

    TTMTaskDataSource& m_source;
    TRowFilter m_rowFilter;
    TDoneHandler m_doneHandler;
    std::vector<TSortColumn> m_sortColumns;
    std::vector<TSortColumn> m_groupColumns;
    std::array<ESummaryKind, kTaskColumnCount> m_footerKinds{};
    std::array<ESummaryKind, kTaskColumnCount> m_groupKinds{};
    bool m_strikeOut = false;

    // Every task of the manager at the last refresh, by position. Compared, never dereferenced,
    // without checking that the manager still holds the task at that position.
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
    // The innermost groups, which hold the task rows, start here and run to the end in display order.
    std::ptrdiff_t m_innermostBegin = 0;
    std::vector<std::string> m_groupTexts;
    // Group summaries: m_groupSummaries[group * m_groupSummaryColumns.size() + i].
    std::vector<int> m_groupSummaryColumns;
    std::vector<TSummaryValue> m_groupSummaries;
    std::array<TSummaryValue, kTaskColumnCount> m_footer{};
};

} // namespace qel
