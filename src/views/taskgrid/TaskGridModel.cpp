#include "views/taskgrid/TaskGridModel.h"

#include "base/FormatSettings.h"
#include "base/Text.h"
#include "model/Task.h"
#include "model/TaskManager.h"
#include "views/framework/CategoryImages.h"
#include "views/framework/QtText.h"
#include "views/taskgrid/TaskDrag.h"

#include <QColor>
#include <QFont>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace qel {

namespace {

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

// A number as the footer shows it: whole numbers without decimals, others with two.
std::string numberText(double value) {
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string text = buffer;
    std::replace(text.begin(), text.end(), '.', formatSettings().DecimalSeparator);
    return text;
}

std::string summaryValueText(int column, double value) {
    switch (taskGridColumn(column).Kind) {
    case ETaskColumnKind::Duration:
        return durationText(value, estimatedTimeDurationMode());
    case ETaskColumnKind::TimeLeft:
        return durationText(value, EDurationMode::Default);
    case ETaskColumnKind::DateTime:
    case ETaskColumnKind::Date:
        return dateTimeToText(value);
    default:
        return numberText(value);
    }
}

// A text's first bytes with 'a'..'z' upper-cased, as numbers that order like the texts (shorter
// texts padded with zero bytes), with its length and its row.
constexpr std::size_t kTextPrefixBytes = 24;
struct TTextRecord {
    std::array<std::uint64_t, kTextPrefixBytes / 8> Prefix{};
    std::uint32_t Length = 0;
    int Row = 0;
};

TTextRecord textRecord(std::string_view text, int row) {
    TTextRecord record;
    // Longer texts count as the longest length: their tails are compared as texts anyway.
    record.Length = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), UINT32_MAX));
    record.Row = row;
    for (std::size_t word = 0; word < record.Prefix.size(); ++word) {
        std::uint64_t value = 0;
        for (std::size_t i = word * 8; i < word * 8 + 8; ++i) {
            auto c = static_cast<unsigned char>(i < text.size() ? text[i] : 0);
            if (c >= 'a' && c <= 'z')
                c = static_cast<unsigned char>(c - 'a' + 'A');
            value = value << 8 | c;
        }
        record.Prefix[word] = value;
    }
    return record;
}

// Zero without a sign, so that equal keys hash alike.
double plainKey(double key) {
    return key == 0 ? 0.0 : key;
}

// What identifies a group across rebuilds: its parent, its column and its value.
struct TGroupIdentity {
    int Parent;
    int Column;
    double Key;
    std::string_view Text;
    bool operator==(const TGroupIdentity&) const = default;
};

struct TGroupIdentityHash {
    std::size_t operator()(const TGroupIdentity& id) const {
        std::size_t h = std::hash<int>{}(id.Parent) * 31 + std::hash<int>{}(id.Column);
        h = h * 31 + std::hash<double>{}(id.Key);
        return h * 31 + std::hash<std::string_view>{}(id.Text);
    }
};

} // namespace

std::string summaryText(int column, ESummaryKind kind, const TSummaryValue& value) {
    if (column < 0 || column >= kTaskColumnCount)
        return {};
    const bool timeColumn = column == tcEstimatedTime || column == tcActualTime;
    switch (kind) {
    case ESummaryKind::None:
        return {};
    case ESummaryKind::Count:
        return timeColumn ? std::to_string(value.Rows) : "Count: " + std::to_string(value.Rows);
    case ESummaryKind::Sum:
        return summaryValueText(column, value.Sum);
    case ESummaryKind::Min:
        return value.Values ? "Min: " + summaryValueText(column, value.Min) : std::string();
    case ESummaryKind::Max:
        return value.Values ? "Max: " + summaryValueText(column, value.Max) : std::string();
    case ESummaryKind::Average:
        return value.Values ? "AVG: " + summaryValueText(column, value.Sum / value.Values) : std::string();
    }
    return {};
}

TTMTaskGridModel::TTMTaskGridModel(TTMTaskDataSource& source, QObject* parent)
    : QAbstractItemModel(parent), m_source(source) {
    m_footerKinds[tcName] = ESummaryKind::Count;
    m_footerKinds[tcEstimatedTime] = ESummaryKind::Sum;
    m_footerKinds[tcActualTime] = ESummaryKind::Sum;
    filterRows();
    sortRows();
    groupRows();
    computeFooter();
}

