/*
 * Turns the tasks of a data source into the rows a grid shows: it filters them through an optional
 * row filter, sorts them by group and sort columns, nests the groups and computes footer and group
 * summaries. Rebuild runs these stages in that order, starting from a chosen stage; each stage
 * reads what the previous one left in m_tasks, m_visible, m_permutation, m_order and m_sortKeys.
 * Sort keys are one double per visible row, cached per column, and text columns are ranked once so
 * that rows compare as numbers. Groups sit in one flat vector built level by level, with the
 * innermost level last. Rows reach tasks through pointers captured at the last filter, so a moved
 * task reads as null until the next rebuild.
 */
#include "arrangement/TaskArrangement.h"

#include "base/FormatSettings.h"
#include "base/Text.h"
#include "model/Task.h"
#include "model/TaskManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace qel {

namespace {

// A number as the footer shows it: whole numbers without decimals, others with two.
std::string numberText(double value) {
    // Whole values below 1e15 print as integers, which also keeps the long long cast in range; 3.0
    // gives "3". Other values, infinities and NaN included, print with two decimals, and the dot
    // becomes the configured separator: 2.5 gives "2.50" or "2,50".
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string text = buffer;
    std::replace(text.begin(), text.end(), '.', formatSettings().DecimalSeparator);
    return text;
}

// Chooses the text form from the column's kind. Durations use the estimated-time duration mode,
// time left uses the default mode, dates and date-times use a date-time text, and anything else is
// a plain number.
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
    // Three 64-bit words, each holding eight bytes with the first byte highest, so comparing the
    // arrays compares the first 24 bytes in order.
    std::array<std::uint64_t, kTextPrefixBytes / 8> Prefix{};
    std::uint32_t Length = 0;
    // Index into the visible rows; it reaches the full text for tie-breaks and tells where to
    // store the rank.
    int Row = 0;
};

TTextRecord textRecord(std::string_view text, int row) {
    TTextRecord record;
    // Longer texts count as the longest length: their tails are compared as texts anyway.
    record.Length = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), UINT32_MAX));
    record.Row = row;
    // Packs each group of eight bytes with the earlier byte higher. "ab" becomes 0x4142 followed
    // by six zero bytes, so it orders before "ABC" (0x414243 followed by five zero bytes).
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

} // namespace

// Returns empty text for a column out of range, for None, and for Min, Max or Average when no row
// had a value. Average divides the sum by the rows that had a value, not by all rows: values 2 and
// 4 among five rows give 3. The time columns show a bare count; other columns prefix "Count: ".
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

// The footer counts names and sums both time columns by default. A full rebuild from the filter
// stage fills every derived vector before first use.
TTaskArrangement::TTaskArrangement(TTMTaskDataSource& source) : m_source(source) {
    m_footerKinds[tcName] = ESummaryKind::Count;
    m_footerKinds[tcEstimatedTime] = ESummaryKind::Sum;
    m_footerKinds[tcActualTime] = ESummaryKind::Sum;
    Rebuild(EStage::Filter);
}

// From Filter, Rebuild runs all four stages. From Group, it keeps the sorted order and redoes only
// the groups; from any other stage, it re-sorts the kept rows. The footer depends only on the
// filtered rows, so only a filter rebuild recomputes it. With previous given, the old groups and
// their texts move there before clearing, so groups can be matched across rebuilds by their keys.
void TTaskArrangement::Rebuild(EStage from, TGroupSnapshot* previous) {
    if (previous) {
        previous->Groups = std::move(m_groups);
        previous->Texts = std::move(m_groupTexts);
    }
    m_groups.clear();
    m_groupTexts.clear();
    if (from == EStage::Filter)
        filterRows();
    if (from != EStage::Group)
        sortRows();
    groupRows();
    if (from == EStage::Filter)
        computeFooter();
}

// Keeps in-range columns that allow sorting, or grouping when grouping is set. Later repeats of a
// column are dropped, so the first direction wins: name ascending, name descending and column 999
// give just name ascending.
std::vector<TArrangeColumn> TTaskArrangement::usable(const std::vector<TArrangeColumn>& columns,
                                                     bool grouping) {
    std::vector<TArrangeColumn> kept;
    for (const TArrangeColumn& c : columns) {
        if (c.Column < 0 || c.Column >= kTaskColumnCount)
            continue;
        const TTaskGridColumn& column = taskGridColumn(c.Column);
        if (!(grouping ? column.Groupable : column.Sortable))
            continue;
        if (std::none_of(kept.begin(), kept.end(),
                         [&](const TArrangeColumn& k) { return k.Column == c.Column; }))
            kept.push_back(c);
    }
    return kept;
}

