/*
 * Presents the task list to Qt item views as a tree. Without grouping, the root holds one task row
 * per display-order entry. With grouping, the root holds the top groups, inner groups hold their
 * subgroups, and leaf groups hold task rows. Every index's internal id names its parent, so group
 * and task rows are resolved through the arrangement's group table. Task rows take their values
 * from the data source and group rows take theirs from the arrangement. Each sorting, grouping or
 * filtering change goes through rebuild, which re-runs the arrangement from a stage and then moves
 * every persistent index to the same task or the same group.
 */
#include "views/taskgrid/TaskGridModel.h"

#include "base/Text.h"
#include "model/Task.h"
#include "model/TaskManager.h"
#include "views/framework/CategoryImages.h"
#include "views/framework/QtText.h"
#include "views/framework/StatusImages.h"
#include "views/taskgrid/TaskDrag.h"

#include <QColor>
#include <QFont>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace qel {

namespace {

// Maps each alternative of the task value: monostate gives an invalid QVariant, int64 becomes
// qlonglong, a date/time value passes its Value, and the remaining alternative is taken as a
// std::string.
QVariant toVariant(const TTaskValue& value) {
    return std::visit(
        [](const auto& v) -> QVariant {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return QVariant();
            else if constexpr (std::is_same_v<T, bool>)
                return QVariant(v);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return QVariant(static_cast<qlonglong>(v));
            else if constexpr (std::is_same_v<T, double>)
                return QVariant(v);
            else if constexpr (std::is_same_v<T, TTaskDateTimeValue>)
                return QVariant(v.Value);
            else
                return QVariant(QString::fromStdString(v));
        },
        value);
}

// What identifies a group across rebuilds: its parent, its column and its value.
struct TGroupIdentity {
    // The parent's index in the group table being matched against, or -1 for a top group.
    int Parent;
    int Column;
    // The group's value for numeric groups; 0.0 for text groups, which compare by Text instead.
    double Key;
    // A view into a group-text table, so the table must outlive the identity and any map holding
    // it.
    std::string_view Text;
    bool operator==(const TGroupIdentity&) const = default;
};

struct TGroupIdentityHash {
    // Combines the four field hashes with the factor 31, so identities that compare equal always
    // hash equal.
    std::size_t operator()(const TGroupIdentity& id) const {
        std::size_t h = std::hash<int>{}(id.Parent) * 31 + std::hash<int>{}(id.Column);
        h = h * 31 + std::hash<double>{}(id.Key);
        return h * 31 + std::hash<std::string_view>{}(id.Text);
    }
};

} // namespace

TTMTaskGridModel::TTMTaskGridModel(TTMTaskDataSource& source, QObject* parent)
    : QAbstractItemModel(parent), m_source(source), m_arrangement(source) {}

// Translates Qt's sort order into the arrangement's Descending flag; fromArrange below does the
// reverse.
std::vector<TArrangeColumn> TTMTaskGridModel::toArrange(const std::vector<TSortColumn>& columns) {
    std::vector<TArrangeColumn> out;
    for (const TSortColumn& c : columns)
        out.push_back({c.Column, c.Order == Qt::DescendingOrder});
    return out;
}

std::vector<TTMTaskGridModel::TSortColumn>
TTMTaskGridModel::fromArrange(const std::vector<TArrangeColumn>& columns) {
    std::vector<TSortColumn> out;
    for (const TArrangeColumn& c : columns)
        out.push_back({c.Column, c.Descending ? Qt::DescendingOrder : Qt::AscendingOrder});
    return out;
}

TTMTaskGridModel::~TTMTaskGridModel() = default;

// ---- the tree ------------------------------------------------------------------------------------

// An index's internal id names its parent: 0 the root, g + 1 the group g.

