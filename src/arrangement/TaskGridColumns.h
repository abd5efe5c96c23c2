#pragma once

// The columns of the task grid: their component names (which column layouts store), captions,
// the data source item each one shows, and what the user may do with them (group, sort, filter
// through the header drop-down), in the grid's initial column order.

#include "model/TaskFields.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace qel {

// The grid columns, by position in the initial order.
enum ETaskColumn : int {
    tcDone,
    tcInfo,
    tcName,
    tcPriority,
    tcDueDateTime,
    tcDueDate,
    tcDaysLeft,
    tcTimeLeft,
    tcStatus,
    tcComplete,
    tcReminderTime,
    tcNote,
    tcCategory,
    tcHyperlink,
    tcDateCreated,
    tcDateOpened,
    tcDateCompleted,
    tcDateModified,
    tcResources,
    tcDepartment,
    tcEstimatedTime,
    tcActualTime,
    kTaskColumnCount
};

// How a column's values compare and read.
enum class ETaskColumnKind : std::uint8_t {
    Check,      // a boolean shown as a check box
    StateIcons, // the state flags, shown as pictures
    Text,
    Priority,
    Status,
    DateTime, // date and time of day
    Date,     // whole day
    DaysLeft,
    TimeLeft, // a span in days, shown as a duration
    Percent,  // shown as a progress bar
    Category,
    Duration, // estimated and actual time
};

struct TTaskGridColumn {
    std::string_view Name;    // component name, as column layouts store it
    std::string_view Caption; // header caption
    ETaskField Item;          // the field the column shows
    ETaskColumnKind Kind;
    bool Visible;                 // shown at start
    bool Groupable;               //
    bool Sortable;                //
    bool HasFilterList;           // the header offers a filter drop-down
    std::string_view FilterField; // the filter condition the drop-down edits, or empty
};

// The 22 columns in their initial order (index = ETaskColumn).
const std::array<TTaskGridColumn, kTaskColumnCount>& taskGridColumns();
inline const TTaskGridColumn& taskGridColumn(int column) {
    return taskGridColumns()[static_cast<std::size_t>(column)];
}

// The column with that component name or caption, or -1.
int taskGridColumnByName(std::string_view name);
int taskGridColumnByCaption(std::string_view caption);
// The column bound to the item, or -1.
int taskGridColumnOfItem(int item);

// Whether the column holds a date-time (compared by whole day while it groups).
bool isTaskDateColumn(int column);

// The width in pixels the task grid gives the column at start: what fits its usual content at the
// default font. Exports and stored layouts use it where no grid gives one.
int defaultTaskColumnWidth(int column);

} // namespace qel
