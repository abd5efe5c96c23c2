#include "arrangement/TaskGridColumns.h"

namespace qel {

namespace {

using K = ETaskColumnKind;

// Name, caption, item, kind, visible, groupable, sortable, filter list, filter field.
constexpr std::array<TTaskGridColumn, kTaskColumnCount> kColumns{{
    {"gridTaskViewColumnTasksDone", "Done", tiDone, K::Check, true, false, true, false, ""},
    {"gridTaskViewColumnTaskState", "Info", tiStateImage, K::StateIcons, true, false, true, false, ""},
    {"gridTaskViewColumnTasksName", "Name", tiName, K::Text, true, true, true, false, ""},
    {"gridTaskViewColumnTasksPriority", "Priority", tiPriority, K::Priority, true, true, true, true,
     "FPriority"},
    {"gridTaskViewColumnTasksdue_date", "Due Date&Time", tiDueDateTime, K::DateTime, true, true, true, true,
     "FDueDate"},
    {"gridTaskViewColumnTasksDueDateShort", "Due Date", tiDueDate, K::Date, false, true, true, true,
     "FDueDate"},
    {"gridTaskViewColumnTasksLeftDaysShort", "Days Left", tiDaysLeft, K::DaysLeft, false, true, true, false,
     ""},
    {"gridTaskViewColumnTaskLeftTime", "Time Left", tiTimeLeft, K::TimeLeft, true, true, true, false, ""},
    {"gridTaskViewColumnTaskStatus", "Status", tiStatus, K::Status, true, true, true, true, "FStatus"},
    {"gridTaskViewColumnTaskComplete", "Complete", tiComplete, K::Percent, true, false, true, false, ""},
    {"gridTaskViewColumnTasksReminderTime", "Reminder Time", tiReminderTime, K::DateTime, false, true, true,
     false, ""},
    {"gridTaskViewColumnTasksdescription", "Note", tiNote, K::Text, true, true, false, false, ""},
    {"gridTaskViewColumnTaskGroupImage", "Category", tiCategoryId, K::Category, true, true, true, false, ""},
    {"gridTaskViewColumnTaskFileURL", "Hyperlink", tiHyperlink, K::Text, true, true, true, false, ""},
    {"gridTaskViewColumnTaskDateCreated", "Date Created", tiDateCreated, K::DateTime, false, true, true, true,
     "FDateCreated"},
    {"gridTaskViewColumnTaskDateOpened", "Date Opened", tiDateOpened, K::DateTime, false, true, true, true,
     "FDateOpened"},
    {"gridTaskViewColumnTaskDateComplleted", "Date Completed", tiDateCompleted, K::DateTime, false, true,
     true, true, "FDateCompletted"},
    {"gridTaskViewColumnTaskDateLastModified", "Date Last Modified", tiDateModified, K::DateTime, true, true,
     true, true, "FDateModified"},
    {"gridTaskViewColumnTaskResources", "Resources", tiResources, K::Text, true, true, true, true,
     "FAssignment"},
    {"gridTaskViewColumnTaskResourcesDepartment", "Department", tiDepartments, K::Text, true, true, true,
     false, ""},
    {"gridTaskViewColumnTaskEstimatedTime", "Estimated Time", tiEstimatedTime, K::Duration, true, true, true,
     false, ""},
    {"gridTaskViewColumnTaskActualTime", "Actual Time", tiActualTime, K::Duration, false, true, true, false,
     ""},
}};

} // namespace

const std::array<TTaskGridColumn, kTaskColumnCount>& taskGridColumns() {
    return kColumns;
}

int taskGridColumnByName(std::string_view name) {
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        if (kColumns[i].Name == name)
            return static_cast<int>(i);
    return -1;
}

int taskGridColumnByCaption(std::string_view caption) {
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        if (kColumns[i].Caption == caption)
            return static_cast<int>(i);
    return -1;
}

int taskGridColumnOfItem(int item) {
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        if (kColumns[i].Item == item)
            return static_cast<int>(i);
    return -1;
}

bool isTaskDateColumn(int column) {
    if (column < 0 || column >= kTaskColumnCount)
        return false;
    const ETaskColumnKind kind = kColumns[static_cast<std::size_t>(column)].Kind;
    return kind == ETaskColumnKind::DateTime || kind == ETaskColumnKind::Date;
}

} // namespace qel
