// The task section of the database file and of the clipboard block: how tasks are written and how
// a stored task record is applied to a new task through its setters.

#include "base/DebugTrace.h"
#include "base/Errors.h"
#include "base/Guid.h"
#include "base/Text.h"
#include "model/TMCategory.h"
#include "model/TaskManager.h"
#include "storage/ArchiveCounts.h"
#include "storage/TMArch.h"

namespace qel {

namespace {

// The smallest task record (version 7: six empty strings, four flags, the numbers and dates).
constexpr std::uint64_t kMinTaskRecordSize = 94;
constexpr int kImportAssertionLine = 1406;

void traceTask(const char* format, std::int64_t number) {
    if (debugTrace().IsEnabled())
        debugTrace().Write(formatText(format, {number}));
}

} // namespace

std::int32_t TTMTaskManager::readTaskCount(TTMArch& arch) const {
    return readRecordCount(arch, kMinTaskRecordSize, "tasks");
}

TTMTask& TTMTaskManager::readTaskRecord(TTMArch& arch, ITMCategory* pasteCategory) {
    const std::int32_t version = arch.GetVersion();
    const std::string id = arch.ReadString();
    // The task takes its stored identifier as it is made (a fresh one when pasting).
    TTMTask& task = m_tasks.NewTask(pasteCategory ? std::string_view() : std::string_view(id));
    task.SetManager(this);
    task.SetName(arch.ReadString());
    task.SetNote(arch.ReadLines());
    task.SetPriority(arch.ReadByte());
    task.SetIsDueDate(arch.ReadBool());
    task.SetDueDate(arch.ReadDouble());
    task.SetDone(arch.ReadBool());
    // Read as the category's own identifier was, so that one stored as text that is no GUID still
    // finds its category.
    const std::string categoryId = identifierFromText(arch.ReadString());
    if (pasteCategory) {
        task.SetCategory(pasteCategory);
    } else {
        ITMCategoryManager* categories = GetFacade().GetCategoryManager();
        task.SetCategory(categoryId.empty() || !categories ? nullptr : categories->FindCategory(categoryId));
    }
    task.SetIsReminder(arch.ReadBool());
    task.SetReminderDate(arch.ReadDouble());
    task.SetReminderTime(arch.ReadDouble());
    task.SetReminderFile(arch.ReadString());
    task.SetReminderEMail(arch.ReadString());
    task.SetReminderMsgBox(arch.ReadBool());
    task.SetComplete(arch.ReadInt32());
    task.SetStatus(arch.ReadByte());
    // The time stamps are set last: the setters above stamp the modification time.
    const TDateTime created = arch.ReadDouble();
    const TDateTime opened = arch.ReadDouble();
    const TDateTime completed = arch.ReadDouble();
    const TDateTime modified = arch.ReadDouble();
    task.SetHyperlink(arch.ReadString());
    if (version >= 12) {
        task.GetRules().LoadFromArch(arch);
        task.SetActiveRuleKind(static_cast<std::uint8_t>(arch.ReadInt32()));
        task.SetLastRecurrenceKind(static_cast<std::uint8_t>(arch.ReadInt32()));
    }
    if (version >= 13) {
        task.SetReminderKind(static_cast<std::uint8_t>(arch.ReadInt32()));
        task.SetRemindRelativeValue(arch.ReadInt32());
        task.SetRemindRelativeKind(static_cast<std::uint8_t>(arch.ReadInt32()));
        task.SetAlarmBaseDate(arch.ReadDouble());
        task.SetAlarmTime(arch.ReadDouble());
    }
    if (version >= 14)
        task.SetStoredDueDate(arch.ReadDouble());
    if (version >= 17)
        task.SetRichNote(arch.ReadLines());
    if (version >= 18) {
        task.SetEstimatedTime(arch.ReadDouble());
        task.SetActualTime(arch.ReadDouble());
    }
    // Files from before rich notes existed get a rich note equal to the plain one.
    if (task.GetRichNote().empty() && !task.GetNote().empty())
        task.SetRichNote(task.GetNote());
    task.SetDateCreated(created);
    task.SetDateOpened(opened);
    task.SetDateCompleted(completed);
    task.SetDateModified(modified);
    return task;
}

void TTMTaskManager::writeTaskRecord(TTMArch& arch, const ITMTask& task) const {
    const auto& stored = static_cast<const TTMTask&>(task);
    arch.WriteString(task.GetId());
    arch.WriteString(task.GetName());
    arch.WriteLines(task.GetNote());
    arch.WriteByte(task.GetPriority());
    arch.WriteBool(task.GetIsDueDate());
    arch.WriteDouble(task.GetDueDate());
    arch.WriteBool(task.GetDone());
    arch.WriteString(task.GetCategory() ? task.GetCategory()->GetId() : std::string());
    arch.WriteBool(task.GetIsReminder());
    arch.WriteDouble(task.GetReminderDate());
    arch.WriteDouble(task.GetReminderTime());
    arch.WriteString(task.GetReminderFile());
    arch.WriteString(task.GetReminderEMail());
    arch.WriteBool(task.GetReminderMsgBox());
    arch.WriteInt32(task.GetComplete());
    arch.WriteByte(task.GetStatus());
    arch.WriteDouble(task.GetDateCreated());
    arch.WriteDouble(task.GetDateOpened());
    arch.WriteDouble(task.GetDateCompleted());
    arch.WriteDouble(task.GetDateModified());
    arch.WriteString(task.GetHyperlink());
    task.GetRules().SaveToArch(arch);
    arch.WriteInt32(task.GetActiveRuleKind());
    arch.WriteInt32(task.GetLastRecurrenceKind());
    arch.WriteInt32(task.GetReminderKind());
    arch.WriteInt32(task.GetRemindRelativeValue());
    arch.WriteInt32(task.GetRemindRelativeKind());
    arch.WriteDouble(stored.GetAlarmBaseDate());
    arch.WriteDouble(task.GetAlarmTime());
    arch.WriteDouble(stored.GetStoredDueDate());
    arch.WriteLines(task.GetRichNote());
    arch.WriteDouble(task.GetEstimatedTime());
    arch.WriteDouble(task.GetActualTime());
}

void TTMTaskManager::WriteTo(TTMArch& arch) const {
    arch.WriteInt32(GetCount());
    std::int64_t position = 0;
    m_tasks.ForEach([&](const TTMTask& task) {
        traceTask("Writing Task #%u", position++);
        writeTaskRecord(arch, task);
    });
}

void TTMTaskManager::WriteTasks(TTMArch& arch, const TTaskRefList& tasks) const {
    arch.WriteInt32(static_cast<std::int32_t>(tasks.size()));
    std::int64_t position = 0;
    for (const ITMTask* task : tasks) {
        traceTask("Writing Task #%u", position++);
        writeTaskRecord(arch, *task);
    }
}

void TTMTaskManager::ReadFrom(TTMArch& arch) {
    Clear();
    const std::int32_t count = readTaskCount(arch);
    m_tasks.Reserve(static_cast<std::size_t>(count));
    for (std::int32_t remaining = count; remaining > 0; --remaining) {
        traceTask("Reading Task #%u", remaining);
        readTaskRecord(arch, nullptr);
    }
}

void TTMTaskManager::ImportFrom(TTMArch& arch, std::string_view categoryId, TTaskRefList& tasks) {
    ITMCategoryManager* categories = GetFacade().GetCategoryManager();
    ITMCategory* category = categories ? categories->FindCategory(categoryId) : nullptr;
    if (!category)
        assertionFailure("TaskManager", kImportAssertionLine);
    tasks.clear();
    // Tasks are appended: after a damaged record, everything past this count goes again.
    const int countBefore = GetCount();
    try {
        const std::int32_t count = readTaskCount(arch);
        for (std::int32_t remaining = count; remaining > 0; --remaining) {
            traceTask("Reading Task #%u", remaining);
            tasks.push_back(&readTaskRecord(arch, category));
        }
    } catch (...) {
        // The tasks of a damaged block were never announced: they go again without a word.
        while (GetCount() > countBefore)
            m_tasks.Extract(GetCount() - 1).reset();
        tasks.clear();
        throw;
    }
}

} // namespace qel
