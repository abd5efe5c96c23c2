/*
 * Turns the task arrangement, a resource list and the category tree into view tables for the
 * exporters. It also turns a saved grid layout into the columns, grouping and sorting of a task
 * view. TTaskViewTable is its own row source: the constructor flattens the arrangement into a list
 * of entries, and GetRow builds each row's texts and values only when asked. The resource and
 * category tables build every row up front into a TViewRowList member. Each table's Rows points
 * into its own object, so the table is usable only while that object lives and stays in place.
 */
#include "exchange/ViewTables.h"

#include "model/ColumnsLayoutStore.h"
#include "model/TMCategory.h"
#include "model/TMResource.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace qel {

namespace {

// Check columns become booleans, days-left and percent columns numbers, and date and date-time
// columns dates; every other kind is text.
EViewCellKind taskCellKind(int column) {
    switch (taskGridColumn(column).Kind) {
    case ETaskColumnKind::Check:
        return EViewCellKind::Boolean;
    case ETaskColumnKind::DaysLeft:
    case ETaskColumnKind::Percent:
        return EViewCellKind::Number;
    case ETaskColumnKind::DateTime:
    case ETaskColumnKind::Date:
        return EViewCellKind::Date;
    default:
        return EViewCellKind::Text;
    }
}

} // namespace

// ---- task list ---------------------------------------------------------------------------------

TTaskViewTable::TTaskViewTable(const TTaskArrangement& arrangement,
                               const std::vector<TGridColumnWidth>& columns, std::string title)
    : m_arrangement(arrangement) {
    m_table.Title = std::move(title);
    for (const TGridColumnWidth& column : columns) {
        // Unknown column numbers are skipped, so m_columns[i] is always the task column behind
        // m_table.Columns[i].
        if (column.Column < 0 || column.Column >= kTaskColumnCount)
            continue;
        const TTaskGridColumn& info = taskGridColumn(column.Column);
        m_columns.push_back(column.Column);
        m_table.Columns.push_back(
            {std::string(info.Name), std::string(info.Caption), column.Width, taskCellKind(column.Column)});
    }
    // An entry n >= 0 is the n-th visible task, and an entry -g-1 is group g. The top-level groups
    // are taken to be the first TopGroupCount() groups.
    if (arrangement.IsGrouped()) {
        for (int g = 0; g < arrangement.TopGroupCount(); ++g)
            addGroup(g);
    } else {
        m_entries.resize(static_cast<std::size_t>(arrangement.VisibleTaskCount()));
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            m_entries[i] = static_cast<int>(i);
    }
    m_table.Rows = this;
}

// Works depth first, and a group's own entry comes before its content. A group with subgroups
// lists only them; only a group without any lists its task rows. Example: group 0 with subgroups 1
// (rows 0-2) and 2 (rows 3-4) yields -1, -2, 0, 1, 2, -3, 3, 4.
void TTaskViewTable::addGroup(int group) {
    const TTaskArrangement::TGroup& g = m_arrangement.Groups()[static_cast<std::size_t>(group)];
    m_entries.push_back(-group - 1);
    if (g.FirstChild >= 0) {
        for (int child = g.FirstChild; child < g.FirstChild + g.ChildCount; ++child)
            addGroup(child);
        return;
    }
    for (int order = g.FirstRow; order < g.FirstRow + g.RowCount; ++order)
        m_entries.push_back(order);
}

