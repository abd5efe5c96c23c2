/*
 * Implements tasks and the list that owns them. A task keeps its due date in its once rule while
 * it does not recur, and takes it from the active rule when it does; SetDone and SetStatus call
 * each other to keep done, status and percent complete consistent. The list stores tasks in
 * append-only slots whose positions come from a TTMPositionIndex, so a removal leaves a hole, and
 * the holes are compacted once they outnumber the tasks. Tasks are found by identifier through
 * TTMTaskIdIndex, an open-addressing table with linear probing, and a clashing identifier is
 * replaced with a new GUID.
 */
#include "model/Task.h"

#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Guid.h"
#include "base/Text.h"
#include "model/Reminder.h"
#include "model/TMAssignment.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <utility>

namespace qel {

namespace {

// Process-wide, and shared by the estimated and actual time texts; atomic, so reads and writes
// from different threads do not race.
std::atomic<EDurationMode> g_estimatedTimeMode{EDurationMode::InHours};

constexpr std::array<std::string_view, 6> kPriorityNames = {"Lowest", "Low",     "Normal",
                                                            "High",   "Highest", "Urgent"};
constexpr std::array<std::string_view, 6> kStatusNames = {"Created",     "Open",      "Waiting",
                                                          "Put On Hold", "Cancelled", "Ok"};

std::string enumName(const std::array<std::string_view, 6>& names, std::uint8_t value) {
    // The top bit of the byte is masked off, so 0x82 reads as index 2 ("Normal" among priorities),
    // and indices 6 to 127 give an empty text.
    const unsigned index = value & 0x7FU;
    return index < names.size() ? std::string(names[index]) : std::string();
}

// The short date followed by hours and minutes.
std::string dateText(TDateTime value) {
    const TFormatSettings& settings = formatSettings();
    return formatDateTime(settings.ShortDateFormat + " hh:nn", value, settings);
}

} // namespace

EDurationMode estimatedTimeDurationMode() {
    return g_estimatedTimeMode.load();
}

void setEstimatedTimeDurationMode(EDurationMode mode) {
    g_estimatedTimeMode.store(mode);
}

std::string priorityName(std::uint8_t priority) {
    return enumName(kPriorityNames, priority);
}

std::string statusName(std::uint8_t status) {
    return enumName(kStatusNames, status);
}

TTMRecurrenceRuleBase* ITMTask::GetActiveRule() const {
    return GetRules().FindByKind(GetActiveRuleKind());
}

// ---------------------------------------------------------------------------------------------
// TTMTask

TTMTask::TTMTask(TTMTaskList& owner) : m_owner(&owner) {
    // One reading of the clock serves every field, so they agree exactly; the stored due date and
    // reminder date take only its date part, while the once rule starts at the full moment.
    const TDateTime current = now();
    m_storedDueDate = dateOf(current);
    m_rules.FillDefaults();
    if (TTMRecurrenceRuleBase* once = m_rules.FindByKind(rkOnce))
        once->StartDate = current;
    m_reminderDate = dateOf(current);
    m_reminderTime = timeOf(current);
    m_alarmBaseDate = current;
    m_dateCreated = current;
    m_dateOpened = current;
    m_dateCompleted = current;
    m_dateModified = current;
}

TTMTask::~TTMTask() = default;

void TTMTask::touch() {
    m_dateModified = now();
}

void TTMTask::SetId(std::string_view text) {
    // An identifier that asciiSameText counts as equal changes nothing, so the task stays indexed
    // as it is.
    if (asciiSameText(text, m_id))
        return;
    // The index finds its entry by the current identifier, so the task must leave it before the
    // identifier changes; indexTask may then replace a clashing identifier with a new GUID.
    m_owner->unindexTask(*this);
    TTMBaseItem::SetId(text);
    m_owner->indexTask(*this);
}

TDateTime TTMTask::GetDueDate() const {
    // A non-recurring task's due date lives in its once rule when it has one; a recurring task's
    // is the first occurrence of its active rule.
    if (!IsRecurring()) {
        if (const TTMRecurrenceRuleBase* once = m_rules.FindByKind(rkOnce))
            return once->StartDate;
        return m_storedDueDate;
    }
    // A rule list that lacks the active kind (damaged file) falls back to the stored due date.
    if (const TTMRecurrenceRuleBase* rule = GetActiveRule())
        return rule->GetFirstOccurrence();
    return m_storedDueDate;
}

std::int64_t TTMTask::GetDaysLeft() const {
    // Whole days, rounded down: due 1.5 days after today() gives 1, and half a day before gives
    // -1.
    return static_cast<std::int64_t>(std::floor(clampSerial(GetDueDate()) - today()));
}

TDateTime TTMTask::GetTimeLeft() const {
    // Negative once the due moment has passed.
    return GetDueDate() - now();
}

std::string TTMTask::GetTimeLeftText() const {
    return m_isDueDate ? durationText(GetTimeLeft(), EDurationMode::Default) : std::string();
}

std::string TTMTask::GetReminderText() const {
    // No pending alarm (reminder off, or fired and not re-armed) shows nothing rather than day 0.
    const TDateTime alarm = GetEffectiveAlarm();
    return alarm > 0.0 ? dateTimeToText(alarm) : std::string();
}

std::string TTMTask::GetDateCreatedText() const {
    return dateText(m_dateCreated);
}

std::string TTMTask::GetDateCompletedText() const {
    // Empty until the task is done; likewise the opened date below stays empty while the status is
    // Created.
    return m_done ? dateText(m_dateCompleted) : std::string();
}

std::string TTMTask::GetDateModifiedText() const {
    return dateText(m_dateModified);
}

std::string TTMTask::GetDateOpenedText() const {
    return m_status == tsCreated ? std::string() : dateText(m_dateOpened);
}

std::string TTMTask::GetCompleteText() const {
    return std::to_string(m_complete) + " %";
}

std::string TTMTask::GetDaysLeftText() const {
    return m_isDueDate ? std::to_string(GetDaysLeft()) : std::string();
}

std::string TTMTask::GetDueDateText() const {
    return m_isDueDate ? dateTimeToText(GetDueDate()) : std::string();
}

TDateTime TTMTask::GetRelativeOffset() const {
    // The relative reminder value converted to days, the unit of TDateTime: 36 hours give 1.5 and
    // 2 weeks give 14, while an unknown kind gives no offset.
    const auto value = static_cast<double>(m_remindRelativeValue);
    switch (m_remindRelativeKind) {
    case rrMinutes:
        return value / kMinutesPerDay;
    case rrHours:
        return value / 24.0;
    case rrDays:
        return value;
    case rrWeeks:
        return value * 7.0;
    default:
        return 0.0;
    }
}

TDateTime TTMTask::GetEffectiveAlarm() const {
    // The alarm counts only while the reminder is on and a positive time is set; otherwise the
    // result is 0.0, which GetReminderText shows as nothing.
    return m_isReminder && m_alarmTime > 0.0 ? m_alarmTime : 0.0;
}

std::uint32_t TTMTask::GetStateFlags() const {
    std::uint32_t flags = 0;
    if (!joinLines(m_note).empty())
        flags |= tsfNote;
    if (m_isReminder)
        flags |= tsfReminder;
    // Here the recurrence flag needs a due date as well, while GetStateText names Recurrence for
    // any recurring task.
    if (m_isDueDate && IsRecurring())
        flags |= tsfRecurrence;
    if (!m_hyperlink.empty())
        flags |= tsfLink;
    return flags;
}

std::string TTMTask::GetStateText() const {
    std::string text;
    if (!joinLines(m_note).empty())
        text += "Note;";
    if (m_isReminder)
        text += "Alarm;";
    if (IsRecurring())
        text += "Recurrence;";
    if (!m_hyperlink.empty())
        text += "Link;";
    return text;
}

std::string TTMTask::GetEstimatedTimeText() const {
    return durationText(m_estimatedTime, estimatedTimeDurationMode());
}

std::string TTMTask::GetActualTimeText() const {
    return durationText(m_actualTime, estimatedTimeDurationMode());
}

void TTMTask::SetDone(bool done) {
    if (m_done == done)
        return;
    // Undoing is handled here for every task, but marking done only for a non-recurring one.
    if (!IsRecurring() || !done) {
        // Done is stored first: the status change below calls back into SetDone, which must then
        // find nothing left to do.
        m_done = done;
        if (done) {
            // Done implies 100 %, a completion date of now and no pending alarm, since
            // SetIsReminder(false) clears the alarm time; the status moves to Ok unless it is
            // already Ok or Cancelled.
            SetComplete(100);
            m_dateCompleted = now();
            SetIsReminder(false);
            if (m_status != tsCancelled && m_status != tsOk)
                SetStatus(tsOk);
        } else {
            // A full 100 % drops to 0; if the status then returns from Ok or Cancelled to Open,
            // SetStatus raises that 0 to 1, so an undone completed task ends Open at 1 %.
            if (m_complete == 100)
                SetComplete(0);
            if (m_status == tsCancelled || m_status == tsOk)
                SetStatus(tsOpen);
        }
        touch();
        return;
    }
    // A recurring task is never marked done: its current occurrence is completed instead.
    if (m_manager && !m_fillingFromEditor)
        m_manager->CompleteOccurrence(*this);
}

void TTMTask::SetStatus(std::uint8_t status) {
    if (m_status == status)
        return;
    // The opened date is set when leaving Created for Open or Ok; going from Created straight to
    // Cancelled leaves it as it was.
    if ((status == tsOpen || status == tsOk) && m_status == tsCreated)
        m_dateOpened = now();
    m_status = status;
    // Cancelled and Ok mean done and every other status means not done; SetDone returns at once
    // when done already matches, so the two setters do not recurse endlessly.
    SetDone(status == tsCancelled || status == tsOk);
    // Read the status again: completing a recurring occurrence resets it to "Created".
    switch (m_status) {
    // Created means 0 % and Cancelled or Ok 100 %, while Open clamps into 1..99, so 0 becomes 1
    // and 100 becomes 99; any other status keeps its percentage.
    case tsCreated:
        m_complete = 0;
        break;
    case tsCancelled:
    case tsOk:
        m_complete = 100;
        break;
    case tsOpen:
        if (m_complete > 99)
            m_complete = 99;
        else if (m_complete < 1)
            m_complete = 1;
        break;
    default:
        break;
    }
    touch();
}

void TTMTask::SetCategory(ITMCategory* category) {
    assign(m_category, category);
}

void TTMTask::SetComplete(std::int32_t complete) {
    assign(m_complete, complete);
}

void TTMTask::SetDueDate(TDateTime date) {
    // While the task recurs, only the stored due date changes, as GetDueDate's fallback; otherwise
    // the once rule's start date is kept equal to it.
    TTMRecurrenceRuleBase* once = IsRecurring() ? nullptr : m_rules.FindByKind(rkOnce);
    // Returns only when both copies already hold the date, so a once rule that differs is brought
    // back in line.
    if (date == m_storedDueDate && (once == nullptr || once->StartDate == date))
        return;
    m_storedDueDate = date;
    if (once)
        once->StartDate = date;
    touch();
}

void TTMTask::SetEstimatedTime(TDateTime span) {
    assign(m_estimatedTime, span);
}

void TTMTask::SetActualTime(TDateTime span) {
    assign(m_actualTime, span);
}

void TTMTask::SetIsDueDate(bool isDueDate) {
    assign(m_isDueDate, isDueDate);
}

void TTMTask::SetIsReminder(bool isReminder) {
    // Switching off clears the alarm time even when the reminder was already off, so no old alarm
    // is still pending when it is switched on later.
    if (!isReminder)
        m_alarmTime = 0.0;
    assign(m_isReminder, isReminder);
}

void TTMTask::SetPriority(std::uint8_t priority) {
    assign(m_priority, priority);
}

void TTMTask::SetReminderDate(TDateTime date) {
    assign(m_reminderDate, date);
}

void TTMTask::SetReminderEMail(const std::string& addresses) {
    assign(m_reminderEMail, addresses);
}

void TTMTask::SetReminderFile(const std::string& path) {
    assign(m_reminderFile, path);
}

void TTMTask::SetReminderMsgBox(bool show) {
    assign(m_reminderMsgBox, show);
}

void TTMTask::SetReminderTime(TDateTime time) {
    assign(m_reminderTime, time);
}

namespace {

// Whether two notes read the same. Every line ends in a line break, so only the empty note joins
// to nothing: an empty side needs no joining.
bool sameNote(const TTextLines& a, const TTextLines& b) {
    if (a.empty() || b.empty())
        return a.empty() == b.empty();
    return joinLines(a) == joinLines(b);
}

} // namespace

void TTMTask::SetNote(const TTextLines& lines) {
    // Lines that read the same as the current note leave the modified date alone.
    if (sameNote(lines, m_note))
        return;
    m_note = lines;
    touch();
}

void TTMTask::SetNote(TTextLines&& lines) {
    if (sameNote(lines, m_note))
        return;
    m_note = std::move(lines);
    touch();
}

void TTMTask::SetHyperlink(const std::string& link) {
    assign(m_hyperlink, link);
}

void TTMTask::SetActiveRuleKind(std::uint8_t kind) {
    if (m_activeRuleKind == kind)
        return;
    m_activeRuleKind = kind;
    // Any kind other than rkOnce clears done, which through SetDone also reverts Ok or Cancelled
    // to Open.
    if (kind != rkOnce)
        SetDone(false);
}

void TTMTask::SetLastRecurrenceKind(std::uint8_t kind) {
    assign(m_lastRecurrenceKind, kind);
}

void TTMTask::SetReminderKind(std::uint8_t kind) {
    assign(m_reminderKind, kind);
}

void TTMTask::SetAlarmTime(TDateTime alarm) {
    assign(m_alarmTime, alarm);
}

void TTMTask::SetRemindRelativeKind(std::uint8_t kind) {
    assign(m_remindRelativeKind, kind);
}

void TTMTask::SetRemindRelativeValue(std::int32_t value) {
    assign(m_remindRelativeValue, value);
}

void TTMTask::PriorityUp() {
    // Values beyond the enumeration stay where they are rather than wrapping round to "Lowest".
    if (m_priority != tpUrgent && m_priority != 0xFF)
        SetPriority(static_cast<std::uint8_t>(m_priority + 1));
}

void TTMTask::PriorityDown() {
    // At tpLowest the priority stays put.
    if (m_priority != tpLowest)
        SetPriority(static_cast<std::uint8_t>(m_priority - 1));
}

bool TTMTask::CheckAlarm(TDateTime current) {
    return checkAlarm(*this, current);
}

void TTMTask::RecalcAlarm() {
    recalcAlarm(*this);
}

void TTMTask::CopyFrom(const TTMTask& source) {
    if (&source == this)
        return;
    // Only the name goes through its setter; every other field is copied directly, so no touch,
    // status or done logic runs and even the modified date is the source's. Identifier, owner,
    // slot and manager stay this task's own.
    SetName(source.GetName());
    m_note = source.m_note;
    m_richNote = source.m_richNote;
    m_priority = source.m_priority;
    m_status = source.m_status;
    m_done = source.m_done;
    m_complete = source.m_complete;
    m_category = source.m_category;
    m_isDueDate = source.m_isDueDate;
    m_storedDueDate = source.m_storedDueDate;
    m_rules.Assign(source.m_rules);
    m_activeRuleKind = source.m_activeRuleKind;
    m_lastRecurrenceKind = source.m_lastRecurrenceKind;
    m_isReminder = source.m_isReminder;
    m_reminderKind = source.m_reminderKind;
    m_reminderDate = source.m_reminderDate;
    m_reminderTime = source.m_reminderTime;
    m_remindRelativeValue = source.m_remindRelativeValue;
    m_remindRelativeKind = source.m_remindRelativeKind;
    m_reminderFile = source.m_reminderFile;
    m_reminderEMail = source.m_reminderEMail;
    m_reminderMsgBox = source.m_reminderMsgBox;
    m_alarmTime = source.m_alarmTime;
    m_alarmBaseDate = source.m_alarmBaseDate;
    m_hyperlink = source.m_hyperlink;
    m_estimatedTime = source.m_estimatedTime;
    m_actualTime = source.m_actualTime;
    m_dateCreated = source.m_dateCreated;
    m_dateOpened = source.m_dateOpened;
    m_dateCompleted = source.m_dateCompleted;
    m_dateModified = source.m_dateModified;
    m_resourceNames = source.m_resourceNames;
    m_resourceDepartments = source.m_resourceDepartments;
    m_resourcesDirty = source.m_resourcesDirty;

    // Either task's manager will do for reaching the assignment manager, and without one the copy
    // gets no resources; each resource assigned to the source is then assigned to this task too.
    ITMTaskManager* manager = m_manager ? m_manager : source.m_manager;
    ITMAssignmentManager* assignments = manager ? manager->GetFacade().GetAssignmentManager() : nullptr;
    if (!assignments)
        return;
    TResourceRefList resources;
    assignments->ResourcesOfTask(source, resources);
    for (ITMResource* resource : resources)
        assignments->Assign(*this, *resource);
}

// ---------------------------------------------------------------------------------------------
// TTMTaskList

TTMTaskList::~TTMTaskList() {
    Clear();
}

TTMTask& TTMTaskList::NewTask() {
    return NewTask(std::string_view());
}

TTMTask& TTMTaskList::NewTask(std::string_view id) {
    auto task = std::unique_ptr<TTMTask>(new TTMTask(*this));
    TTMTask& result = *task;
    // The base SetId bypasses TTMTask::SetId, which would try to unindex a task not yet in the
    // index; indexTask below settles any clash, so the resulting identifier may differ from id.
    if (!id.empty())
        result.TTMBaseItem::SetId(id);
    // The new task takes the next slot and one more occupied slot in the position index, so slots
    // and positions stay in step.
    result.m_slot = m_slots.size();
    m_slots.push_back(std::move(task));
    m_positions.AppendOccupied();
    indexTask(result);
    return result;
}

void TTMTaskList::Reserve(std::size_t count) {
    m_slots.reserve(count);
    m_index.Reserve(count);
}

std::size_t TTMTaskList::slotAt(int index) const {
    const auto position = static_cast<std::size_t>(index);
    // Without empty slots a position is its own slot, and the Fenwick lookup is skipped.
    return hasEmptySlots() ? m_positions.SlotAt(position) : position;
}

TTMTask& TTMTaskList::GetTask(int index) const {
    if (index < 0 || index >= GetCount())
        throw EListIndexError(index);
    return *m_slots[slotAt(index)];
}

TTMTask* TTMTaskList::FindTask(std::string_view id) const {
    return m_index.Find(id);
}

std::unique_ptr<TTMTask> TTMTaskList::Extract(int index) {
    if (index < 0 || index >= GetCount())
        throw EListIndexError(index);
    const std::size_t slot = slotAt(index);
    // The slot is left null and vacated in the position index, so no other task moves or is
    // renumbered.
    std::unique_ptr<TTMTask> task = std::move(m_slots[slot]);
    m_positions.Vacate(slot);
    unindexTask(*task);
    // An emptied list drops its slots; otherwise, once empty slots outnumber tasks (10 slots and 4
    // tasks: 6 > 4), compact closes the gaps, keeping the slot vector at most twice the task
    // count.
    if (m_positions.OccupiedCount() == 0) {
        m_slots.clear();
        m_positions.Reset(0);
    } else if (m_slots.size() - m_positions.OccupiedCount() > m_positions.OccupiedCount()) {
        compact();
    }
    return task;
}

void TTMTaskList::Move(int from, int to) {
    if (from < 0 || to < 0 || from >= GetCount() || to >= GetCount() || from == to)
        return;
    // Compacting first makes positions equal to slots, so the move becomes a rotation of the slots
    // between the two.
    compact();
    const auto low = static_cast<std::size_t>(std::min(from, to));
    const auto high = static_cast<std::size_t>(std::max(from, to));
    const auto first = m_slots.begin() + static_cast<std::ptrdiff_t>(low);
    const auto last = m_slots.begin() + static_cast<std::ptrdiff_t>(high) + 1;
    // Moving down rotates the last item into first place and moving up the first into last: on
    // [A,B,C,D], 3 to 1 gives [A,D,B,C] and 1 to 3 gives [A,C,D,B]; only slots low..high need
    // renumbering.
    if (from > to)
        std::rotate(first, last - 1, last);
    else
        std::rotate(first, first + 1, last);
    for (std::size_t slot = low; slot <= high; ++slot)
        m_slots[slot]->m_slot = slot;
}

void TTMTaskList::Clear() {
    // The index is emptied first, so it never holds pointers to freed tasks.
    m_index.Clear();
    for (auto& task : m_slots)
        task.reset();
    m_slots.clear();
    m_positions.Reset(0);
}

int TTMTaskList::PositionOf(const ITMTask& task) const {
    const auto* own = dynamic_cast<const TTMTask*>(&task);
    // The result is -1 for another kind of task, for a task of another list, or for one that
    // Extract took out, since its slot no longer holds it.
    if (!own || own->m_owner != this || own->m_slot >= m_slots.size() || m_slots[own->m_slot].get() != own)
        return -1;
    return static_cast<int>(hasEmptySlots() ? m_positions.PositionOf(own->m_slot) : own->m_slot);
}

void TTMTaskList::compact() {
    if (!hasEmptySlots())
        return;
    std::erase(m_slots, nullptr);
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot)
        m_slots[slot]->m_slot = slot;
    m_positions.Reset(m_slots.size());
}