int TTMTaskGridModel::groupIdOf(const QModelIndex& index) const {
    // Gives the group shown by the index, or -1 for task rows and for invalid or foreign indexes.
    if (!index.isValid() || index.model() != this)
        return -1;
    const auto id = static_cast<std::size_t>(index.internalId());
    // Top groups are the first TopGroupCount entries of the group table, so a root row is its own
    // group index (row 2 → group 2).
    if (id == 0)
        return IsGrouped() && index.row() < m_arrangement.TopGroupCount() ? index.row() : -1;
    if (id > groups().size())
        return -1;
    const TGroup& parentGroup = groups()[id - 1];
    // Only a group with subgroups (FirstChild >= 0) has group rows, and those subgroups are
    // contiguous: FirstChild 5, row 1 → group 6.
    if (parentGroup.FirstChild < 0 || index.row() >= parentGroup.ChildCount)
        return -1;
    return parentGroup.FirstChild + index.row();
}

// Gives the task row's position in the display order, or -1 for group rows and invalid indexes.
int TTMTaskGridModel::orderOfTaskIndex(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this)
        return -1;
    const auto id = static_cast<std::size_t>(index.internalId());
    if (id == 0) {
        // Root rows are tasks only while ungrouped; when grouped they are all groups.
        if (IsGrouped() || index.row() >= static_cast<int>(displayOrder().size()))
            return -1;
        return index.row();
    }
    if (id > groups().size())
        return -1;
    const TGroup& parentGroup = groups()[id - 1];
    // A leaf group (FirstChild < 0) holds the display orders FirstRow to FirstRow + RowCount - 1:
    // FirstRow 10, row 2 → order 12.
    if (parentGroup.FirstChild >= 0 || index.row() >= parentGroup.RowCount)
        return -1;
    return parentGroup.FirstRow + index.row();
}

QModelIndex TTMTaskGridModel::index(int row, int column, const QModelIndex& parent) const {
    // Rows past the parent's count and columns outside the task columns give an invalid index.
    if (row < 0 || column < 0 || column >= kTaskColumnCount)
        return {};
    if (!parent.isValid()) {
        const int count =
            IsGrouped() ? m_arrangement.TopGroupCount() : static_cast<int>(displayOrder().size());
        return row < count ? createIndex(row, column, quintptr(0)) : QModelIndex();
    }
    // Only column 0 carries children, as in a tree view.
    if (parent.column() != 0)
        return {};
    const int group = groupIdOf(parent);
    if (group < 0)
        return {};
    const TGroup& g = groups()[static_cast<std::size_t>(group)];
    const int count = g.FirstChild >= 0 ? g.ChildCount : g.RowCount;
    // Children store their parent group plus one, so internal id 0 stays free for the root.
    return row < count ? createIndex(row, column, quintptr(group + 1)) : QModelIndex();
}

QModelIndex TTMTaskGridModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.model() != this)
        return {};
    const auto id = static_cast<std::size_t>(child.internalId());
    // Root rows (id 0) and ids beyond the group table have no parent.
    if (id == 0 || id > groups().size())
        return {};
    const TGroup& g = groups()[id - 1];
    // The parent group sits at RowInParent under its own parent; a top group's Parent of -1 yields
    // id 0, the root.
    return createIndex(g.RowInParent, 0, quintptr(g.Parent + 1));
}

int TTMTaskGridModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return IsGrouped() ? m_arrangement.TopGroupCount() : static_cast<int>(displayOrder().size());
    if (parent.column() != 0)
        return 0;
    // Rows count as a subgroup count or as a task count, following the same FirstChild test as
    // index().
    const int group = groupIdOf(parent);
    if (group < 0)
        return 0;
    const TGroup& g = groups()[static_cast<std::size_t>(group)];
    return g.FirstChild >= 0 ? g.ChildCount : g.RowCount;
}

int TTMTaskGridModel::columnCount(const QModelIndex&) const {
    return kTaskColumnCount;
}

// Derived from rowCount, so task rows and every column other than 0 report no children.
bool TTMTaskGridModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

bool TTMTaskGridModel::IsGroupRow(const QModelIndex& index) const {
    return groupIdOf(index) >= 0;
}

int TTMTaskGridModel::OrderOf(const QModelIndex& index) const {
    return orderOfTaskIndex(index);
}

ITMTask* TTMTaskGridModel::TaskOf(const QModelIndex& index) const {
    return VisibleTask(orderOfTaskIndex(index));
}