TTMTaskGridModel::~TTMTaskGridModel() = default;

// ---- the tree ------------------------------------------------------------------------------------

// An index's internal id names its parent: 0 the root, g + 1 the group g.

int TTMTaskGridModel::groupIdOf(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this)
        return -1;
    const auto id = static_cast<std::size_t>(index.internalId());
    if (id == 0)
        return IsGrouped() && index.row() < m_topGroupCount ? index.row() : -1;
    if (id > m_groups.size())
        return -1;
    const TGroup& parentGroup = m_groups[id - 1];
    if (parentGroup.FirstChild < 0 || index.row() >= parentGroup.ChildCount)
        return -1;
    return parentGroup.FirstChild + index.row();
}

int TTMTaskGridModel::orderOfTaskIndex(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this)
        return -1;
    const auto id = static_cast<std::size_t>(index.internalId());
    if (id == 0) {
        if (IsGrouped() || index.row() >= static_cast<int>(m_order.size()))
            return -1;
        return index.row();
    }
    if (id > m_groups.size())
        return -1;
    const TGroup& parentGroup = m_groups[id - 1];
    if (parentGroup.FirstChild >= 0 || index.row() >= parentGroup.RowCount)
        return -1;
    return parentGroup.FirstRow + index.row();
}

QModelIndex TTMTaskGridModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= kTaskColumnCount)
        return {};
    if (!parent.isValid()) {
        const int count = IsGrouped() ? m_topGroupCount : static_cast<int>(m_order.size());
        return row < count ? createIndex(row, column, quintptr(0)) : QModelIndex();
    }
    if (parent.column() != 0)
        return {};
    const int group = groupIdOf(parent);
    if (group < 0)
        return {};
    const TGroup& g = m_groups[static_cast<std::size_t>(group)];
    const int count = g.FirstChild >= 0 ? g.ChildCount : g.RowCount;
    return row < count ? createIndex(row, column, quintptr(group + 1)) : QModelIndex();
}

QModelIndex TTMTaskGridModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.model() != this)
        return {};
    const auto id = static_cast<std::size_t>(child.internalId());
    if (id == 0 || id > m_groups.size())
        return {};
    const TGroup& g = m_groups[id - 1];
    return createIndex(g.RowInParent, 0, quintptr(g.Parent + 1));
}

int TTMTaskGridModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return IsGrouped() ? m_topGroupCount : static_cast<int>(m_order.size());
    if (parent.column() != 0)
        return 0;
    const int group = groupIdOf(parent);
    if (group < 0)
        return 0;
    const TGroup& g = m_groups[static_cast<std::size_t>(group)];
    return g.FirstChild >= 0 ? g.ChildCount : g.RowCount;
}

int TTMTaskGridModel::columnCount(const QModelIndex&) const {
    return kTaskColumnCount;
}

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

ITMTask* TTMTaskGridModel::liveTask(int position) const {
    const ITMTaskManager* tasks = m_source.GetTaskManager();
    if (!tasks || position < 0 || position >= tasks->GetCount() ||
        position >= static_cast<int>(m_tasks.size()))
        return nullptr;
    ITMTask* task = &tasks->GetTask(position);
    // A task changed places or went since the last refresh: nothing until the refresh comes.
    return task == m_tasks[static_cast<std::size_t>(position)] ? task : nullptr;
}

ITMTask* TTMTaskGridModel::VisibleTask(int order) const {
    if (order < 0 || order >= static_cast<int>(m_order.size()))
        return nullptr;
    return liveTask(m_order[static_cast<std::size_t>(order)]);
}

int TTMTaskGridModel::OrderOfTask(const ITMTask& task) const {
    if (const auto* own = dynamic_cast<const TTMTaskManager*>(m_source.GetTaskManager())) {
        const int position = own->PositionOf(task);
        if (position >= 0 && position < static_cast<int>(m_tasks.size()) &&
            m_tasks[static_cast<std::size_t>(position)] == &task)
            return m_orderOfPosition[static_cast<std::size_t>(position)];
    }
    // Positions moved since the last refresh: the display order still knows the task.
    for (std::size_t i = 0; i < m_order.size(); ++i)
        if (m_tasks[static_cast<std::size_t>(m_order[i])] == &task)
            return static_cast<int>(i);
    return -1;
}