void TTaskViewTable::GetRow(int index, TViewRow& row) const {
    const int entry = m_entries[static_cast<std::size_t>(index)];
    // Group rows carry no cells; data rows carry one per shown column.
    row.Cells.resize(entry < 0 ? 0 : m_columns.size());
    if (entry < 0) {
        const int group = -entry - 1;
        row.IsGroup = true;
        row.Level = m_arrangement.Groups()[static_cast<std::size_t>(group)].Level + 1;
        row.GroupCaption = m_arrangement.GroupCaption(group);
        return;
    }
    // Every field is reset because the caller reuses one row object, and the previous row may have
    // been a group.
    row.IsGroup = false;
    row.Level = 0;
    row.GroupCaption.clear();
    ITMTask* task = m_arrangement.VisibleTask(entry);
    const TTMTaskDataSource& source = m_arrangement.GetDataSource();
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        TViewCell& cell = row.Cells[c];
        cell.Text.clear();
        cell.Value = 0;
        cell.HasValue = false;
        if (!task)
            continue;
        const int column = m_columns[c];
        switch (taskCellKind(column)) {
        case EViewCellKind::Boolean:
            // Any check column shows the task's done state, as 1 with "True" or 0 with "False".
            cell.Value = task->GetDone() ? 1 : 0;
            cell.HasValue = true;
            cell.Text = task->GetDone() ? "True" : "False";
            break;
        case EViewCellKind::Number:
            // The value is set only when the data source returns one. The text is taken
            // regardless, so a number column can show text without a typed value.
            if (const auto value = source.SummaryValue(*task, column)) {
                cell.Value = *value;
                cell.HasValue = true;
            }
            cell.Text = source.DisplayText(*task, column);
            break;
        case EViewCellKind::Date:
            cell.Text = source.DisplayText(*task, column);
            // A date shows only where the grid shows one ("Reminder Time" shows nothing).
            if (!cell.Text.empty())
                if (const auto value = source.SummaryValue(*task, column)) {
                    cell.Value = *value;
                    cell.HasValue = true;
                }
            break;
        case EViewCellKind::Text:
            // The "Info" pictures are said in words.
            cell.Text = column == tcInfo ? TTMTaskDataSource::InfoText(*task, "; ")
                                         : source.DisplayText(*task, column);
            break;
        }
    }
}

// ---- resources ---------------------------------------------------------------------------------

const char* resourceViewCaption(int column) {
    // These are matched by index with kResourceColumnNames and the cases of resourceValue; an
    // out-of-range column gets an empty caption.
    static const char* const kCaptions[kResourceViewColumnCount] = {
        "Name", "E-Mail", "Address", "Phone", "Job Title", "File Name", "Department"};
    return column >= 0 && column < kResourceViewColumnCount ? kCaptions[column] : "";
}

namespace {

const char* const kResourceColumnNames[kResourceViewColumnCount] = {
    "gridResourceView_Name",      "gridResourceView_Email",    "gridResourceView_Adress",
    "gridResourceView_Phone",     "gridResourceView_JobTitle", "gridResourceView_TodoFileName",
    "gridResourceView_Department"};

// Column 0, and any number not listed, returns the name.
const std::string& resourceValue(const ITMResource& resource, int column) {
    switch (column) {
    case 1:
        return resource.GetEMail();
    case 2:
        return resource.GetAddress();
    case 3:
        return resource.GetPhone();
    case 4:
        return resource.GetJobTitle();
    case 5:
        return resource.GetFtpFileName();
    case 6:
        return resource.GetDepartment();
    default:
        return resource.GetName();
    }
}

} // namespace

TResourceViewTable::TResourceViewTable(const std::vector<const ITMResource*>& resources,
                                       const std::vector<TGridColumnWidth>& columns, std::string title) {
    m_table.Title = std::move(title);
    std::vector<int> shown;
    for (const TGridColumnWidth& column : columns) {
        // Out-of-range columns are skipped. shown keeps the accepted column numbers in layout
        // order, so each row's cells line up with m_table.Columns.
        if (column.Column < 0 || column.Column >= kResourceViewColumnCount)
            continue;
        shown.push_back(column.Column);
        m_table.Columns.push_back({kResourceColumnNames[column.Column], resourceViewCaption(column.Column),
                                   column.Width, EViewCellKind::Text});
    }
    m_rows.Rows.reserve(resources.size());
    for (const ITMResource* resource : resources) {
        // A null resource is skipped rather than given an empty row.
        if (!resource)
            continue;
        TViewRow row;
        for (const int column : shown)
            row.Cells.push_back({resourceValue(*resource, column), 0, false});
        m_rows.Rows.push_back(std::move(row));
    }
    m_table.Rows = &m_rows;
}