// Reports only whether the kept list changed; nothing is rebuilt here, so the new order shows only
// after a Rebuild.
bool TTaskArrangement::SetSortColumns(const std::vector<TArrangeColumn>& columns) {
    std::vector<TArrangeColumn> kept = usable(columns, false);
    if (kept == m_sortColumns)
        return false;
    m_sortColumns = std::move(kept);
    return true;
}

bool TTaskArrangement::SetGroupColumns(const std::vector<TArrangeColumn>& columns) {
    std::vector<TArrangeColumn> kept = usable(columns, true);
    if (kept == m_groupColumns)
        return false;
    m_groupColumns = std::move(kept);
    return true;
}

ESummaryKind TTaskArrangement::kindOf(const TSummaryKinds& kinds, int column) {
    return column >= 0 && column < kTaskColumnCount ? kinds[static_cast<std::size_t>(column)]
                                                    : ESummaryKind::None;
}

// Out-of-range columns read as None and refuse changes. A repeated kind returns false, so the
// setters skip recomputing.
bool TTaskArrangement::changeKind(TSummaryKinds& kinds, int column, ESummaryKind kind) {
    if (column < 0 || column >= kTaskColumnCount || kinds[static_cast<std::size_t>(column)] == kind)
        return false;
    kinds[static_cast<std::size_t>(column)] = kind;
    return true;
}

ESummaryKind TTaskArrangement::GetFooterSummary(int column) const {
    return kindOf(m_footerKinds, column);
}

// Only the footer is recomputed. It reads the visible rows, which a summary change leaves as they
// are.
bool TTaskArrangement::SetFooterSummary(int column, ESummaryKind kind) {
    if (!changeKind(m_footerKinds, column, kind))
        return false;
    computeFooter();
    return true;
}

ESummaryKind TTaskArrangement::GetGroupSummary(int column) const {
    return kindOf(m_groupKinds, column);
}

// All groups are recomputed, because the set of summarised columns may have grown or shrunk.
bool TTaskArrangement::SetGroupSummary(int column, ESummaryKind kind) {
    if (!changeKind(m_groupKinds, column, kind))
        return false;
    computeGroupSummaries();
    return true;
}

TSummaryValue TTaskArrangement::FooterValue(int column) const {
    return column >= 0 && column < kTaskColumnCount ? m_footer[static_cast<std::size_t>(column)]
                                                    : TSummaryValue();
}

std::string TTaskArrangement::FooterText(int column) const {
    return summaryText(column, GetFooterSummary(column), FooterValue(column));
}

// Group summaries form a row-major table: one row per group, and one entry per summarised column
// in ascending column order. With columns 2 and 5 summarised, column 5 of group 3 sits at slot
// 3*2+1 = 7. A column without a group summary gives empty text.
std::string TTaskArrangement::GroupSummaryText(int group, int column) const {
    if (group < 0 || static_cast<std::size_t>(group) >= m_groups.size())
        return {};
    const auto found = std::find(m_groupSummaryColumns.begin(), m_groupSummaryColumns.end(), column);
    if (found == m_groupSummaryColumns.end())
        return {};
    const auto slot = static_cast<std::size_t>(group) * m_groupSummaryColumns.size() +
                      static_cast<std::size_t>(found - m_groupSummaryColumns.begin());
    return summaryText(column, m_groupKinds[static_cast<std::size_t>(column)], m_groupSummaries[slot]);
}

// Builds "Caption: value (rows)" from the group's first row. If that task is no longer live, the
// value is left out but the row count stays.
std::string TTaskArrangement::GroupCaption(int group) const {
    if (group < 0 || static_cast<std::size_t>(group) >= m_groups.size())
        return {};
    const TGroup& g = m_groups[static_cast<std::size_t>(group)];
    std::string text(taskGridColumn(g.Column).Caption);
    text += ": ";
    if (ITMTask* task = VisibleTask(g.FirstRow))
        text += m_source.GroupValueText(*task, g.Column);
    text += " (" + std::to_string(g.RowCount) + ")";
    return text;
}

// Only the innermost groups are searched, and their FirstRow values rise in display order.
// upper_bound finds the first group starting after the row, and the group before it holds the row:
// with groups starting at rows 0, 4 and 9, row 6 maps to the group at 4.
int TTaskArrangement::GroupOfOrder(int order) const {
    if (!IsGrouped() || order < 0 || order >= static_cast<int>(m_order.size()))
        return -1;
    // The innermost groups come last, in display order.
    const auto innermost = m_groups.begin() + m_innermostBegin;
    const auto holder = std::upper_bound(innermost, m_groups.end(), order,
                                         [](int row, const TGroup& g) { return row < g.FirstRow; });
    if (holder == innermost)
        return -1;
    return static_cast<int>(std::prev(holder) - m_groups.begin());
}