QModelIndex TTMTaskGridModel::IndexOfOrder(int order, int column) const {
    if (order < 0 || order >= static_cast<int>(m_order.size()) || column < 0 || column >= kTaskColumnCount)
        return {};
    if (!IsGrouped())
        return createIndex(order, column, quintptr(0));
    // The innermost groups come last, in display order.
    const auto innermost = m_groups.begin() + m_innermostBegin;
    const auto holder = std::upper_bound(innermost, m_groups.end(), order,
                                         [](int row, const TGroup& g) { return row < g.FirstRow; });
    if (holder == innermost)
        return {};
    const auto group = static_cast<int>(std::prev(holder) - m_groups.begin());
    const TGroup& g = m_groups[static_cast<std::size_t>(group)];
    return createIndex(order - g.FirstRow, column, quintptr(group + 1));
}

QModelIndex TTMTaskGridModel::IndexOfTask(const ITMTask& task, int column) const {
    return IndexOfOrder(OrderOfTask(task), column);
}

// ---- data ----------------------------------------------------------------------------------------

QVariant TTMTaskGridModel::data(const QModelIndex& index, int role) const {
    const int group = groupIdOf(index);
    if (group >= 0)
        return groupData(group, index.column(), role);
    return taskData(index, role);
}

QVariant TTMTaskGridModel::taskData(const QModelIndex& index, int role) const {
    ITMTask* task = TaskOf(index);
    if (!task)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return toQString(m_source.DisplayText(*task, column));
    case Qt::ToolTipRole: {
        const std::string hint =
            column == tcInfo ? task->GetStateText() : m_source.DisplayText(*task, column);
        return hint.empty() ? QVariant() : QVariant(toQString(hint));
    }
    case Qt::CheckStateRole:
        if (column == tcDone)
            return task->GetDone() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        if (column == tcCategory && task->GetCategory())
            return CategoryImage(task->GetCategory()->GetImageIndex());
        return {};
    case Qt::ForegroundRole:
        if ((column == tcTimeLeft || column == tcDaysLeft) && m_source.IsOverdue(*task))
            return QColor(Qt::red);
        return {};
    case Qt::FontRole:
        if (m_strikeOut && task->GetDone()) {
            QFont font;
            font.setStrikeOut(true);
            return font;
        }
        return {};
    case ValueRole:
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
    const TGroup& g = m_groups[static_cast<std::size_t>(group)];
    std::string text(taskGridColumn(g.Column).Caption);
    text += ": ";
    if (ITMTask* task = VisibleTask(g.FirstRow))
        text += m_source.GroupValueText(*task, g.Column);
    text += " (" + std::to_string(g.RowCount) + ")";
    return toQString(text);
}

QVariant TTMTaskGridModel::groupData(int group, int column, int role) const {
    const TGroup& g = m_groups[static_cast<std::size_t>(group)];
    const auto summary = [&]() -> QString {
        const auto found = std::find(m_groupSummaryColumns.begin(), m_groupSummaryColumns.end(), column);
        if (found == m_groupSummaryColumns.end())
            return {};
        const auto slot = static_cast<std::size_t>(group) * m_groupSummaryColumns.size() +
                          static_cast<std::size_t>(found - m_groupSummaryColumns.begin());
        return toQString(
            summaryText(column, m_groupKinds[static_cast<std::size_t>(column)], m_groupSummaries[slot]));
    };
    switch (role) {
    case Qt::DisplayRole:
        return column == 0 ? groupCaption(group) : summary();
    case Qt::ToolTipRole:
        return column == 0 ? QVariant(groupCaption(group)) : QVariant();
    case IsGroupRowRole:
        return true;
    case GroupLevelRole:
        return g.Level;
    case GroupCountRole:
        return g.RowCount;
    case SummaryTextRole:
        return summary();
    case Qt::DecorationRole:
        // A category group shows the category's picture, taken from its first task.
        if (column == 0 && g.Column == tcCategory && g.RowCount > 0)
            if (const ITMTask* task = liveTask(m_order[static_cast<std::size_t>(g.FirstRow)]);
                task && task->GetCategory())
                return CategoryImage(task->GetCategory()->GetImageIndex());
        return {};
    default:
        return {};
    }
}