QModelIndex TTMTaskGridModel::IndexOfOrder(int order, int column) const {
    // Orders outside the visible tasks, like -1 for an unshown task, give an invalid index.
    if (order < 0 || order >= VisibleTaskCount() || column < 0 || column >= kTaskColumnCount)
        return {};
    if (!IsGrouped())
        return createIndex(order, column, quintptr(0));
    const int group = m_arrangement.GroupOfOrder(order);
    if (group < 0)
        return {};
    // Inside a group the row is the offset from its FirstRow: order 12 in a group starting at 10 →
    // row 2 under that group.
    return createIndex(order - groups()[static_cast<std::size_t>(group)].FirstRow, column,
                       quintptr(group + 1));
}

QModelIndex TTMTaskGridModel::IndexOfTask(const ITMTask& task, int column) const {
    return IndexOfOrder(OrderOfTask(task), column);
}

// ---- data ----------------------------------------------------------------------------------------

QVariant TTMTaskGridModel::data(const QModelIndex& index, int role) const {
    // Group rows and task rows answer from separate tables.
    const int group = groupIdOf(index);
    if (group >= 0)
        return groupData(group, index.column(), role);
    return taskData(index, role);
}

QVariant TTMTaskGridModel::taskData(const QModelIndex& index, int role) const {
    // A null task covers stale and foreign indexes, which then show nothing.
    ITMTask* task = TaskOf(index);
    if (!task)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return toQString(m_source.DisplayText(*task, column));
    case Qt::ToolTipRole: {
        // The info column's tooltip lists its lines separated by newlines; other columns repeat
        // the display text, and an empty text gives no tooltip.
        const std::string hint =
            column == tcInfo ? TTMTaskDataSource::InfoText(*task, "\n") : m_source.DisplayText(*task, column);
        return hint.empty() ? QVariant() : QVariant(toQString(hint));
    }
    case Qt::CheckStateRole:
        if (column == tcDone)
            return task->GetDone() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        if (column == tcCategory && task->GetCategory())
            return CategoryImage(task->GetCategory()->GetImageIndex());
        if (column == tcStatus)
            return StatusImage(task->GetStatus());
        return {};
    case Qt::ForegroundRole:
        if ((column == tcTimeLeft || column == tcDaysLeft) && m_source.IsOverdue(*task))
            return QColor(Qt::red);
        return {};
    case Qt::FontRole:
        // Done tasks are struck through only while the option is on; StruckOutRole reports the
        // same condition.
        if (m_strikeOut && task->GetDone()) {
            QFont font;
            font.setStrikeOut(true);
            return font;
        }
        return {};
    case ValueRole:
        // The raw typed value of the column's item, for code that compares rather than displays.
        return toVariant(m_source.ValueOf(*task, taskGridColumn(column).Item));
    case TaskIdRole:
        return toQString(task->GetId());
    case IsGroupRowRole:
        return false;
    case PreviewRole:
        // The preview shows the note's text; formatting belongs to the note editor.
        return toQString(TTMTaskDataSource::PreviewText(*task));
    case ProgressRole:
        return task->GetComplete();
    case OverdueRole:
        return m_source.IsOverdue(*task);
    case StateFlagsRole:
        return static_cast<int>(task->GetStateFlags());
    case CategoryImageRole:
        return m_source.CategoryImageIndex(*task);
    case StruckOutRole:
        return m_strikeOut && task->GetDone();
    default:
        return {};
    }
}

QString TTMTaskGridModel::groupCaption(int group) const {
    return toQString(m_arrangement.GroupCaption(group));
}