std::vector<TGridColumnWidth> TResourceViewTable::DefaultColumns() {
    std::vector<TGridColumnWidth> columns;
    for (int c = 0; c < kResourceViewColumnCount; ++c)
        columns.push_back({c, c == 0 ? 150 : 100});
    return columns;
}

// ---- categories --------------------------------------------------------------------------------

namespace {

struct TCategoryCounts {
    int UnDone = 0;
    int Total = 0;
};

// Each task counts for its own category; a node adds its descendants' counts.
TCategoryCounts addCategoryRows(const ITMCategory& category, int level,
                                const std::unordered_map<const ITMCategory*, TCategoryCounts>& own,
                                std::vector<TViewRow>& rows) {
    // The position is kept, not a reference, because the recursive calls push more rows and may
    // reallocate the vector.
    const std::size_t at = rows.size();
    // The root (level 0) gets no row of its own, but its counts are still summed and returned.
    if (level > 0) {
        TViewRow row;
        row.Level = level;
        row.Cells.resize(3);
        row.Cells[0].Text = category.GetName();
        rows.push_back(std::move(row));
    }
    TCategoryCounts total;
    // own holds only the tasks whose category is exactly this node; descendants are added below.
    // Example: a node with 2 tasks, 1 undone, and a child with 3 undone tasks shows UnDone 4 and
    // Total 5.
    if (const auto found = own.find(&category); found != own.end())
        total = found->second;
    for (int i = 0; i < category.GetChildCount(); ++i) {
        const TCategoryCounts child = addCategoryRows(category.GetChild(i), level + 1, own, rows);
        total.UnDone += child.UnDone;
        total.Total += child.Total;
    }
    if (level > 0) {
        const auto count = [](TViewCell& cell, int value) {
            cell.Value = value;
            // A zero count shows as an empty, untyped cell.
            cell.HasValue = value != 0;
            cell.Text = value != 0 ? std::to_string(value) : std::string();
        };
        count(rows[at].Cells[1], total.UnDone);
        count(rows[at].Cells[2], total.Total);
    }
    return total;
}

} // namespace

TCategoryViewTable::TCategoryViewTable(const ITMCategoryManager& categories, std::vector<int> widths,
                                       std::string title) {
    m_table.Title = std::move(title);
    // Missing widths default to 60 pixels, and any beyond the third are dropped.
    widths.resize(3, 60);
    m_table.Columns = {{"Category", "Category", widths[0], EViewCellKind::Text},
                       {"UnDone", "UnDone", widths[1], EViewCellKind::Number},
                       {"Total", "Total", widths[2], EViewCellKind::Number}};
    std::unordered_map<const ITMCategory*, TCategoryCounts> own;
    // Without a task manager every count stays zero, and the tree is still listed.
    if (const ITMTaskManager* tasks = categories.GetFacade().GetTaskManager()) {
        for (int i = 0; i < tasks->GetCount(); ++i) {
            const ITMTask& task = tasks->GetTask(i);
            // A task without a category is counted nowhere.
            if (!task.GetCategory())
                continue;
            TCategoryCounts& counts = own[task.GetCategory()];
            ++counts.Total;
            if (!task.GetDone())
                ++counts.UnDone;
        }
    }
    addCategoryRows(categories.GetRoot(), 0, own, m_rows.Rows);
    m_table.Rows = &m_rows;
}

// ---- column layouts ----------------------------------------------------------------------------

TTaskViewSetup defaultTaskViewSetup() {
    TTaskViewSetup setup;
    // Every visible column except the note, in index order with its default width.
    for (int c = 0; c < kTaskColumnCount; ++c)
        if (taskGridColumn(c).Visible && c != tcNote)
            setup.Columns.push_back({c, defaultTaskColumnWidth(c)});
    return setup;
}