bool TTMTaskGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != tcDone)
        return false;
    ITMTask* task = TaskOf(index);
    if (!task)
        return false;
    if (m_doneHandler) {
        m_doneHandler(*task);
        return true;
    }
    const bool done = value.toInt() == Qt::Checked;
    if (done == task->GetDone())
        return false;
    task->SetDone(done);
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
    if (column < 0) {
        ClearSorting();
        return;
    }
    if (column >= kTaskColumnCount || !taskGridColumn(column).Sortable)
        return;
    SetSortColumns({{column, order}});
}

void TTMTaskGridModel::SetSortColumns(std::vector<TSortColumn> columns) {
    std::vector<TSortColumn> kept;
    for (const TSortColumn& c : columns) {
        if (c.Column < 0 || c.Column >= kTaskColumnCount || !taskGridColumn(c.Column).Sortable)
            continue;
        if (std::none_of(kept.begin(), kept.end(),
                         [&](const TSortColumn& k) { return k.Column == c.Column; }))
            kept.push_back(c);
    }
    if (kept == m_sortColumns)
        return;
    m_sortColumns = std::move(kept);
    rebuild(EStage::Sort);
    emit SortingChanged();
}

void TTMTaskGridModel::SetGroupColumns(std::vector<TSortColumn> columns) {
    std::vector<TSortColumn> kept;
    for (const TSortColumn& c : columns) {
        if (c.Column < 0 || c.Column >= kTaskColumnCount || !taskGridColumn(c.Column).Groupable)
            continue;
        if (std::none_of(kept.begin(), kept.end(),
                         [&](const TSortColumn& k) { return k.Column == c.Column; }))
            kept.push_back(c);
    }
    if (kept == m_groupColumns)
        return;
    m_groupColumns = std::move(kept);
    rebuild(EStage::Sort);
    emit GroupingChanged();
}

ESummaryKind TTMTaskGridModel::GetFooterSummary(int column) const {
    return column >= 0 && column < kTaskColumnCount ? m_footerKinds[static_cast<std::size_t>(column)]
                                                    : ESummaryKind::None;
}

void TTMTaskGridModel::SetFooterSummary(int column, ESummaryKind kind) {
    if (column < 0 || column >= kTaskColumnCount || m_footerKinds[static_cast<std::size_t>(column)] == kind)
        return;
    m_footerKinds[static_cast<std::size_t>(column)] = kind;
    computeFooter();
    emit headerDataChanged(Qt::Horizontal, column, column);
}

ESummaryKind TTMTaskGridModel::GetGroupSummary(int column) const {
    return column >= 0 && column < kTaskColumnCount ? m_groupKinds[static_cast<std::size_t>(column)]
                                                    : ESummaryKind::None;
}

void TTMTaskGridModel::SetGroupSummary(int column, ESummaryKind kind) {
    if (column < 0 || column >= kTaskColumnCount || m_groupKinds[static_cast<std::size_t>(column)] == kind)
        return;
    emit layoutAboutToBeChanged();
    m_groupKinds[static_cast<std::size_t>(column)] = kind;
    computeGroupSummaries();
    emit layoutChanged();
}

QString TTMTaskGridModel::FooterText(int column) const {
    return toQString(summaryText(column, GetFooterSummary(column), FooterValue(column)));
}

TSummaryValue TTMTaskGridModel::FooterValue(int column) const {
    return column >= 0 && column < kTaskColumnCount ? m_footer[static_cast<std::size_t>(column)]
                                                    : TSummaryValue();
}

void TTMTaskGridModel::SetStrikeOutCompleted(bool strikeOut) {
    if (strikeOut == m_strikeOut)
        return;
    emit layoutAboutToBeChanged();
    m_strikeOut = strikeOut;
    emit layoutChanged();
}

void TTMTaskGridModel::Refresh() {
    rebuild(EStage::Filter);
}

// ---- rebuilding ----------------------------------------------------------------------------------

