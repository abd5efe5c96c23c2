/*
 * The grid's column table and the lookups over it. kColumns has one entry per ETaskColumn, listed
 * in the enum's order, so a column number indexes it directly. The lookups scan the table from the
 * front and return the index of the first entry that matches, or -1. defaultTaskColumnWidth picks
 * each column's starting width by a switch on the column number and never reads the table.
 */
#include "arrangement/TaskGridColumns.h"

namespace qel {

namespace {

using K = ETaskColumnKind;

// Name, caption, item, kind, visible, groupable, sortable, filter list, filter field.
constexpr std::array<TTaskGridColumn, kTaskColumnCount> kColumns{{
    {"gridTaskViewColumnTasksDone", "Done", tfDone, K::Check, true, false, true, false, ""},
    {"gridTaskViewColumnTaskState", "Info", tfState, K::StateIcons, true, false, true, false, ""},
    {"gridTaskViewColumnTasksName", "Name", tfName, K::Text, true, true, true, false, ""},
    {"gridTaskViewColumnTasksPriority", "Priority", tfPriority, K::Priority, true, true, true, true,
     "FPriority"},
    {"gridTaskViewColumnTasksdue_date", "Due Date&Time", tfDueDateTime, K::DateTime, true, true, true, true,
     "FDueDate"},
    {"gridTaskViewColumnTasksDueDateShort", "Due Date", tfDueDate, K::Date, false, true, true, true,
     "FDueDate"},
    {"gridTaskViewColumnTasksLeftDaysShort", "Days Left", tfDaysLeft, K::DaysLeft, false, true, true, false,
     ""},
    {"gridTaskViewColumnTaskLeftTime", "Time Left", tfTimeLeft, K::TimeLeft, true, true, true, false, ""},
    {"gridTaskViewColumnTaskStatus", "Status", tfStatus, K::Status, true, true, true, true, "FStatus"},
    {"gridTaskViewColumnTaskComplete", "Complete", tfComplete, K::Percent, true, false, true, false, ""},
    {"gridTaskViewColumnTasksReminderTime", "Reminder Time", tfReminderTime, K::DateTime, false, true, true,
     false, ""},
    {"gridTaskViewColumnTasksdescription", "Note", tfNote, K::Text, true, true, false, false, ""},
    {"gridTaskViewColumnTaskGroupImage", "Category", tfCategoryId, K::Category, true, true, true, false, ""},
    {"gridTaskViewColumnTaskFileURL", "Hyperlink", tfHyperlink, K::Text, true, true, true, false, ""},
    {"gridTaskViewColumnTaskDateCreated", "Date Created", tfDateCreated, K::DateTime, false, true, true, true,
     "FDateCreated"},
    {"gridTaskViewColumnTaskDateOpened", "Date Opened", tfDateOpened, K::DateTime, false, true, true, true,
     "FDateOpened"},
    {"gridTaskViewColumnTaskDateComplleted", "Date Completed", tfDateCompleted, K::DateTime, false, true,
     true, true, "FDateCompletted"},
    {"gridTaskViewColumnTaskDateLastModified", "Date Last Modified", tfDateModified, K::DateTime, true, true,
     true, true, "FDateModified"},
    {"gridTaskViewColumnTaskResources", "Resources", tfResources, K::Text, true, true, true, true,
     "FAssignment"},
    {"gridTaskViewColumnTaskResourcesDepartment", "Department", tfDepartments, K::Text, true, true, true,
     false, ""},
    {"gridTaskViewColumnTaskEstimatedTime", "Estimated Time", tfEstimatedTime, K::Duration, true, true, true,
     false, ""},
    {"gridTaskViewColumnTaskActualTime", "Actual Time", tfActualTime, K::Duration, false, true, true, false,
     ""},
}};

} // namespace

// The table is constexpr and never changes, so callers may keep the reference or the string views
// in it for as long as they like.
const std::array<TTaskGridColumn, kTaskColumnCount>& taskGridColumns() {
    return kColumns;
}

// The comparison is exact and case-sensitive against the stored component name. For example,
// "gridTaskViewColumnTasksName" gives 2 (tcName), and any other spelling gives -1.
int taskGridColumnByName(std::string_view name) {
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        if (kColumns[i].Name == name)
            return static_cast<int>(i);
    return -1;
}

// The whole caption must match. "Due Date" gives 5 (tcDueDate), not 4, because "Due Date&Time" is
// a different string.
int taskGridColumnByCaption(std::string_view caption) {
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        if (kColumns[i].Caption == caption)
            return static_cast<int>(i);
    return -1;
}

// No item appears twice in the table, so the column found is the only one bound to that item.
int taskGridColumnOfItem(int item) {
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        if (kColumns[i].Item == item)
            return static_cast<int>(i);
    return -1;
}

bool isTaskDateColumn(int column) {
    // The range check comes before the table is indexed, so any out-of-range number,
    // kTaskColumnCount included, gives false instead of a read past the array.
    if (column < 0 || column >= kTaskColumnCount)
        return false;
    const ETaskColumnKind kind = kColumns[static_cast<std::size_t>(column)].Kind;
    // Only the DateTime and Date kinds count. "Days Left" and "Time Left" hold spans, not dates,
    // so they give false.
    return kind == ETaskColumnKind::DateTime || kind == ETaskColumnKind::Date;
}

int defaultTaskColumnWidth(int column) {
    switch (column) {
    case tcDone:
        return 44;
    case tcInfo:
        return 72;
    case tcName:
        return 280;
    case tcPriority:
    case tcStatus:
        return 92;
    case tcComplete:
    case tcDaysLeft:
        return 84;
    case tcTimeLeft:
        return 100;
    case tcEstimatedTime:
    case tcActualTime:
        return 104;
    case tcCategory:
    case tcResources:
        return 140;
    case tcDueDate:
        return 96;
    // Besides the columns the existing comment names, tcDueDateTime, tcReminderTime, tcNote and
    // any out-of-range number also end up here with 156.
    default:
        return 156; // the date-times, the hyperlink, the department
    }
}

} // namespace qel
