/*
 * Turns a task manager's tasks, reached through the facade, into what each task grid column needs:
 * cell values, display and group texts, numeric and text sort keys, and summary values. Records
 * are manager positions, and every record method gives an empty result without a facade, a manager
 * or a position in range. NumericKey reads the instant and the category ranks that PrepareKeys
 * last set, so a pass over many tasks calls PrepareKeys first; before any call every category keys
 * as null. Text columns key as null numerically and get their keys from TextKey instead. Resource
 * texts come from the assignment manager, either for one task or for many tasks in one walk over
 * all assignments.
 */
#include "arrangement/TaskDataSource.h"

#include "base/Clock.h"
#include "base/Text.h"
#include "model/TMAssignment.h"
#include "model/TMCategory.h"
#include "model/Task.h"

#include <cmath>
#include <limits>

namespace qel {

namespace {

// Negative infinity compares below every number, so a null key sorts before every value.
constexpr double kNullKey = -std::numeric_limits<double>::infinity();

// A key that orders: NaN (a damaged file) counts as null.
double key(double value) {
    // NaN compares false against everything and would break the ordering a sort relies on, so it
    // is mapped to the null key.
    return std::isnan(value) ? kNullKey : value;
}

// The serial is clamped before its date part is taken, so every time of one day gives the same
// value.
double wholeDay(TDateTime value) {
    return dateOf(clampSerial(value));
}

// Short date, a blank and the time of the system's time format.
std::string dateAndTimeText(TDateTime value) {
    return dateToText(value) + " " + timeToText(value);
}

// The date-time of a date-time item, or nothing for null.
std::optional<TDateTime> dateTimeOf(const TTaskValue& value) {
    // Only the date-time alternative of the value yields a date; every other alternative gives
    // nothing.
    if (const auto* date = std::get_if<TTaskDateTimeValue>(&value))
        return date->Value;
    return std::nullopt;
}

// Pre-order numbering: a child takes the next rank before its own children do, so a parent ranks
// before its subtree. For a root with A (holding A1) and B, the ranks are A=0, A1=1, B=2, and the
// root gets none.
void rankCategories(const ITMCategory& category, std::unordered_map<const ITMCategory*, int>& rank) {
    for (int i = 0; i < category.GetChildCount(); ++i) {
        const ITMCategory& child = category.GetChild(i);
        rank.emplace(&child, static_cast<int>(rank.size()));
        rankCategories(child, rank);
    }
}

} // namespace

// Without a facade there is no manager, and the record methods below return empty results.
ITMTaskManager* TTMTaskDataSource::GetTaskManager() const {
    return m_facade ? m_facade->GetTaskManager() : nullptr;
}

int TTMTaskDataSource::GetRecordCount() const {
    const ITMTaskManager* tasks = GetTaskManager();
    return tasks ? tasks->GetCount() : 0;
}

ITMTask* TTMTaskDataSource::GetRecordTask(int record) const {
    const ITMTaskManager* tasks = GetTaskManager();
    if (!tasks || record < 0 || record >= tasks->GetCount())
        return nullptr;
    return &tasks->GetTask(record);
}

std::string TTMTaskDataSource::GetRecordKey(int record) const {
    const ITMTask* task = GetRecordTask(record);
    return task ? task->GetId() : std::string();
}

TTaskValue TTMTaskDataSource::GetValue(int record, int item) const {
    ITMTask* task = GetRecordTask(record);
    return task ? ValueOf(*task, item) : TTaskValue();
}

// Only the Done item with a bool value is writable; any other item or value type returns false and
// changes nothing.
bool TTMTaskDataSource::SetValue(int record, int item, const TTaskValue& value) {
    ITMTask* task = GetRecordTask(record);
    const auto* done = std::get_if<bool>(&value);
    if (!task || item != tfDone || !done)
        return false;
    task->SetDone(*done);
    return true;
}

// The assignment manager rebuilds a task's resource texts whenever they are asked for.
void TTMTaskDataSource::resourceText(const ITMTask& task, bool departments, std::string& text) const {
    // The same text as the assignment manager's, built in place: the names (or departments) of the
    // assigned resources in assignment order, joined by ", ".
    text.clear();
    // The resources land in the member buffer m_resources, which each call overwrites; without a
    // facade or assignment manager the text stays empty.
    if (!m_facade || !m_facade->GetAssignmentManager())
        return;
    m_facade->GetAssignmentManager()->ResourcesOfTask(task, m_resources);
    for (const ITMResource* resource : m_resources) {
        const std::string& value = departments ? resource->GetDepartment() : resource->GetName();
        if (text.empty()) {
            text = value;
        } else {
            text += ", ";
            text += value;
        }
    }
}

// One walk over all assignments fills the texts of many tasks at once. texts always ends with one
// entry per task, empty for a task without resources. A task that appears twice in tasks maps to
// its first index, so only that slot gets text.
void TTMTaskDataSource::ResourceTexts(const std::vector<ITMTask*>& tasks, bool departments,
                                      std::vector<std::string>& texts) const {
    texts.assign(tasks.size(), std::string());
    const ITMAssignmentManager* assignments = m_facade ? m_facade->GetAssignmentManager() : nullptr;
    if (!assignments || tasks.empty())
        return;
    std::unordered_map<const ITMTask*, std::size_t> index;
    index.reserve(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i)
        index.emplace(tasks[i], i);
    // Assignment order is list order, as for a single task.
    const int count = assignments->GetCount();
    // The assignments are walked in list order, so each task's names come in the same order as
    // resourceText builds them.
    for (int position = 0; position < count; ++position) {
        const ITMAssignment* assignment = assignments->GetAssignment(position);
        // Assignments lacking a task or a resource are skipped, as are those whose task is not in
        // the list.
        if (!assignment || !assignment->GetTask() || !assignment->GetResource())
            continue;
        const auto found = index.find(assignment->GetTask());
        if (found == index.end())
            continue;
        std::string& text = texts[found->second];
        const ITMResource& resource = *assignment->GetResource();
        const std::string& value = departments ? resource.GetDepartment() : resource.GetName();
        if (text.empty()) {
            text = value;
        } else {
            text += ", ";
            text += value;
        }
    }
}

// The date of a date column: a due date only while one is set, the alarm only when it is positive,
// the open date only after the status has left tsCreated, and the completion date only for done
// tasks; any other column has none.
std::optional<TDateTime> TTMTaskDataSource::dateOfColumn(const ITMTask& task, int column) {
    switch (column) {
    case tcDueDateTime:
    case tcDueDate:
        return task.GetIsDueDate() ? std::optional<TDateTime>(task.GetDueDate()) : std::nullopt;
    case tcReminderTime: {
        const TDateTime alarm = task.GetEffectiveAlarm();
        return alarm > 0 ? std::optional<TDateTime>(alarm) : std::nullopt;
    }
    case tcDateCreated:
        return task.GetDateCreated();
    case tcDateOpened:
        return task.GetStatus() == tsCreated ? std::nullopt : std::optional<TDateTime>(task.GetDateOpened());
    case tcDateCompleted:
        return task.GetDone() ? std::optional<TDateTime>(task.GetDateCompleted()) : std::nullopt;
    case tcDateModified:
        return task.GetDateModified();
    default:
        return std::nullopt;
    }
}

std::string TTMTaskDataSource::NoteText(const ITMTask& task) const {
    // The plain note is used in plain mode or when the rich note is empty; only the plain text is
    // trimmed on the right.
    if (m_noteAsPlainText || task.GetRichNote().empty())
        return trimRight(joinLines(task.GetNote()));
    return joinLines(task.GetRichNote());
}

// The parts come in a fixed order, are joined by the separator, and give an empty text when none
// apply. With a note, a link and the separator "; " the result reads "Has a note; Link: " followed
// by the link.
std::string TTMTaskDataSource::InfoText(const ITMTask& task, std::string_view separator) {
    std::vector<std::string> parts;
    if (!joinLines(task.GetNote()).empty())
        parts.emplace_back("Has a note");
    if (task.GetIsReminder()) {
        const std::string alarm = task.GetReminderText();
        parts.push_back(alarm.empty() ? std::string("Reminder") : "Reminder: " + alarm);
    }
    if (task.IsRecurring())
        parts.emplace_back("Recurring task");
    if (!task.GetHyperlink().empty())
        parts.push_back("Link: " + task.GetHyperlink());
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty())
            text += separator;
        text += part;
    }
    return text;
}

