#pragma once

// The task grid's rows as a Qt item model: the task arrangement (the tasks that pass the work
// filter, sorted and grouped by any number of columns, with group and footer summaries) mapped to
// indexes. Values are read from the tasks through the data source when a view asks. Persistent
// indexes (a view's selection, focus and expanded groups) follow their task or group through every
// rebuild.
//
// Without grouping the root's children are the task rows. With grouping the root's children are the
// groups of the first grouping column, each group's children the groups of the next one, and the
// groups of the last grouping column hold the task rows. A group row shows "Caption: value (n)".

#include "arrangement/TaskArrangement.h"
#include "arrangement/TaskDataSource.h"
#include "arrangement/TaskGridColumns.h"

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
        GroupKeyRole,                 // group rows: the group's identity with those of its parents
                                      // (survives refilters and rebuilds; column and value per level)
    };

    struct TSortColumn {
        int Column = 0;
        Qt::SortOrder Order = Qt::AscendingOrder;
        friend bool operator==(const TSortColumn&, const TSortColumn&) = default;
    };
    using TRowFilter = TTaskArrangement::TRowFilter;
    // A click on a "Done" check box.
    using TDoneHandler = std::function<void(ITMTask& task)>;

    explicit TTMTaskGridModel(TTMTaskDataSource& source, QObject* parent = nullptr);
    ~TTMTaskGridModel() override;

    TTMTaskDataSource& GetDataSource() const { return m_source; }
    // The rows as arranged, for exports and printing.
    const TTaskArrangement& GetArrangement() const { return m_arrangement; }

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
    void SetRowFilter(TRowFilter filter) { m_arrangement.SetRowFilter(std::move(filter)); }
    void SetDoneHandler(TDoneHandler handler) { m_doneHandler = std::move(handler); }

    // Sorting: the columns in sort priority order. Columns that cannot be sorted are dropped; a
    // column that also groups is ordered by its grouping.
    const std::vector<TSortColumn>& GetSortColumns() const { return m_sortColumns; }
    void SetSortColumns(std::vector<TSortColumn> columns);
    void ClearSorting() { SetSortColumns({}); }
    bool IsSorted() const { return m_arrangement.IsSorted(); }

    // Grouping: the columns from the outermost group inwards, each with its group order. Columns
    // that cannot group are dropped.
    const std::vector<TSortColumn>& GetGroupColumns() const { return m_groupColumns; }
    void SetGroupColumns(std::vector<TSortColumn> columns);
    bool IsGrouped() const { return m_arrangement.IsGrouped(); }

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
    int VisibleTaskCount() const { return m_arrangement.VisibleTaskCount(); }
    // The task of the display-order position; nullptr when out of range or deleted since the last
    // refresh.
    ITMTask* VisibleTask(int order) const { return m_arrangement.VisibleTask(order); }
    // The display-order position of the task, or -1 when it is not shown.
    int OrderOfTask(const ITMTask& task) const { return m_arrangement.OrderOfTask(task); }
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
    using TGroup = TTaskArrangement::TGroup;
    // The arrangement's vectors.
    const std::vector<TGroup>& groups() const { return m_arrangement.Groups(); }
    const std::vector<int>& displayOrder() const { return m_arrangement.Order(); }
    const std::vector<ITMTask*>& tasks() const { return m_arrangement.Tasks(); }
    // What a persistent index stood for before a rebuild.
    struct TPersistentRef {
        const ITMTask* Task = nullptr;
        int Group = -1;
        int Column = 0;
    };

    using EStage = TTaskArrangement::EStage;
    // Rebuilds from the stage on, keeping persistent indexes on their tasks and groups.
    void rebuild(EStage from);

    int groupIdOf(const QModelIndex& index) const; // the group a group row stands for
    int orderOfTaskIndex(const QModelIndex& index) const;
    QVariant taskData(const QModelIndex& index, int role) const;
    QVariant groupData(int group, int column, int role) const;
    QString groupCaption(int group) const;
    QString groupKey(int group) const;
    void mapPersistent(const std::vector<TPersistentRef>& refs, const std::vector<TGroup>& oldGroups,
                       const std::vector<std::string>& oldTexts, QModelIndexList& to) const;

    // The arrangement's columns in Qt's terms.
    static std::vector<TArrangeColumn> toArrange(const std::vector<TSortColumn>& columns);
    static std::vector<TSortColumn> fromArrange(const std::vector<TArrangeColumn>& columns);

    TTMTaskDataSource& m_source;
    TTaskArrangement m_arrangement;
    TDoneHandler m_doneHandler;
    std::vector<TSortColumn> m_sortColumns;
    std::vector<TSortColumn> m_groupColumns;
    bool m_strikeOut = false;
};

} // namespace qel