TTaskViewSetup taskViewSetupFromLayout(const TSTColumnList& layout) {
    struct TState {
        bool Visible;
        int Width;
        int GroupIndex = -1;
        bool Mentioned = false;
    };
    std::vector<TState> state;
    // Every column starts from its defaults: the note hidden, the others as the grid declares
    // them.
    for (int c = 0; c < kTaskColumnCount; ++c)
        state.push_back({taskGridColumn(c).Visible && c != tcNote, defaultTaskColumnWidth(c)});
    std::vector<int> order;
    for (const TSTColumn& record : layout.Columns) {
        const int column = taskGridColumnByName(record.Name);
        // Unknown names are skipped, and only the first record for a column counts.
        if (column < 0 || state[static_cast<std::size_t>(column)].Mentioned)
            continue;
        TState& s = state[static_cast<std::size_t>(column)];
        s.Mentioned = true;
        s.Visible = record.Visible;
        // A width of zero or less keeps the default.
        s.Width = record.Width > 0 ? record.Width : s.Width;
        s.GroupIndex = record.GroupIndex;
        order.push_back(column);
    }
    // Columns the layout does not mention follow in index order, with their default visibility and
    // width.
    for (int c = 0; c < kTaskColumnCount; ++c)
        if (!state[static_cast<std::size_t>(c)].Mentioned)
            order.push_back(c);

    TTaskViewSetup setup;
    std::vector<std::pair<int, int>> groups; // group index, column
    for (const int column : order) {
        const TState& s = state[static_cast<std::size_t>(column)];
        if (s.Visible)
            setup.Columns.push_back({column, s.Width});
        // Only groupable columns take part in grouping, whether they are visible or not.
        if (s.GroupIndex >= 0 && taskGridColumn(column).Groupable)
            groups.push_back({s.GroupIndex, column});
    }
    // The stable sort keeps layout order among columns with the same group index; every grouping
    // starts ascending.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, column] : groups)
        setup.Grouping.push_back({column, false});
    // Each line reads COLUMN=DIRECTION, with 1 for ascending and 2 for descending; for example,
    // "5=2" sorts column 5 descending. Malformed lines, other directions and out-of-range columns
    // are skipped.
    for (const std::string& line : layout.SortList) {
        const std::size_t equals = line.find('=');
        int column = -1;
        int value = 0;
        if (equals == std::string::npos ||
            std::from_chars(line.data(), line.data() + equals, column).ec != std::errc() ||
            std::from_chars(line.data() + equals + 1, line.data() + line.size(), value).ec != std::errc() ||
            (value != 1 && value != 2) || column < 0 || column >= kTaskColumnCount)
            continue;
        const bool descending = value == 2;
        const auto grouped = std::find_if(setup.Grouping.begin(), setup.Grouping.end(),
                                          [column](const TArrangeColumn& c) { return c.Column == column; });
        // A line that names a grouping column only sets that group's direction.
        if (grouped != setup.Grouping.end()) {
            grouped->Descending = descending;
            continue;
        }
        // If a column is already in Sorting, its first line wins.
        if (std::none_of(setup.Sorting.begin(), setup.Sorting.end(),
                         [column](const TArrangeColumn& c) { return c.Column == column; }))
            setup.Sorting.push_back({column, descending});
    }
    return setup;
}

void applyTaskViewSetup(const TTaskViewSetup& setup, TTaskArrangement& arrangement) {
    arrangement.SetGroupColumns(setup.Grouping);
    arrangement.SetSortColumns(setup.Sorting);
    // Grouping and sorting are both set first, and only then is the arrangement rebuilt from its
    // Filter stage.
    arrangement.Rebuild(TTaskArrangement::EStage::Filter);
}

} // namespace qel