std::string TTMTaskDataSource::PreviewText(const ITMTask& task) {
    // Lines end in "\n" only: the preview draws them one below the other.
    const TTextLines& lines = task.GetNote();
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    return trimRight(std::move(text));
}

// The note goes through NoteText so it follows the plain-or-rich choice; an item that is no known
// task field gives an empty value.
TTaskValue TTMTaskDataSource::ValueOf(ITMTask& task, int item) const {
    if (item == tfNote)
        return NoteText(task);
    if (!findTaskField(item))
        return {};
    return taskFieldValue(task, static_cast<ETaskField>(item));
}

// An out-of-range column gives an empty text; check and state-icon columns draw no text.
std::string TTMTaskDataSource::DisplayText(ITMTask& task, int column) const {
    if (column < 0 || column >= kTaskColumnCount)
        return {};
    const TTaskGridColumn& info = taskGridColumn(column);
    switch (info.Kind) {
    case ETaskColumnKind::Check:
    case ETaskColumnKind::StateIcons:
        return {};
    case ETaskColumnKind::Text: {
        TTaskValue value = ValueOf(task, info.Item);
        // A text column whose value is not a string shows nothing.
        if (auto* text = std::get_if<std::string>(&value))
            return std::move(*text);
        return {};
    }
    case ETaskColumnKind::Priority:
        return priorityName(task.GetPriority());
    case ETaskColumnKind::Status:
        return statusName(task.GetStatus());
    case ETaskColumnKind::DateTime: {
        // The reminder cell stays empty; the column serves sorting and grouping.
        if (column == tcReminderTime)
            return {};
        const auto value = dateTimeOf(ValueOf(task, info.Item));
        return value ? dateAndTimeText(*value) : std::string();
    }
    case ETaskColumnKind::Date: {
        const auto value = dateTimeOf(ValueOf(task, info.Item));
        return value ? dateToText(*value) : std::string();
    }
    case ETaskColumnKind::DaysLeft:
        // Days left and time left show only while hasOpenDueDate holds.
        return hasOpenDueDate(task) ? std::to_string(task.GetDaysLeft()) : std::string();
    case ETaskColumnKind::TimeLeft:
        return hasOpenDueDate(task) ? durationText(task.GetTimeLeft(), EDurationMode::Default)
                                    : std::string();
    case ETaskColumnKind::Percent:
        return task.GetCompleteText();
    case ETaskColumnKind::Category:
        return task.GetCategory() ? task.GetCategory()->GetName() : std::string();
    case ETaskColumnKind::Duration: {
        // tcActualTime shows the actual time and every other duration column the estimated time,
        // both in the estimated-time duration mode.
        const TDateTime span = column == tcActualTime ? task.GetActualTime() : task.GetEstimatedTime();
        return durationText(span, estimatedTimeDurationMode());
    }
    }
    return {};
}