void TTMTaskGridModel::rebuild(EStage from) {
    emit layoutAboutToBeChanged();
    // What every persistent index (selection, focus, expanded groups) stands for, read from the old
    // vectors before they change. Task pointers are only compared afterwards.
    const QModelIndexList before = persistentIndexList();
    std::vector<TPersistentRef> refs;
    refs.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before) {
        TPersistentRef ref;
        ref.Column = index.column();
        ref.Group = groupIdOf(index);
        if (ref.Group < 0) {
            const int order = orderOfTaskIndex(index);
            if (order >= 0)
                ref.Task = m_tasks[static_cast<std::size_t>(m_order[static_cast<std::size_t>(order)])];
        }
        refs.push_back(ref);
    }
    std::vector<TGroup> oldGroups = std::move(m_groups);
    std::vector<std::string> oldTexts = std::move(m_groupTexts);
    m_groups.clear();
    m_groupTexts.clear();

    if (from == EStage::Filter)
        filterRows();
    if (from != EStage::Group)
        sortRows();
    groupRows();
    if (from == EStage::Filter)
        computeFooter();

    QModelIndexList after;
    if (!before.isEmpty())
        mapPersistent(refs, oldGroups, oldTexts, after);
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void TTMTaskGridModel::filterRows() {
    // The keys belong to the rows and values of the last refresh.
    m_keyCache.clear();
    m_tasks.clear();
    m_visible.clear();
    ITMTaskManager* tasks = m_source.GetTaskManager();
    if (!tasks) {
        m_accepted.clear();
        return;
    }
    const auto count = static_cast<std::size_t>(tasks->GetCount());
    m_tasks.reserve(count);
    if (const auto* own = dynamic_cast<const TTMTaskManager*>(tasks))
        own->GetTaskList().ForEach([this](TTMTask& task) { m_tasks.push_back(&task); });
    else
        for (int i = 0; i < static_cast<int>(count); ++i)
            m_tasks.push_back(&tasks->GetTask(i));

    m_accepted.assign(count, 1);
    if (m_rowFilter)
        m_rowFilter(*tasks, m_accepted);
    m_accepted.resize(count, 1);
    m_visible.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        if (m_accepted[i])
            m_visible.push_back(static_cast<int>(i));
}

void TTMTaskGridModel::prefetchTask(std::size_t visibleRow) const {
    // Every task is an allocation of its own, and reading a value is a chain of dependent loads: the
    // task some rows ahead is requested early, while the current one is read.
    if (visibleRow < m_visible.size()) {
        const auto* task =
            reinterpret_cast<const char*>(m_tasks[static_cast<std::size_t>(m_visible[visibleRow])]);
        __builtin_prefetch(task);
        __builtin_prefetch(task + 64);
    }
}