void TTMTaskList::indexTask(TTMTask& task) {
    // The identifier is replaced directly rather than through SetId, which would try to unindex a
    // task that is not indexed; new GUIDs are tried until one is free.
    while (m_index.TryInsert(&task) != &task) {
        // Another task of the list carries this identifier already.
        task.m_id = TGuid::Generate().ToString();
    }
}

void TTMTaskList::unindexTask(const TTMTask& task) {
    // Erase finds the entry by the current identifier, so this must run before the identifier
    // changes.
    m_index.Erase(&task);
}

// ---------------------------------------------------------------------------------------------
// TTMTaskIdIndex

std::size_t TTMTaskIdIndex::probe(std::string_view key, std::size_t hash) const {
    // The table size is a power of two, so masking wraps indices, and the table is at most half
    // full, so an empty slot ends every probe.
    const std::size_t mask = m_table.size() - 1;
    std::size_t i = hash & mask;
    while (m_table[i].task) {
        const Slot& slot = m_table[i];
        // The stored hash is compared first to skip most string comparisons; the result is the
        // key's slot, or the empty slot where the key would go.
        if (slot.hash == hash && slot.task->GetId() == key)
            return i;
        i = (i + 1) & mask;
    }
    return i;
}

TTMTask* TTMTaskIdIndex::TryInsert(TTMTask* task) {
    // Grows before the table would pass half full: 16 slots hold 8 entries, and the 9th insert ((8
    // + 1) * 2 = 18 > 16) doubles the table to 32. An empty table starts at 16.
    if ((m_count + 1) * 2 > m_table.size())
        rehash(std::max<std::size_t>(16, m_table.size() * 2));
    const std::string_view key = task->GetId();
    const std::size_t hash = hashOf(key);
    Slot& slot = m_table[probe(key, hash)];
    // An entry with the same identifier wins, and the caller gets it back instead of its own task.
    if (slot.task)
        return slot.task;
    slot = Slot{hash, task};
    ++m_count;
    return task;
}