// Date columns show the whole day, matching the day-wide group key, and a category shows its
// display text; every other column shows its cell text.
std::string TTMTaskDataSource::GroupValueText(ITMTask& task, int column) const {
    if (column < 0 || column >= kTaskColumnCount)
        return {};
    const TTaskGridColumn& info = taskGridColumn(column);
    switch (info.Kind) {
    case ETaskColumnKind::DateTime:
    case ETaskColumnKind::Date: {
        // A group holds a whole day.
        const auto value = dateTimeOf(ValueOf(task, info.Item));
        return value ? dateToText(wholeDay(*value)) : std::string();
    }
    case ETaskColumnKind::Category:
        return task.GetCategory() ? task.GetCategory()->GetDisplayText() : std::string();
    default:
        return DisplayText(task, column);
    }
}

bool TTMTaskDataSource::IsOverdue(const ITMTask& task) const {
    return hasOpenDueDate(task) && task.GetTimeLeft() < 0;
}

std::int32_t TTMTaskDataSource::CategoryImageIndex(const ITMTask& task) const {
    return task.GetCategory() ? task.GetCategory()->GetImageIndex() : -1;
}

// Every key of a pass measures time left from one fixed instant, and the categories are ranked
// again from the current tree.
void TTMTaskDataSource::PrepareKeys() {
    m_keyNow = now();
    m_categoryRank.clear();
    if (m_facade && m_facade->GetCategoryManager())
        rankCategories(m_facade->GetCategoryManager()->GetRoot(), m_categoryRank);
}

// For date columns and time left a grouped key differs from the sort key (whole days, or null
// without an open due date), so keys computed for one use cannot stand in for the other.
bool TTMTaskDataSource::GroupKeyDiffers(int column) {
    return isTaskDateColumn(column) || column == tcTimeLeft;
}

// Only Text-kind columns are ranked through TextKey; NumericKey gives them the null key.
bool TTMTaskDataSource::HasTextKey(int column) {
    return column >= 0 && column < kTaskColumnCount && taskGridColumn(column).Kind == ETaskColumnKind::Text;
}