const std::vector<double>& TTMTaskGridModel::columnKeys(int column, bool grouped) {
    // Only date columns compare differently while they group.
    grouped = grouped && isTaskDateColumn(column);
    for (std::size_t i = 0; i < m_keyCache.size(); ++i)
        if (m_keyCache[i].Column == column && m_keyCache[i].Grouped == grouped) {
            // Most recently used last.
            std::rotate(m_keyCache.begin() + static_cast<std::ptrdiff_t>(i),
                        m_keyCache.begin() + static_cast<std::ptrdiff_t>(i) + 1, m_keyCache.end());
            return m_keyCache.back().Keys;
        }
    if (m_keyCache.size() >= kKeyCacheSize)
        m_keyCache.erase(m_keyCache.begin());
    m_keyCache.push_back({column, grouped, {}});
    std::vector<double>& keys = m_keyCache.back().Keys;
    const std::size_t count = m_visible.size();
    keys.resize(count);
    if (!TTMTaskDataSource::HasTextKey(column)) {
        for (std::size_t v = 0; v < count; ++v) {
            prefetchTask(v + kLookAhead);
            keys[v] = m_source.NumericKey(*m_tasks[static_cast<std::size_t>(m_visible[v])], column, grouped);
        }
        return keys;
    }

    // Texts are ranked once, then rows compare by rank. The ranking sorts compact records holding
    // the first 24 bytes of each text, case folded, so that comparing two rows seldom reaches the
    // texts themselves (which lie scattered over the tasks). Texts that differ only in the case of
    // 'a'..'z' share a rank.
    std::string scratch;
    const bool owned = TTMTaskDataSource::TextKeyNeedsStorage(column);
    std::vector<std::string> storage(owned ? count : 0);
    std::vector<std::string_view> texts(count);
    std::vector<TTextRecord> records(count);
    const bool resources = column == tcResources || column == tcDepartment;
    if (resources) {
        std::vector<ITMTask*> tasks(count);
        for (std::size_t v = 0; v < count; ++v)
            tasks[v] = m_tasks[static_cast<std::size_t>(m_visible[v])];
        m_source.ResourceTexts(tasks, column == tcDepartment, storage);
    }
    for (std::size_t v = 0; v < count; ++v) {
        if (resources) {
            texts[v] = storage[v];
            records[v] = textRecord(texts[v], static_cast<int>(v));
            continue;
        }
        prefetchTask(v + kLookAhead);
        if (column == tcName && v + kLookAhead / 2 < count)
            __builtin_prefetch(
                m_tasks[static_cast<std::size_t>(m_visible[v + kLookAhead / 2])]->GetName().data());
        ITMTask& task = *m_tasks[static_cast<std::size_t>(m_visible[v])];
        texts[v] = m_source.TextKey(task, column, owned ? storage[v] : scratch);
        records[v] = textRecord(texts[v], static_cast<int>(v));
    }
    const auto compare = [&texts](const TTextRecord& a, const TTextRecord& b) {
        if (a.Prefix != b.Prefix)
            return a.Prefix < b.Prefix ? -1 : 1;
        if (a.Length <= kTextPrefixBytes && b.Length <= kTextPrefixBytes)
            return a.Length == b.Length ? 0 : (a.Length < b.Length ? -1 : 1);
        return asciiCompareText(texts[static_cast<std::size_t>(a.Row)],
                                texts[static_cast<std::size_t>(b.Row)]);
    };
    std::sort(records.begin(), records.end(),
              [&compare](const TTextRecord& a, const TTextRecord& b) { return compare(a, b) < 0; });
    double rank = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && compare(records[i - 1], records[i]) != 0)
            ++rank;
        keys[static_cast<std::size_t>(records[i].Row)] = rank;
    }
    return keys;
}

void TTMTaskGridModel::sortRows() {
    struct TLevel {
        int Column;
        bool Grouped;
        bool Descending;
    };
    std::vector<TLevel> levels;
    for (const TSortColumn& g : m_groupColumns)
        levels.push_back({g.Column, true, g.Order == Qt::DescendingOrder});
    for (const TSortColumn& s : m_sortColumns)
        if (std::none_of(m_groupColumns.begin(), m_groupColumns.end(),
                         [&](const TSortColumn& g) { return g.Column == s.Column; }))
            levels.push_back({s.Column, false, s.Order == Qt::DescendingOrder});

    const std::size_t count = m_visible.size();
    const std::size_t depth = levels.size();
    m_levelCount = depth;
    m_permutation.resize(count);
    std::iota(m_permutation.begin(), m_permutation.end(), 0);
    if (depth > 0) {
        m_source.PrepareKeys();
        // The keys of one row side by side, descending levels negated.
        m_sortKeys.resize(count * depth);
        for (std::size_t l = 0; l < depth; ++l) {
            const std::vector<double>& keys = columnKeys(levels[l].Column, levels[l].Grouped);
            const double sign = levels[l].Descending ? -1.0 : 1.0;
            for (std::size_t v = 0; v < count; ++v)
                m_sortKeys[v * depth + l] = sign * keys[v];
        }
        // Equal keys keep the manual order: the permutation's own order breaks ties.
        const double* keys = m_sortKeys.data();
        if (depth == 1) {
            std::sort(m_permutation.begin(), m_permutation.end(), [keys](int a, int b) {
                const double x = keys[a];
                const double y = keys[b];
                return x < y || (!(y < x) && a < b);
            });
        } else {
            std::sort(m_permutation.begin(), m_permutation.end(), [keys, depth](int a, int b) {
                const double* x = keys + static_cast<std::size_t>(a) * depth;
                const double* y = keys + static_cast<std::size_t>(b) * depth;
                for (std::size_t l = 0; l < depth; ++l) {
                    if (x[l] < y[l])
                        return true;
                    if (y[l] < x[l])
                        return false;
                }
                return a < b;
            });
        }
    } else {
        m_sortKeys.clear();
    }

    m_order.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        m_order[i] = m_visible[static_cast<std::size_t>(m_permutation[i])];
    m_orderOfPosition.assign(m_tasks.size(), -1);
    for (std::size_t i = 0; i < count; ++i)
        m_orderOfPosition[static_cast<std::size_t>(m_order[i])] = static_cast<int>(i);
}