// Compares the manager's current task at this position with the pointer captured at the last
// filter. A position beyond either list, or a different task now there, yields null.
ITMTask* TTaskArrangement::LiveTask(int position) const {
    const ITMTaskManager* tasks = m_source.GetTaskManager();
    if (!tasks || position < 0 || position >= tasks->GetCount() ||
        position >= static_cast<int>(m_tasks.size()))
        return nullptr;
    ITMTask* task = &tasks->GetTask(position);
    // A task changed places or went since the last refresh: nothing until the refresh comes.
    return task == m_tasks[static_cast<std::size_t>(position)] ? task : nullptr;
}

ITMTask* TTaskArrangement::VisibleTask(int order) const {
    if (order < 0 || order >= static_cast<int>(m_order.size()))
        return nullptr;
    return LiveTask(m_order[static_cast<std::size_t>(order)]);
}

// First tries PositionOf, which is usable only while the task still sits where the last filter
// found it; a filtered-out task then gives -1 through m_orderOfPosition. Otherwise the display
// order is scanned, linear in the visible rows.
int TTaskArrangement::OrderOfTask(const ITMTask& task) const {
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

// Captures the task pointers in manager order, then lets the optional row filter clear flags in
// m_accepted. If the filter changed the vector's length, the resize restores it, accepting added
// rows and dropping extra ones. m_visible then lists the accepted positions in ascending order.
void TTaskArrangement::filterRows() {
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
    // A TTMTaskManager hands over its tasks through ForEach; any other manager is read by index.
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

void TTaskArrangement::prefetchTask(std::size_t visibleRow) const {
    // Every task is an allocation of its own, and reading a value is a chain of dependent loads: the
    // task some rows ahead is requested early, while the current one is read.
    if (visibleRow < m_visible.size()) {
        const auto* task =
            reinterpret_cast<const char*>(m_tasks[static_cast<std::size_t>(m_visible[visibleRow])]);
        __builtin_prefetch(task);
        __builtin_prefetch(task + 64);
    }
}

// Returns one double per visible row, in visible-row order, that orders like the column. Use the
// returned reference before the next call: that call may rotate, erase or append cache entries and
// so move the vectors.
const std::vector<double>& TTaskArrangement::columnKeys(int column, bool grouped) {
    // Only some columns compare differently while they group.
    grouped = grouped && TTMTaskDataSource::GroupKeyDiffers(column);
    for (std::size_t i = 0; i < m_keyCache.size(); ++i)
        if (m_keyCache[i].Column == column && m_keyCache[i].Grouped == grouped) {
            // Most recently used last.
            std::rotate(m_keyCache.begin() + static_cast<std::ptrdiff_t>(i),
                        m_keyCache.begin() + static_cast<std::ptrdiff_t>(i) + 1, m_keyCache.end());
            return m_keyCache.back().Keys;
        }
    // Hits are rotated to the back, so a full cache drops its front entry, the least recently
    // used.
    if (m_keyCache.size() >= kKeyCacheSize)
        m_keyCache.erase(m_keyCache.begin());
    m_keyCache.push_back({column, grouped, {}});
    std::vector<double>& keys = m_keyCache.back().Keys;
    const std::size_t count = m_visible.size();
    keys.resize(count);
    // Numeric columns take their key straight from the source, one task per visible row.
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
    // When the column's text must be stored, each row gets its own string so that the views in
    // texts stay valid; otherwise all rows share the one scratch string.
    const bool owned = TTMTaskDataSource::TextKeyNeedsStorage(column);
    std::vector<std::string> storage(owned ? count : 0);
    std::vector<std::string_view> texts(count);
    std::vector<TTextRecord> records(count);
    const bool resources = column == tcResources || column == tcDepartment;
    // Resource and department texts come from the source in one batch call, one string per visible
    // row.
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
        // For the name column, the name's characters are a separate load, so they are requested
        // half the look-ahead ahead.
        if (column == tcName && v + kLookAhead / 2 < count)
            __builtin_prefetch(
                m_tasks[static_cast<std::size_t>(m_visible[v + kLookAhead / 2])]->GetName().data());
        ITMTask& task = *m_tasks[static_cast<std::size_t>(m_visible[v])];
        texts[v] = m_source.TextKey(task, column, owned ? storage[v] : scratch);
        records[v] = textRecord(texts[v], static_cast<int>(v));
    }
    // A three-way comparison. Differing prefixes decide. When both texts fit in 24 bytes and the
    // prefixes match, the zero padding has been compared too, so the lengths decide. Otherwise
    // asciiCompareText compares the full texts.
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
    // Ranks count the distinct texts in sorted order: "a", "A", "b" give ranks 0, 0 and 1, so
    // equal texts get equal keys.
    double rank = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && compare(records[i - 1], records[i]) != 0)
            ++rank;
        keys[static_cast<std::size_t>(records[i].Row)] = rank;
    }
    return keys;
}