double TTMTaskDataSource::NumericKey(ITMTask& task, int column, bool grouped) const {
    if (column < 0 || column >= kTaskColumnCount)
        return kNullKey;
    const TTaskGridColumn& info = taskGridColumn(column);
    switch (info.Kind) {
    case ETaskColumnKind::Check:
        return task.GetDone() ? 1 : 0;
    case ETaskColumnKind::StateIcons:
        return task.GetStateFlags();
    case ETaskColumnKind::Priority:
        return task.GetPriority();
    case ETaskColumnKind::Status:
        return task.GetStatus();
    case ETaskColumnKind::Percent:
        return task.GetComplete();
    case ETaskColumnKind::DateTime:
    case ETaskColumnKind::Date: {
        // While the column groups, whole days: two times of one day fall into one group.
        const auto value = dateOfColumn(task, column);
        if (!value)
            return kNullKey;
        // Two due times of one day, such as 10:30 and 16:00, keep distinct keys when sorted, but
        // become that day's single value when grouped or in a Date column.
        return key(grouped || info.Kind == ETaskColumnKind::Date ? wholeDay(*value) : *value);
    }
    case ETaskColumnKind::DaysLeft:
        return hasOpenDueDate(task) ? static_cast<double>(task.GetDaysLeft()) : kNullKey;
    case ETaskColumnKind::TimeLeft:
        // Every task sorts by its time left, also one whose cell is empty; grouped, the tasks with an
        // empty cell share one group.
        if (grouped && !hasOpenDueDate(task))
            return kNullKey;
        // Ungrouped, the difference is taken even for a task without an open due date, so such a
        // task still has a place in the sort order.
        return key(task.GetDueDate() - m_keyNow);
    case ETaskColumnKind::Category: {
        if (!task.GetCategory())
            return kNullKey;
        const auto found = m_categoryRank.find(task.GetCategory());
        // A category that was not under the manager's root at the last PrepareKeys keys as null.
        return found == m_categoryRank.end() ? kNullKey : found->second;
    }
    case ETaskColumnKind::Duration:
        return key(column == tcActualTime ? task.GetActualTime() : task.GetEstimatedTime());
    case ETaskColumnKind::Text:
        return kNullKey;
    }
    return kNullKey;
}

// The view points either into the task's own string or into storage, so it stays valid only while
// both the task and storage are left unchanged. Columns without a text key give an empty view.
std::string_view TTMTaskDataSource::TextKey(ITMTask& task, int column, std::string& storage) const {
    switch (column) {
    case tcName:
        return task.GetName();
    case tcHyperlink:
        return task.GetHyperlink();
    case tcResources:
        resourceText(task, false, storage);
        return storage;
    case tcDepartment:
        resourceText(task, true, storage);
        return storage;
    case tcNote:
        storage = NoteText(task);
        return storage;
    default:
        return {};
    }
}

std::string_view TTMTaskDataSource::CategoryKey(const ITMTask& task) {
    // The category's id serves as the key, and the view is empty without a category.
    return task.GetCategory() ? std::string_view(task.GetCategory()->GetId()) : std::string_view();
}

// Unlike NumericKey, a missing or NaN value gives nullopt rather than negative infinity, only
// tcDueDate is cut to a whole day, and time left is the task's own rather than measured from the
// prepared instant.
std::optional<double> TTMTaskDataSource::SummaryValue(ITMTask& task, int column) const {
    if (column < 0 || column >= kTaskColumnCount)
        return std::nullopt;
    const auto finite = [](double value) {
        return std::isnan(value) ? std::nullopt : std::optional<double>(value);
    };
    switch (taskGridColumn(column).Kind) {
    case ETaskColumnKind::Check:
        return task.GetDone() ? 1.0 : 0.0;
    case ETaskColumnKind::StateIcons:
        return task.GetStateFlags();
    case ETaskColumnKind::Priority:
        return task.GetPriority();
    case ETaskColumnKind::Status:
        return task.GetStatus();
    case ETaskColumnKind::Percent:
        return task.GetComplete();
    case ETaskColumnKind::DateTime:
    case ETaskColumnKind::Date: {
        const auto value = dateOfColumn(task, column);
        if (!value)
            return std::nullopt;
        return finite(column == tcDueDate ? wholeDay(*value) : *value);
    }
    case ETaskColumnKind::DaysLeft:
        return hasOpenDueDate(task) ? std::optional<double>(static_cast<double>(task.GetDaysLeft()))
                                    : std::nullopt;
    case ETaskColumnKind::TimeLeft:
        return hasOpenDueDate(task) ? finite(task.GetTimeLeft()) : std::nullopt;
    case ETaskColumnKind::Duration:
        return finite(column == tcActualTime ? task.GetActualTime() : task.GetEstimatedTime());
    case ETaskColumnKind::Text:
    case ETaskColumnKind::Category:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace qel
