/*
 * Turns tasks into comma-separated records and writes them to a byte stream, a memory string or a
 * file. TaskRecord gathers the 21 field texts in the order of kCSVColumnNames. It and HeaderRecord
 * quote each field with csvQuote and end the record with a carriage return. Export writes the
 * header and then each record through writeAll, which writes nothing more after the first short
 * write and leaves a shared flag false. tasksToCSVText runs Export into a memory stream,
 * writeTasksCSVFile hands that text to writeFileAtomically, and exportTasksToCSVFile wraps this
 * for a task list, turning any exception into false.
 */
#include "exchange/CSVExport.h"

#include "base/Text.h"
#include "exchange/CSVEngine.h"
#include "model/TMCategory.h"
#include "storage/AtomicFile.h"
#include "storage/ByteStream.h"

namespace qel {

// Must stay in the same order as the values array in TaskRecord; the import matches columns by
// these names, not by their position.
const char* const kCSVColumnNames[kCSVColumnCount] = {
    "id",
    "name",
    "priority",
    "due_date",
    "estimated_time",
    "actual_time",
    "done",
    "category",
    "reminder_datetime",
    "reminder_file",
    "complete",
    "daysLeft",
    "status",
    "reminder_msgbox",
    "link_file",
    "note",
    "note_rtf",
    "date_created",
    "date_opened",
    "date_modified",
    "date_completed",
};

namespace {

// The import reads only the exact text "True" as true, so any other spelling written here would
// read back as false.
std::string boolText(bool value) {
    return value ? "True" : "False";
}

// A reminder at a fixed date and time is the only kind the file can hold.
bool hasFixedReminder(const ITMTask& task) {
    return task.GetIsReminder() && task.GetReminderKind() == rmOnce;
}

// Once one write falls short, every later call writes nothing, so the stream gets no bytes after a
// gap and the caller sees a single false.
void writeAll(IByteStream& stream, const std::string& text, bool& ok) {
    if (ok && stream.Write(text.data(), text.size()) != text.size())
        ok = false;
}

} // namespace

TCSVExport::TCSVExport(ITMTaskManager* manager, IByteStream* stream) : m_manager(manager), m_stream(stream) {}

std::string TCSVExport::HeaderRecord() {
    std::string record;
    for (int i = 0; i < kCSVColumnCount; ++i) {
        if (i > 0)
            record.push_back(',');
        record += csvQuote(kCSVColumnNames[i]);
    }
    record.push_back('\r');
    return record;
}

std::string TCSVExport::TaskRecord(const ITMTask& task) {
    const bool reminder = hasFixedReminder(task);
    const ITMCategory* category = task.GetCategory();
    // The reminder date and time are kept apart and summed into one instant. A task without a
    // fixed reminder leaves both reminder columns empty, and daysLeft is empty when there is no
    // due date.
    const std::string values[kCSVColumnCount] = {
        task.GetId(),
        task.GetName(),
        task.GetPriorityText(),
        task.GetIsDueDate() ? csvDateTimeText(task.GetDueDate()) : std::string(),
        csvNumberText(task.GetEstimatedTime()),
        csvNumberText(task.GetActualTime()),
        boolText(task.GetDone()),
        category ? category->GetName() : std::string(),
        reminder ? csvDateTimeText(task.GetReminderDate() + task.GetReminderTime()) : std::string(),
        reminder ? task.GetReminderFile() : std::string(),
        std::to_string(task.GetComplete()),
        task.GetIsDueDate() ? std::to_string(task.GetDaysLeft()) : std::string(),
        task.GetStatusText(),
        boolText(task.GetReminderMsgBox()),
        task.GetHyperlink(),
        joinLines(task.GetNote()),
        joinLines(task.GetRichNote()),
        csvDateTimeText(task.GetDateCreated()),
        csvDateTimeText(task.GetDateOpened()),
        csvDateTimeText(task.GetDateModified()),
        csvDateTimeText(task.GetDateCompleted()),
    };
    std::string record;
    for (int i = 0; i < kCSVColumnCount; ++i) {
        if (i > 0)
            record.push_back(',');
        record += csvQuote(values[i]);
    }
    record.push_back('\r');
    return record;
}

bool TCSVExport::Export(const TTaskRefList* tasks) {
    if (!m_manager || !m_stream)
        return false;
    bool ok = true;
    writeAll(*m_stream, HeaderRecord(), ok);
    // Null entries of a given list are skipped; with no list every task of the manager is written,
    // taken by index.
    if (tasks) {
        for (const ITMTask* task : *tasks)
            if (task)
                writeAll(*m_stream, TaskRecord(*task), ok);
    } else {
        for (int i = 0; i < m_manager->GetCount(); ++i)
            writeAll(*m_stream, TaskRecord(m_manager->GetTask(i)), ok);
    }
    return ok;
}

std::string tasksToCSVText(ITMTaskManager& manager, const TTaskRefList* tasks) {
    TMemoryStream stream;
    TCSVExport(&manager, &stream).Export(tasks);
    const auto& bytes = stream.data();
    return std::string(bytes.begin(), bytes.end());
}

void writeTasksCSVFile(ITMTaskManager& manager, const std::string& path, const TTaskRefList* tasks) {
    writeFileAtomically(path, tasksToCSVText(manager, tasks));
}

bool exportTasksToCSVFile(const TTaskRefList& tasks, const std::string& fileName) {
    // The manager comes from the first task, so a null first entry gives false even when later
    // entries are tasks.
    if (tasks.empty() || fileName.empty() || !tasks.front())
        return false;
    ITMTaskManager* manager = tasks.front()->GetManager();
    if (!manager)
        return false;
    try {
        writeTasksCSVFile(*manager, fileName, &tasks);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace qel