void TTMTaskGridModel::appendGroups(int first, int count, int level, int parent) {
    const TSortColumn& grouping = m_groupColumns[static_cast<std::size_t>(level)];
    const int column = grouping.Column;
    const auto keyAt = [&](int row) {
        const auto v = static_cast<std::size_t>(m_permutation[static_cast<std::size_t>(row)]);
        return m_sortKeys[v * m_levelCount + static_cast<std::size_t>(level)];
    };
    const bool textual = TTMTaskDataSource::HasTextKey(column) || column == tcCategory;
    std::string storage;
    int start = first;
    int rowInParent = 0;
    const int end = first + count;
    for (int i = first + 1; i <= end; ++i) {
        if (i < end && keyAt(i) == keyAt(start))
            continue;
        TGroup g;
        g.Parent = parent;
        g.Level = level;
        g.Column = column;
        g.FirstRow = start;
        g.RowCount = i - start;
        g.RowInParent = rowInParent++;
        // The identity survives rebuilds: the plain value, or the text (a category's identifier).
        const double key = keyAt(start);
        g.Key = plainKey(grouping.Order == Qt::DescendingOrder ? -key : key);
        if (textual) {
            ITMTask& task = *m_tasks[static_cast<std::size_t>(m_order[static_cast<std::size_t>(start)])];
            g.TextKey = static_cast<int>(m_groupTexts.size());
            // Texts group without regard to the case of 'a'..'z'; so does their identity.
            if (column == tcCategory)
                m_groupTexts.emplace_back(TTMTaskDataSource::CategoryKey(task));
            else
                m_groupTexts.push_back(asciiUpperCase(m_source.TextKey(task, column, storage)));
        }
        m_groups.push_back(g);
        start = i;
    }
}

void TTMTaskGridModel::groupRows() {
    m_groups.clear();
    m_groupTexts.clear();
    m_topGroupCount = 0;
    m_innermostBegin = 0;
    if (IsGrouped() && !m_order.empty()) {
        appendGroups(0, static_cast<int>(m_order.size()), 0, -1);
        m_topGroupCount = static_cast<int>(m_groups.size());
        std::size_t levelBegin = 0;
        std::size_t levelEnd = m_groups.size();
        for (std::size_t level = 1; level < m_groupColumns.size(); ++level) {
            for (std::size_t g = levelBegin; g < levelEnd; ++g) {
                const auto firstChild = static_cast<int>(m_groups.size());
                appendGroups(m_groups[g].FirstRow, m_groups[g].RowCount, static_cast<int>(level),
                             static_cast<int>(g));
                m_groups[g].FirstChild = firstChild;
                m_groups[g].ChildCount = static_cast<int>(m_groups.size()) - firstChild;
            }
            levelBegin = levelEnd;
            levelEnd = m_groups.size();
        }
        m_innermostBegin = static_cast<std::ptrdiff_t>(levelBegin);
    }
    computeGroupSummaries();
}

TSummaryValue TTMTaskGridModel::collect(const std::vector<int>& positions, int firstRow, int rowCount,
                                        int column) const {
    TSummaryValue value;
    value.Rows = rowCount;
    const auto end = static_cast<std::size_t>(firstRow + rowCount);
    for (auto i = static_cast<std::size_t>(firstRow); i < end; ++i) {
        if (i + kLookAhead < end)
            __builtin_prefetch(m_tasks[static_cast<std::size_t>(positions[i + kLookAhead])]);
        ITMTask& task = *m_tasks[static_cast<std::size_t>(positions[i])];
        const std::optional<double> v = m_source.SummaryValue(task, column);
        if (!v)
            continue;
        if (value.Values == 0) {
            value.Min = *v;
            value.Max = *v;
        } else {
            value.Min = std::min(value.Min, *v);
            value.Max = std::max(value.Max, *v);
        }
        value.Sum += *v;
        ++value.Values;
    }
    return value;
}