QVariant TTMTaskGridModel::groupData(int group, int column, int role) const {
    // The caller has already checked that group is a valid index into the group table.
    const TGroup& g = groups()[static_cast<std::size_t>(group)];
    const auto summary = [&]() -> QString {
        return toQString(m_arrangement.GroupSummaryText(group, column));
    };
    switch (role) {
    case Qt::DisplayRole:
        // Column 0 carries the caption; every other column shows that column's group summary.
        return column == 0 ? groupCaption(group) : summary();
    case Qt::ToolTipRole:
        return column == 0 ? QVariant(groupCaption(group)) : QVariant();
    case IsGroupRowRole:
        return true;
    case GroupLevelRole:
        return g.Level;
    case GroupCountRole:
        // Reports the group's RowCount, the task span also used to find its first task below.
        return g.RowCount;
    case GroupKeyRole:
        return groupKey(group);
    case SummaryTextRole:
        return summary();
    case Qt::DecorationRole:
        // A category group shows the category's picture, taken from its first task.
        if (column == 0 && g.Column == tcCategory && g.RowCount > 0)
            if (const ITMTask* task =
                    m_arrangement.LiveTask(displayOrder()[static_cast<std::size_t>(g.FirstRow)]);
                task && task->GetCategory())
                return CategoryImage(task->GetCategory()->GetImageIndex());
        return {};
    default:
        return {};
    }
}

QString TTMTaskGridModel::groupKey(int group) const {
    // Per level from the outermost: the column and the group's value (the text for text and
    // category groups), as the persistent indexes identify groups.
    QString key;
    // Walks from the group up to the top, prepending each level, so the outermost comes first: a
    // group of column 3 with text "Home" containing a group of column 7 with value 2 gives
    // "3:tHome\n7:2".
    for (int id = group; id >= 0;) {
        const TGroup& g = groups()[static_cast<std::size_t>(id)];
        QString level = QString::number(g.Column) + QLatin1Char(':');
        if (g.TextKey >= 0)
            level += QLatin1Char('t') +
                     QString::fromStdString(m_arrangement.GroupTexts()[static_cast<std::size_t>(g.TextKey)]);
        else
            level += QString::number(g.Key, 'g', 17);
        key = key.isEmpty() ? level : level + QLatin1Char('\n') + key;
        id = g.Parent;
    }
    return key;
}

bool TTMTaskGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the Done check box is editable.
    if (role != Qt::CheckStateRole || index.column() != tcDone)
        return false;
    ITMTask* task = TaskOf(index);
    if (!task)
        return false;
    // An installed handler does the whole toggle itself, and the requested value is ignored.
    if (m_doneHandler) {
        m_doneHandler(*task);
        return true;
    }
    const bool done = value.toInt() == Qt::Checked;
    // A value equal to the current state changes nothing and triggers no refresh.
    if (done == task->GetDone())
        return false;
    task->SetDone(done);
    // Re-filters, because completion can change which tasks are shown.
    Refresh();
    return true;
}

QVariant TTMTaskGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kTaskColumnCount)
        return {};
    const TTaskGridColumn& column = taskGridColumn(section);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // Column captions and names are taken as UTF-8.
        return QString::fromUtf8(column.Caption.data(), static_cast<qsizetype>(column.Caption.size()));
    case ColumnNameRole:
        return QString::fromUtf8(column.Name.data(), static_cast<qsizetype>(column.Name.size()));
    default:
        return {};
    }
}

