/*
 * Adapts tree-view headers to one column-layout interface and turns layouts into stored records
 * and back. The header adapter works in logical column numbers and reports user changes through
 * m_onChanged. While an apply runs (BeginApply to EndApply, counted for nesting), it holds back
 * both those reports and repaints. The task grid adds sort and group columns kept in its model;
 * the resource grid adds a single header sort indicator. CaptureColumnLayout writes the columns in
 * visual order plus a sort list with group lines first, and ApplyColumnLayout reads this back in
 * order: position, then visibility, width and grouping, then sort orders.
 */
#include "views/layouts/ColumnLayoutGrid.h"

#include "arrangement/TaskGridColumns.h"
#include "views/framework/QtText.h"
#include "views/resources/ResourceGrid.h"
#include "views/taskgrid/TaskGridModel.h"
#include "views/taskgrid/TaskGridView.h"

#include <QBitArray>
#include <QDataStream>
#include <QHash>
#include <QHeaderView>
#include <QList>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeView>
#include <algorithm>
#include <charconv>

namespace qel {

namespace {

// The width a hidden section gets back when shown. The header keeps it privately; its saved state
// carries it (the state's layout: marker, version, orientation, sort order, sort section, indicator
// shown, visual indices, logical indices, hidden bits, hidden section sizes).
int hiddenSectionSize(const QHeaderView& header, int column) {
    const QByteArray state = header.saveState();
    QDataStream in(state);
    in.setVersion(QDataStream::Qt_5_0);
    int marker = 0;
    int version = 0;
    int orientation = 0;
    int order = 0;
    int section = 0;
    bool shown = false;
    QList<int> visual;
    QList<int> logical;
    QBitArray hidden;
    QHash<int, int> sizes;
    in >> marker >> version >> orientation >> order >> section >> shown >> visual >> logical >> hidden >>
        sizes;
    // A failed read, or a column missing from the hash, falls back to the header's default section
    // size.
    if (in.status() == QDataStream::Ok && sizes.contains(column))
        return sizes.value(column);
    return header.defaultSectionSize();
}

} // namespace

// ---- interface helpers -------------------------------------------------------------------------

int IColumnLayoutGrid::FindColumn(std::string_view name) const {
    // A linear search by name in which the first match wins; -1 when no column has the name.
    for (int column = 0; column < GetColumnCount(); ++column)
        if (GetColumnName(column) == name)
            return column;
    return -1;
}

int IColumnLayoutGrid::GetGroupIndex(int column) const {
    // The column's place in the grouping list, or -1 when it is not grouped.
    const std::vector<TLayoutSortColumn> grouping = GetGrouping();
    for (std::size_t i = 0; i < grouping.size(); ++i)
        if (grouping[i].Column == column)
            return static_cast<int>(i);
    return -1;
}

// ---- header ------------------------------------------------------------------------------------

THeaderColumnLayoutGrid::THeaderColumnLayoutGrid(QTreeView& view) : m_view(view) {
    // Resizes go through sectionResized, which filters out resizes that are not the user's doing.
    connect(view.header(), &QHeaderView::sectionMoved, this, [this] { changed(); });
    connect(view.header(), &QHeaderView::sectionResized, this, &THeaderColumnLayoutGrid::sectionResized);
    // This is the baseline that CheckVisibility and sectionResized compare against.
    m_hidden = hiddenColumns();
}

THeaderColumnLayoutGrid::~THeaderColumnLayoutGrid() = default;

QHeaderView& THeaderColumnLayoutGrid::header() const {
    return *m_view.header();
}

void THeaderColumnLayoutGrid::changed() {
    // During an apply, changes are dropped rather than queued: EndApply resets the baseline and
    // never reports afterwards.
    if (m_applyDepth == 0 && m_onChanged)
        m_onChanged();
}

std::vector<bool> THeaderColumnLayoutGrid::hiddenColumns() const {
    std::vector<bool> hidden(static_cast<std::size_t>(header().count()));
    for (int column = 0; column < header().count(); ++column)
        hidden[static_cast<std::size_t>(column)] = header().isSectionHidden(column);
    return hidden;
}

void THeaderColumnLayoutGrid::CheckVisibility() {
    std::vector<bool> hidden = hiddenColumns();
    // Only a change in which columns are hidden is reported; the same set reports nothing.
    if (hidden == m_hidden)
        return;
    m_hidden = std::move(hidden);
    changed();
}

void THeaderColumnLayoutGrid::sectionResized(int column, int oldSize, int newSize) {
    // Hiding a column may show only as the stretched last section's new width.
    if (m_applyDepth == 0 && hiddenColumns() != m_hidden) {
        CheckVisibility();
        return;
    }
    // The stretched last section follows the window's width; only hiding and showing it is the
    // user's doing.
    const QHeaderView& h = header();
    // Zero sizes come from hiding and showing. Only a real resize of the last visible section, in
    // visual order, is ignored while it stretches.
    if (h.stretchLastSection() && oldSize > 0 && newSize > 0) {
        int last = h.count() - 1;
        // Walks back from the last visual position past hidden sections to find the section that
        // actually stretches.
        while (last >= 0 && h.isSectionHidden(h.logicalIndex(last)))
            --last;
        if (last >= 0 && h.logicalIndex(last) == column)
            return;
    }
    // Any other resize is the user's change.
    changed();
}

int THeaderColumnLayoutGrid::GetPosition(int column) const {
    return header().visualIndex(column);
}

int THeaderColumnLayoutGrid::GetColumnAt(int position) const {
    return header().logicalIndex(position);
}

void THeaderColumnLayoutGrid::MoveColumn(int column, int position) {
    // Takes a logical column and a target visual position; an unknown column, an out-of-range
    // position or no move at all does nothing.
    const int from = header().visualIndex(column);
    if (from >= 0 && position >= 0 && position < header().count() && from != position)
        header().moveSection(from, position);
}

int THeaderColumnLayoutGrid::GetWidth(int column) const {
    if (column < 0 || column >= header().count())
        return 0;
    // A hidden column reports its remembered width, so captured layouts keep widths for hidden
    // columns.
    if (header().isSectionHidden(column))
        return hiddenSectionSize(header(), column);
    return header().sectionSize(column);
}

// Widths of 0 or less are ignored, and comparing with the current width avoids a resize signal
// when nothing would change.
void THeaderColumnLayoutGrid::SetWidth(int column, int width) {
    // A hidden section keeps the width for when it shows again.
    if (column >= 0 && column < header().count() && width > 0 && GetWidth(column) != width)
        header().resizeSection(column, width);
}

bool THeaderColumnLayoutGrid::IsVisible(int column) const {
    return column >= 0 && column < header().count() && !header().isSectionHidden(column);
}

void THeaderColumnLayoutGrid::SetVisible(int column, bool visible) {
    if (column >= 0 && column < header().count() && IsVisible(column) != visible) {
        m_view.setColumnHidden(column, !visible);
        // Reports the visibility change at once instead of waiting for a resize signal that may
        // not come.
        CheckVisibility();
    }
}

void THeaderColumnLayoutGrid::SuspendRepaint() {
    // Only the outermost call saves updatesEnabled and disables repaints. ResumeRepaint restores
    // the saved value when the count returns to zero and ignores extra calls.
    if (m_repaintDepth++ == 0) {
        m_updatesWereEnabled = m_view.updatesEnabled();
        m_view.setUpdatesEnabled(false);
    }
}

void THeaderColumnLayoutGrid::ResumeRepaint() {
    if (m_repaintDepth > 0 && --m_repaintDepth == 0)
        m_view.setUpdatesEnabled(m_updatesWereEnabled);
}

void THeaderColumnLayoutGrid::BeginApply() {
    // The depth is raised before anything moves, so the moves and resizes of the apply are not
    // reported.
    ++m_applyDepth;
    SuspendRepaint();
}

void THeaderColumnLayoutGrid::EndApply() {
    // Repaints resume first; the hidden-column baseline is then taken at the outermost end.
    ResumeRepaint();
    if (m_applyDepth > 0 && --m_applyDepth == 0)
        m_hidden = hiddenColumns(); // the layout's visibility is the new starting point
}

// ---- task grid ---------------------------------------------------------------------------------

namespace {

std::vector<TLayoutSortColumn> toLayout(const std::vector<TTMTaskGridModel::TSortColumn>& columns) {
    std::vector<TLayoutSortColumn> result;
    result.reserve(columns.size());
    // The two sort-column types carry the same two fields and are copied one to one.
    for (const TTMTaskGridModel::TSortColumn& c : columns)
        result.push_back({c.Column, c.Order});
    return result;
}

std::vector<TTMTaskGridModel::TSortColumn> toModel(const std::vector<TLayoutSortColumn>& columns) {
    std::vector<TTMTaskGridModel::TSortColumn> result;
    result.reserve(columns.size());
    for (const TLayoutSortColumn& c : columns)
        result.push_back({c.Column, c.Order});
    return result;
}

} // namespace

TTaskGridColumnLayout::TTaskGridColumnLayout(TTMTaskGridView& view, TTMTaskGridModel& model)
    : THeaderColumnLayoutGrid(view), m_model(model) {
    // Sorting and grouping changes in the model count as arrangement changes and are held back
    // during an apply like the others.
    connect(&model, &TTMTaskGridModel::SortingChanged, this, [this] { changed(); });
    connect(&model, &TTMTaskGridModel::GroupingChanged, this, [this] { changed(); });
    // Scrolling the columns sideways is part of the arrangement too (only the user's scrolling: the
    // scroll bar's actions, not the view's own adjustments).
    connect(view.horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { changed(); });
}

int TTaskGridColumnLayout::GetColumnCount() const {
    return kTaskColumnCount;
}

std::string TTaskGridColumnLayout::GetColumnName(int column) const {
    if (column < 0 || column >= kTaskColumnCount)
        return {};
    return std::string(taskGridColumn(column).Name);
}

QString TTaskGridColumnLayout::GetColumnCaption(int column) const {
    if (column < 0 || column >= kTaskColumnCount)
        return {};
    return toQString(taskGridColumn(column).Caption);
}

bool TTaskGridColumnLayout::IsCustomizable(int column) const {
    // The note column is excluded from customization, matching SetVisible below, which never shows
    // it.
    return column >= 0 && column < kTaskColumnCount && column != tcNote;
}

void TTaskGridColumnLayout::SetVisible(int column, bool visible) {
    // The note shows as the preview row, never as a column.
    if (column != tcNote)
        THeaderColumnLayoutGrid::SetVisible(column, visible);
}

std::vector<TLayoutSortColumn> TTaskGridColumnLayout::GetGrouping() const {
    return toLayout(m_model.GetGroupColumns());
}

void TTaskGridColumnLayout::SetGrouping(std::vector<TLayoutSortColumn> columns) {
    m_model.SetGroupColumns(toModel(columns));
}

std::vector<TLayoutSortColumn> TTaskGridColumnLayout::GetSorting() const {
    return toLayout(m_model.GetSortColumns());
}

void TTaskGridColumnLayout::SetSorting(std::vector<TLayoutSortColumn> columns) {
    m_model.SetSortColumns(toModel(columns));
}

// ---- resource grid -----------------------------------------------------------------------------

const std::vector<std::string>& resourceGridColumnNames() {
    // Indexed by column number. These strings are what FindColumn matches against stored records,
    // so changing one would make saved layouts lose that column.
    static const std::vector<std::string> names = {
        "gridResourceView_Name",      "gridResourceView_Email",    "gridResourceView_Adress",
        "gridResourceView_Phone",     "gridResourceView_JobTitle", "gridResourceView_TodoFileName",
        "gridResourceView_Department"};
    return names;
}

TResourceGridColumnLayout::TResourceGridColumnLayout(TTMResourceGridView& view)
    : THeaderColumnLayoutGrid(view), m_resourceView(view) {
    // For the resource grid, the sort indicator is the whole sort state, so its change is an
    // arrangement change.
    connect(view.header(), &QHeaderView::sortIndicatorChanged, this, [this] { changed(); });
}

int TResourceGridColumnLayout::GetColumnCount() const {
    return kResourceColumnCount;
}

std::string TResourceGridColumnLayout::GetColumnName(int column) const {
    if (column < 0 || column >= kResourceColumnCount)
        return {};
    return resourceGridColumnNames()[static_cast<std::size_t>(column)];
}

QString TResourceGridColumnLayout::GetColumnCaption(int column) const {
    if (column < 0 || column >= kResourceColumnCount)
        return {};
    return QString::fromLatin1(TTMResourceDataSource::ColumnCaption(column));
}

void TResourceGridColumnLayout::BeginApply() {
    THeaderColumnLayoutGrid::BeginApply();
    // The widths are the layout's from now on: the grid no longer fits them to its first rows.
    m_resourceView.m_columnsSized = true;
}

std::vector<TLayoutSortColumn> TResourceGridColumnLayout::GetSorting() const {
    const int column = header().sortIndicatorSection();
    // With no sort indicator the section is -1, which gives an empty list.
    if (column < 0 || column >= kResourceColumnCount)
        return {};
    return {{column, header().sortIndicatorOrder()}};
}

void TResourceGridColumnLayout::SetSorting(std::vector<TLayoutSortColumn> columns) {
    // One sort column at a time; the header tells the model.
    if (columns.empty() || columns.front().Column < 0 || columns.front().Column >= kResourceColumnCount)
        m_resourceView.sortByColumn(-1, Qt::AscendingOrder);
    else
        m_resourceView.sortByColumn(columns.front().Column, columns.front().Order);
}

// ---- capture and apply -------------------------------------------------------------------------

namespace {

// "position=order"; false for a line of another form.
bool parseSortLine(const std::string& line, int& column, Qt::SortOrder& order) {
    // For example, "3=2" gives column 3 descending and "3=1" column 3 ascending; any value other
    // than 1 or 2, or a line without '=', rejects the line.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    int value = 0;
    const char* first = line.data();
    if (std::from_chars(first, first + equals, column).ec != std::errc() ||
        std::from_chars(first + equals + 1, first + line.size(), value).ec != std::errc())
        return false;
    if (value != 1 && value != 2)
        return false;
    order = value == 2 ? Qt::DescendingOrder : Qt::AscendingOrder;
    return true;
}

std::string sortLine(const TLayoutSortColumn& column) {
    // Writes the form parseSortLine reads: 1 for ascending, 2 for descending.
    return std::to_string(column.Column) + "=" + (column.Order == Qt::DescendingOrder ? "2" : "1");
}

} // namespace

void CaptureColumnLayout(const IColumnLayoutGrid& grid, TSTColumnList& layout) {
    const std::vector<TLayoutSortColumn> grouping = grid.GetGrouping();
    const auto groupIndex = [&grouping](int column) {
        for (std::size_t i = 0; i < grouping.size(); ++i)
            if (grouping[i].Column == column)
                return static_cast<std::int32_t>(i);
        return std::int32_t{-1};
    };
    layout.Columns.clear();
    const int count = grid.GetColumnCount();
    layout.Columns.reserve(static_cast<std::size_t>(count));
    // Walks visual positions and records logical columns in that order; a position with no column
    // (-1) is skipped.
    for (int position = 0; position < count; ++position) {
        const int column = grid.GetColumnAt(position);
        if (column < 0)
            continue;
        TSTColumn record;
        record.Name = grid.GetColumnName(column);
        record.Visible = grid.IsVisible(column);
        record.Width = grid.GetWidth(column);
        record.GroupIndex = groupIndex(column);
        layout.Columns.push_back(std::move(record));
    }
    // Group lines come first, then sort lines. For example, grouping by column 2 ascending and
    // sorting by column 5 descending gives "2=1", "5=2".
    layout.SortList.clear();
    for (const TLayoutSortColumn& column : grouping)
        layout.SortList.push_back(sortLine(column));
    for (const TLayoutSortColumn& column : grid.GetSorting())
        layout.SortList.push_back(sortLine(column));
}

void ApplyColumnLayout(const TSTColumnList& layout, IColumnLayoutGrid& grid) {
    // BeginApply comes first, and the catch below ends the apply before rethrowing, so the apply
    // depth and repaint state are restored on any exception.
    grid.BeginApply();
    try {
        const int count = grid.GetColumnCount();
        // The mentioned columns (first occurrence of each name) with their records.
        std::vector<const TSTColumn*> recordOf(static_cast<std::size_t>(std::max(count, 0)), nullptr);
        int position = 0;
        for (const TSTColumn& record : layout.Columns) {
            const int column = grid.FindColumn(record.Name);
            // Unknown names and repeated names are skipped; only the first record for a column
            // counts.
            if (column < 0 || recordOf[static_cast<std::size_t>(column)])
                continue;
            recordOf[static_cast<std::size_t>(column)] = &record;
            // position counts only accepted records, so the mentioned columns take positions
            // 0..k-1 in record order while the others follow in their previous relative order.
            grid.MoveColumn(column, position++);
        }

        // Visibility, width and grouping of the mentioned columns; the others keep their grouping.
        std::vector<std::pair<int, TLayoutSortColumn>> groups;
        const std::vector<TLayoutSortColumn> oldGrouping = grid.GetGrouping();
        // A grouped column with no record keeps its old group index, which serves as its sort key.
        for (std::size_t i = 0; i < oldGrouping.size(); ++i)
            if (!recordOf[static_cast<std::size_t>(oldGrouping[i].Column)])
                groups.push_back({static_cast<int>(i), oldGrouping[i]});
        for (int column = 0; column < count; ++column) {
            const TSTColumn* record = recordOf[static_cast<std::size_t>(column)];
            if (!record)
                continue;
            grid.SetVisible(column, record->Visible);
            grid.SetWidth(column, record->Width);
            // The record's group index is only a sort key. The order stays ascending until a sort
            // line for the column says otherwise.
            if (record->GroupIndex >= 0)
                groups.push_back({record->GroupIndex, {column, Qt::AscendingOrder}});
        }
        // The sort is stable, so on equal keys the unmentioned old groups come before the
        // mentioned columns, and mentioned columns keep column-number order.
        std::stable_sort(groups.begin(), groups.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<TLayoutSortColumn> grouping;
        for (const auto& entry : groups)
            grouping.push_back(entry.second);

        // The sort list: a grouping column's line gives its group order, the others sort.
        std::vector<TLayoutSortColumn> sorting;
        // A line for a grouping column sets that group's order; any other column is added to
        // sorting once. Later lines for the same column and lines outside the column range are
        // ignored.
        for (const std::string& line : layout.SortList) {
            int column = -1;
            Qt::SortOrder order = Qt::AscendingOrder;
            if (!parseSortLine(line, column, order) || column < 0 || column >= count)
                continue;
            const auto grouped =
                std::find_if(grouping.begin(), grouping.end(),
                             [column](const TLayoutSortColumn& c) { return c.Column == column; });
            if (grouped != grouping.end()) {
                grouped->Order = order;
                continue;
            }
            if (std::none_of(sorting.begin(), sorting.end(),
                             [column](const TLayoutSortColumn& c) { return c.Column == column; }))
                sorting.push_back({column, order});
        }
        // Grouping is set before sorting.
        grid.SetGrouping(std::move(grouping));
        grid.SetSorting(std::move(sorting));
    } catch (...) {
        grid.EndApply();
        throw;
    }
    // EndApply takes the applied visibility as the new baseline without reporting it as a user
    // change.
    grid.EndApply();
}

} // namespace qel