void TTMTaskGridModel::computeFooter() {
    const int rows = static_cast<int>(m_order.size());
    for (int column = 0; column < kTaskColumnCount; ++column) {
        const ESummaryKind kind = m_footerKinds[static_cast<std::size_t>(column)];
        TSummaryValue& value = m_footer[static_cast<std::size_t>(column)];
        if (kind == ESummaryKind::None)
            value = {};
        else if (kind == ESummaryKind::Count)
            value = TSummaryValue{rows, 0, 0, 0, 0};
        else
            value = collect(m_visible, 0, rows, column); // in manager order: the tasks lie in memory so
    }
}

void TTMTaskGridModel::computeGroupSummaries() {
    m_groupSummaryColumns.clear();
    for (int column = 0; column < kTaskColumnCount; ++column)
        if (m_groupKinds[static_cast<std::size_t>(column)] != ESummaryKind::None)
            m_groupSummaryColumns.push_back(column);
    m_groupSummaries.assign(m_groups.size() * m_groupSummaryColumns.size(), TSummaryValue());
    for (std::size_t g = 0; g < m_groups.size(); ++g)
        for (std::size_t i = 0; i < m_groupSummaryColumns.size(); ++i) {
            const int column = m_groupSummaryColumns[i];
            const TGroup& group = m_groups[g];
            m_groupSummaries[g * m_groupSummaryColumns.size() + i] =
                m_groupKinds[static_cast<std::size_t>(column)] == ESummaryKind::Count
                    ? TSummaryValue{group.RowCount, 0, 0, 0, 0}
                    : collect(m_order, group.FirstRow, group.RowCount, column);
        }
}

void TTMTaskGridModel::mapPersistent(const std::vector<TPersistentRef>& refs,
                                     const std::vector<TGroup>& oldGroups,
                                     const std::vector<std::string>& oldTexts, QModelIndexList& to) const {
    // Tasks: one pass over the new display order.
    std::unordered_map<const ITMTask*, int> taskOrder;
    bool anyGroup = false;
    for (const TPersistentRef& ref : refs) {
        if (ref.Task)
            taskOrder.emplace(ref.Task, -1);
        anyGroup = anyGroup || ref.Group >= 0;
    }
    if (!taskOrder.empty())
        for (std::size_t i = 0; i < m_order.size(); ++i) {
            const auto found = taskOrder.find(m_tasks[static_cast<std::size_t>(m_order[i])]);
            if (found != taskOrder.end())
                found->second = static_cast<int>(i);
        }

    // Groups: by parent, column and value.
    std::unordered_map<TGroupIdentity, int, TGroupIdentityHash> newGroups;
    const auto identity = [](const TGroup& g, int parent, const std::vector<std::string>& texts) {
        const bool textual = g.TextKey >= 0;
        return TGroupIdentity{parent, g.Column, textual ? 0.0 : g.Key,
                              textual ? std::string_view(texts[static_cast<std::size_t>(g.TextKey)])
                                      : std::string_view()};
    };
    if (anyGroup)
        for (std::size_t g = 0; g < m_groups.size(); ++g)
            newGroups.emplace(identity(m_groups[g], m_groups[g].Parent, m_groupTexts), static_cast<int>(g));
    std::vector<int> mapped(oldGroups.size(), -2);
    const auto mapGroup = [&](auto&& self, int old) -> int {
        int& result = mapped[static_cast<std::size_t>(old)];
        if (result != -2)
            return result;
        const TGroup& g = oldGroups[static_cast<std::size_t>(old)];
        int parent = -1;
        if (g.Parent >= 0) {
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
            to.push_back(IndexOfOrder(taskOrder[ref.Task], ref.Column));
        } else if (ref.Group >= 0 && static_cast<std::size_t>(ref.Group) < oldGroups.size()) {
            const int g = mapGroup(mapGroup, ref.Group);
            to.push_back(g < 0 ? QModelIndex()
                               : createIndex(m_groups[static_cast<std::size_t>(g)].RowInParent, ref.Column,
                                             quintptr(m_groups[static_cast<std::size_t>(g)].Parent + 1)));
        } else {
            to.push_back(QModelIndex());
        }
    }
}

} // namespace qel