Qt::ItemFlags TTMTaskGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Group rows can be selected but never dragged or checked.
    if (IsGroupRow(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    Qt::ItemFlags flags =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
    if (index.column() == tcDone)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QStringList TTMTaskGridModel::mimeTypes() const {
    return {kTaskRowsMimeType};
}

// A row dragged with several cells yields its identifier once; if only group rows are among the
// indexes there is no data and no drag.
QMimeData* TTMTaskGridModel::mimeData(const QModelIndexList& indexes) const {
    // The dragged tasks once each, in the order the view lists the cells.
    std::vector<std::string> ids;
    std::unordered_set<const ITMTask*> seen;
    for (const QModelIndex& index : indexes)
        if (const ITMTask* task = TaskOf(index); task && seen.insert(task).second)
            ids.emplace_back(task->GetId());
    if (ids.empty())
        return nullptr;
    auto* mime = new QMimeData;
    mime->setData(kTaskRowsMimeType, encodeTaskRows(ids));
    return mime;
}

Qt::DropActions TTMTaskGridModel::supportedDragActions() const {
    // The target does the work (a category takes the tasks); the grid never removes dragged rows.
    return Qt::CopyAction | Qt::MoveAction;
}

// ---- arrangement ---------------------------------------------------------------------------------

void TTMTaskGridModel::sort(int column, Qt::SortOrder order) {
    // A negative column clears all sorting.
    if (column < 0) {
        ClearSorting();
        return;
    }
    // Out-of-range or unsortable columns are ignored, and a valid column replaces every sort
    // column with itself alone.
    if (column >= kTaskColumnCount || !taskGridColumn(column).Sortable)
        return;
    SetSortColumns({{column, order}});
}

void TTMTaskGridModel::SetSortColumns(std::vector<TSortColumn> columns) {
    // The arrangement reports false when nothing changes, which skips the rebuild and the signal;
    // the stored columns are then read back from what it kept.
    if (!m_arrangement.SetSortColumns(toArrange(columns)))
        return;
    m_sortColumns = fromArrange(m_arrangement.GetSortColumns());
    rebuild(EStage::Sort);
    emit SortingChanged();
}

void TTMTaskGridModel::SetGroupColumns(std::vector<TSortColumn> columns) {
    if (!m_arrangement.SetGroupColumns(toArrange(columns)))
        return;
    m_groupColumns = fromArrange(m_arrangement.GetGroupColumns());
    // Grouping changes rebuild from the sort stage as well, since the group tree comes from the
    // ordered rows.
    rebuild(EStage::Sort);
    emit GroupingChanged();
}

ESummaryKind TTMTaskGridModel::GetFooterSummary(int column) const {
    return m_arrangement.GetFooterSummary(column);
}

void TTMTaskGridModel::SetFooterSummary(int column, ESummaryKind kind) {
    // Footer summaries change no rows, so only the header is announced.
    if (m_arrangement.SetFooterSummary(column, kind))
        emit headerDataChanged(Qt::Horizontal, column, column);
}

ESummaryKind TTMTaskGridModel::GetGroupSummary(int column) const {
    return m_arrangement.GetGroupSummary(column);
}

void TTMTaskGridModel::SetGroupSummary(int column, ESummaryKind kind) {
    if (m_arrangement.GetGroupSummary(column) == kind || column < 0 || column >= kTaskColumnCount)
        return;
    // Group rows show the summary text, so a layout change makes views re-read them.
    emit layoutAboutToBeChanged();
    m_arrangement.SetGroupSummary(column, kind);
    emit layoutChanged();
}

QString TTMTaskGridModel::FooterText(int column) const {
    return toQString(m_arrangement.FooterText(column));
}

TSummaryValue TTMTaskGridModel::FooterValue(int column) const {
    return m_arrangement.FooterValue(column);
}

void TTMTaskGridModel::SetStrikeOutCompleted(bool strikeOut) {
    if (strikeOut == m_strikeOut)
        return;
    // A layout change makes views re-read the font and StruckOutRole of every row.
    emit layoutAboutToBeChanged();
    m_strikeOut = strikeOut;
    emit layoutChanged();
}

void TTMTaskGridModel::Refresh() {
    // Re-runs the arrangement from the filter stage, whereas sort and group changes start at the
    // sort stage.
    rebuild(EStage::Filter);
}

// ---- rebuilding ----------------------------------------------------------------------------------

void TTMTaskGridModel::rebuild(EStage from) {
    emit layoutAboutToBeChanged();
    // What every persistent index (selection, focus, expanded groups) stands for, read from the old
    // arrangement before it changes. Task pointers are only compared afterwards.
    const QModelIndexList before = persistentIndexList();
    // Each persistent index is recorded either as its group number or as its task pointer, with
    // its column.
    std::vector<TPersistentRef> refs;
    refs.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before) {
        TPersistentRef ref;
        ref.Column = index.column();
        ref.Group = groupIdOf(index);
        if (ref.Group < 0) {
            // A task row is resolved through its display order to its entry in the task list.
            const int order = orderOfTaskIndex(index);
            if (order >= 0)
                ref.Task = tasks()[static_cast<std::size_t>(displayOrder()[static_cast<std::size_t>(order)])];
        }
        refs.push_back(ref);
    }
    // The snapshot keeps the old group table and texts, which mapPersistent needs to identify old
    // groups.
    TTaskArrangement::TGroupSnapshot previous;
    m_arrangement.Rebuild(from, &previous);

    QModelIndexList after;
    // With no persistent indexes, both lists are passed empty.
    if (!before.isEmpty())
        mapPersistent(refs, previous.Groups, previous.Texts, after);
    // mapPersistent appends exactly one index per recorded entry, so the two lists pair one to
    // one.
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void TTMTaskGridModel::mapPersistent(const std::vector<TPersistentRef>& refs,
                                     const std::vector<TGroup>& oldGroups,
                                     const std::vector<std::string>& oldTexts, QModelIndexList& to) const {
    // Tasks: one pass over the new display order.
    std::unordered_map<const ITMTask*, int> taskOrder;
    // The group map is built only if some persistent index names a group.
    bool anyGroup = false;
    for (const TPersistentRef& ref : refs) {
        if (ref.Task)
            taskOrder.emplace(ref.Task, -1);
        anyGroup = anyGroup || ref.Group >= 0;
    }
    // Tasks no longer shown keep -1, and IndexOfOrder(-1) is invalid, so their persistent indexes
    // are dropped.
    if (!taskOrder.empty())
        for (std::size_t i = 0; i < displayOrder().size(); ++i) {
            const auto found = taskOrder.find(tasks()[static_cast<std::size_t>(displayOrder()[i])]);
            if (found != taskOrder.end())
                found->second = static_cast<int>(i);
        }

    // Groups: by parent, column and value.
    std::unordered_map<TGroupIdentity, int, TGroupIdentityHash> newGroups;
    const auto identity = [](const TGroup& g, int parent, const std::vector<std::string>& texts) {
        // Text groups match by text with key 0.0, numeric groups by key with empty text, so one
        // kind never matches the other.
        const bool textual = g.TextKey >= 0;
        return TGroupIdentity{parent, g.Column, textual ? 0.0 : g.Key,
                              textual ? std::string_view(texts[static_cast<std::size_t>(g.TextKey)])
                                      : std::string_view()};
    };
    if (anyGroup)
        for (std::size_t g = 0; g < groups().size(); ++g)
            newGroups.emplace(identity(groups()[g], groups()[g].Parent, m_arrangement.GroupTexts()),
                              static_cast<int>(g));
    // A memo per old group: -2 unvisited, -1 lost, otherwise the new group index.
    std::vector<int> mapped(oldGroups.size(), -2);
    const auto mapGroup = [&](auto&& self, int old) -> int {
        int& result = mapped[static_cast<std::size_t>(old)];
        if (result != -2)
            return result;
        const TGroup& g = oldGroups[static_cast<std::size_t>(old)];
        int parent = -1;
        if (g.Parent >= 0) {
            // The parent is mapped first, so the identity uses the new parent index: if old group
            // 4 has parent 1 and old 1 became new 0, the search is for parent 0 with group 4's
            // column and value; a group whose parent vanished is lost.
            parent = self(self, g.Parent);
            if (parent < 0) {
                result = -1;
                return result;
            }
        }
        const auto found = newGroups.find(identity(g, parent, oldTexts));
        result = found == newGroups.end() ? -1 : found->second;
        return result;
    };

    to.reserve(static_cast<qsizetype>(refs.size()));
    for (const TPersistentRef& ref : refs) {
        if (ref.Task) {
            // Every task reference was added to taskOrder above, so this lookup only reads an
            // existing entry.
            to.push_back(IndexOfOrder(taskOrder[ref.Task], ref.Column));
        } else if (ref.Group >= 0 && static_cast<std::size_t>(ref.Group) < oldGroups.size()) {
            const int g = mapGroup(mapGroup, ref.Group);
            // A surviving group is re-created at its new RowInParent under its new parent, in the
            // recorded column.
            to.push_back(g < 0 ? QModelIndex()
                               : createIndex(groups()[static_cast<std::size_t>(g)].RowInParent, ref.Column,
                                             quintptr(groups()[static_cast<std::size_t>(g)].Parent + 1)));
        } else {
            // Entries that were neither a task nor a known group become invalid.
            to.push_back(QModelIndex());
        }
    }
}

} // namespace qel
