#pragma once

// The registry of task fields: every field of a task that a view, an export, a report or a mail can
// show, with its number, its identifier and its caption, and the two ways to read it from a task -
// its value (typed, null where the task has none) and its text (as reports and mails show it).
//
// The numbers are stored: report column lists and column layouts keep them, so they never change.
// 7 to 10 are fields of the task grid that reports do not offer.

#include "base/DateTime.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace qel {

class ITMTask;

enum ETaskField : std::int32_t {
    tfId = 0,
    tfName = 1,
    tfNote = 2,
    tfPriority = 3,
    tfDueDateTime = 4,
    tfDone = 5,
    tfCategory = 6, // the category's name
    tfHasReminder = 7,
    tfReminderTime = 8,
    tfCategoryId = 9,
    tfComplete = 11,
    tfTimeLeft = 12,
    tfStatus = 13,
    tfHyperlink = 14,
    tfDateCreated = 15,
    tfDateOpened = 16,
    tfDateCompleted = 17,
    tfDateModified = 18,
    tfResources = 19,
    tfDepartments = 20,
    tfState = 21,
    tfDueDate = 22,
    tfDaysLeft = 23,
    tfEstimatedTime = 24,
    tfActualTime = 25,
};

struct TTaskField {
    ETaskField Field;
    std::string_view Identifier; // stable, for settings and scripts: "DueDateTime"
    std::string_view Caption;    // what a heading shows: "Due Date&Time"
};

// Every field, in number order.
std::span<const TTaskField> taskFields();
// The field with the number or identifier; nullptr for any other.
const TTaskField* findTaskField(std::int32_t field);
const TTaskField* findTaskFieldByIdentifier(std::string_view identifier);

// A date-time value of a field (a serial), told apart from a plain number.
struct TTaskDateTimeValue {
    TDateTime Value = 0;
    friend bool operator==(const TTaskDateTimeValue&, const TTaskDateTimeValue&) = default;
};

// The value of a field: null, boolean, whole number, float, date-time or text.
using TTaskValue = std::variant<std::monostate, bool, std::int64_t, double, TTaskDateTimeValue, std::string>;

inline bool isNull(const TTaskValue& value) {
    return std::holds_alternative<std::monostate>(value);
}

// The field's value. Null where the task has none: no due date (due dates, time and days left, which
// are also null once the task is completed), no category, not yet opened or completed, no reminder.
// The note is the plain note without trailing blanks; priority, status, percent complete and the
// state flags are numbers, spans of time are days.
TTaskValue taskFieldValue(ITMTask& task, ETaskField field);

// The field's text as reports and mails show it: names of priorities and statuses, dates in the
// short date format with the time, durations in the chosen mode, "Complete" or "Uncomplete" for
// "Done", the resources' names joined by ", ".
std::string taskFieldText(ITMTask& task, ETaskField field);

// The names (or departments) of the resources assigned to the task, rebuilt from the assignments
// when they are out of date.
const std::string& taskResourceNames(ITMTask& task);
const std::string& taskResourceDepartments(ITMTask& task);

} // namespace qel