// Group columns come first, then the sort columns that are not also group columns, so the rows of
// one group stay together. m_sortKeys holds the keys row-major, depth doubles per visible row.
// m_permutation is sorted over visible-row indices; m_order then maps display order to manager
// positions, and m_orderOfPosition maps back.
void TTaskArrangement::sortRows() {
    struct TLevel {
        int Column;
        bool Grouped;
        bool Descending;
    };
    std::vector<TLevel> levels;
    for (const TArrangeColumn& g : m_groupColumns)
        levels.push_back({g.Column, true, g.Descending});
    for (const TArrangeColumn& s : m_sortColumns)
        if (std::none_of(m_groupColumns.begin(), m_groupColumns.end(),
                         [&](const TArrangeColumn& g) { return g.Column == s.Column; }))
            levels.push_back({s.Column, false, s.Descending});

    const std::size_t count = m_visible.size();
    const std::size_t depth = levels.size();
    m_levelCount = depth;
    m_permutation.resize(count);
    std::iota(m_permutation.begin(), m_permutation.end(), 0);
    if (depth > 0) {
        // Called once, before the keys of any level are read.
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
        // The single-level case skips the per-level loop. Both branches break ties by index, so
        // equal keys at rows 2 and 5 keep 2 first, whether the level is ascending or descending.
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
    // Positions filtered out keep -1, which OrderOfTask returns for them.
    m_orderOfPosition.assign(m_tasks.size(), -1);
    for (std::size_t i = 0; i < count; ++i)
        m_orderOfPosition[static_cast<std::size_t>(m_order[i])] = static_cast<int>(i);
}

// Splits the display rows first to first+count-1 into runs of equal key at this level, and appends
// one group per run under parent. The group columns are the first levels of m_sortKeys, so level
// indexes the key directly. The loop runs through end so that the last run is closed: keys 1, 1, 2
// in rows 0 to 2 give groups starting at 0 with two rows and at 2 with one.
void TTaskArrangement::appendGroups(int first, int count, int level, int parent) {
    const TArrangeColumn& grouping = m_groupColumns[static_cast<std::size_t>(level)];
    const int column = grouping.Column;
    const auto keyAt = [&](int row) {
        const auto v = static_cast<std::size_t>(m_permutation[static_cast<std::size_t>(row)]);
        return m_sortKeys[v * m_levelCount + static_cast<std::size_t>(level)];
    };
    // For text columns, the key is a rank among the current texts, which other rows can shift.
    // Such groups, and category groups, also record a text.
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
        // The negation of descending levels is undone, so a group keeps the same Key in either
        // direction.
        g.Key = plainKey(grouping.Descending ? -key : key);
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

// Builds the top level over all rows. Each further level is made by splitting every group of the
// level before and appending the parts after it; levelBegin and levelEnd track that previous
// range. m_innermostBegin marks where the deepest level starts, which GroupOfOrder needs.
// Summaries are recomputed even without groups, which empties them.
void TTaskArrangement::groupRows() {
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
                // The group is indexed again only after the call, since appending may reallocate
                // m_groups.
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

// Rows counts every row in the range. Values, Sum, Min and Max cover only rows whose task gives a
// value, so Min and Max start from the first value found rather than from zero. positions maps
// range indices to manager positions.
TSummaryValue TTaskArrangement::collect(const std::vector<int>& positions, int firstRow, int rowCount,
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

// Count needs no task reads. The other kinds read m_visible, which has as many rows as m_order and
// gives the same totals, only in manager order.
void TTaskArrangement::computeFooter() {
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

// Lists the columns that have a group summary in ascending order, then fills one entry per group
// and column. Count takes the group's row count; the other kinds read the group's rows through
// m_order, which FirstRow indexes.
void TTaskArrangement::computeGroupSummaries() {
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

} // namespace qel