TTMTask* TTMTaskIdIndex::Find(std::string_view key) const {
    // The check also covers a table that was never allocated, where there is no slot to probe.
    if (m_count == 0)
        return nullptr;
    return m_table[probe(key, hashOf(key))].task;
}

void TTMTaskIdIndex::Erase(const TTMTask* task) {
    if (m_count == 0)
        return;
    const std::size_t mask = m_table.size() - 1;
    const std::string_view key = task->GetId();
    std::size_t hole = probe(key, hashOf(key));
    // Nothing happens when the identifier is missing or is held by another task.
    if (m_table[hole].task != task)
        return;
    // Linear probing without tombstones: the entries after the hole that may not be found past
    // it move back into it, until the run of occupied slots ends.
    for (std::size_t next = (hole + 1) & mask; m_table[next].task; next = (next + 1) & mask) {
        const std::size_t home = m_table[next].hash & mask;
        // The entry stays when its home lies cyclically in (hole, next].
        const bool stays = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        // With 16 slots, hole 14 and next 1 after wrapping, an entry whose home is 14 does not
        // stay, since 14 lies outside (14, 1]: it moves into slot 14, and slot 1 becomes the hole.
        if (!stays) {
            m_table[hole] = m_table[next];
            hole = next;
        }
    }
    m_table[hole] = Slot{};
    --m_count;
}

void TTMTaskIdIndex::Clear() {
    if (m_count == 0)
        return;
    // Keeps the capacity, so refilling needs no rehash.
    std::fill(m_table.begin(), m_table.end(), Slot{});
    m_count = 0;
}

void TTMTaskIdIndex::Reserve(std::size_t count) {
    // The smallest power of two, at least 16, that keeps count entries at most half full: 100
    // gives 256. The table never shrinks here.
    std::size_t capacity = 16;
    while (capacity < count * 2)
        capacity *= 2;
    if (capacity > m_table.size())
        rehash(capacity);
}

void TTMTaskIdIndex::rehash(std::size_t capacity) {
    // Entries are reinserted by their stored hashes without comparing keys, since they are already
    // distinct; capacity must be a power of two for the mask to work.
    std::vector<Slot> old(capacity);
    old.swap(m_table);
    const std::size_t mask = capacity - 1;
    for (const Slot& slot : old) {
        if (!slot.task)
            continue;
        std::size_t i = slot.hash & mask;
        while (m_table[i].task)
            i = (i + 1) & mask;
        m_table[i] = slot;
    }
}

} // namespace qel
