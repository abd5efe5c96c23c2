#include "exchange/CSVImport.h"

#include "base/Clock.h"
#include "base/Guid.h"
#include "base/Text.h"
#include "model/TMCategory.h"
#include "model/TMUpdateBracket.h"
#include "model/Task.h"
#include "storage/ByteStream.h"

#include <algorithm>
#include <optional>

namespace qel {

namespace {

struct TColumnName {
    std::string_view name;
    ECSVColumn code;
};

constexpr TColumnName kColumnNames[] = {
    {"id", ccId},
    {"name", ccName},
    {"priority", ccPriority},
    {"due_date", ccDueDate},
    {"done", ccDone},
    {"category", ccCategory},
    {"reminder_datetime", ccReminderDateTime},
    {"reminder_file", ccReminderFile},
    {"complete", ccComplete},
    {"daysLeft", ccDaysLeft},
    {"status", ccStatus},
    {"reminder_msgbox", ccReminderMsgBox},
    {"date_created", ccDateCreated},
    {"date_opened", ccDateOpened},
    {"date_modified", ccDateModified},
    {"date_completed", ccDateCompleted},
    {"link_file", ccLinkFile},
    {"note", ccNote},
    {"estimated_time", ccEstimatedTime},
    {"actual_time", ccActualTime},
    {"note_rtf", ccNoteRtf},
};

// The whole stream, refusing more than the import reads.
std::string readAll(IByteStream& stream) {
    const auto tooLarge = [] {
        return ECSVError(formatText("The file is larger than %d MB.",
                                    {static_cast<std::int64_t>(kMaxCSVImportBytes / (1024 * 1024))}));
    };
    if (stream.Remaining() > kMaxCSVImportBytes)
        throw tooLarge();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(stream.Remaining()));
    char block[64 * 1024];
    for (;;) {
        const std::size_t count = stream.Read(block, sizeof block);
        if (count == 0)
            break;
        if (bytes.size() + count > kMaxCSVImportBytes)
            throw tooLarge();
        bytes.append(block, count);
    }
    return bytes;
}

// The enumeration value whose name equals the text exactly.
std::optional<std::uint8_t> valueNamed(std::string_view text, std::string (*name)(std::uint8_t)) {
    for (std::uint8_t value = 0; value <= 5; ++value)
        if (name(value) == text)
            return value;
    return std::nullopt;
}

TDateTime dateOrNow(const std::string& text) {
    const auto value = parseCSVDateTime(text);
    return value ? *value : now();
}

// The canonical text form of an identifier given in either letter case; nothing for other text.
std::optional<std::string> canonicalId(const std::string& text) {
    const auto guid = TGuid::Parse(trim(text));
    if (!guid)
        return std::nullopt;
    return guid->ToString();
}

// What the alarm is computed from.
struct TReminderState {
    bool isReminder;
    std::uint8_t kind;
    TDateTime date;
    TDateTime time;
    bool isDueDate;
    TDateTime dueDate;

    explicit TReminderState(const ITMTask& task)
        : isReminder(task.GetIsReminder()), kind(task.GetReminderKind()), date(task.GetReminderDate()),
          time(task.GetReminderTime()), isDueDate(task.GetIsDueDate()), dueDate(task.GetDueDate()) {}
    // Instants compared to the minute: a value read back from its text is the same instant.
    bool sameAs(const TReminderState& other) const {
        return isReminder == other.isReminder && kind == other.kind &&
               CompareMinutes(date + time, other.date + other.time) == 0 && isDueDate == other.isDueDate &&
               CompareMinutes(dueDate, other.dueDate) == 0;
    }
};

} // namespace

ECSVColumn csvColumnCode(std::string_view name) {
    for (const TColumnName& column : kColumnNames)
        if (column.name == name)
            return column.code;
    return ccUnknown;
}

TCSVImport::TCSVImport(ITMKernel& owner, IByteStream& stream, ITMTaskManager& manager)
    : m_owner(owner), m_stream(stream), m_manager(manager) {}

bool TCSVImport::Import() {
    m_errorText.clear();
    m_created = 0;
    m_updated = 0;
    TTMUpdateBracket bracket(m_owner);
    try {
        std::string text = decodeFileText(readAll(m_stream));
        // No task text holds a NUL byte; a file with some (a UTF-16 file, a damaged one) is read
        // without them.
        text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
        TMemoryStream memory(text.data(), text.size());
        // The whole file is checked before the first change, so that a file that cannot be imported
        // leaves the model as it was.
        pass(memory, false);
        memory.Seek(0);
        pass(memory, true);
        return true;
    } catch (const std::exception& e) {
        m_errorText = e.what();
        return false;
    }
}

void TCSVImport::pass(IByteStream& text, bool applying) {
    m_applying = applying;
    m_headerRead = false;
    m_inRecord = false;
    m_columns.clear();
    m_fieldIndex = 0;
    m_recordNumber = 0;
    m_fields.clear();
    TCSVParser parser(&text, this);
    parser.Run();
    finishRecord();
}

void TCSVImport::RecordStarted() {
    if (!m_headerRead) {
        // The first record is the header.
        m_columns.clear();
        m_headerRead = true;
        return;
    }
    finishRecord();
    m_inRecord = true;
    m_fieldIndex = 0;
    ++m_recordNumber;
    m_fields.clear();
}

void TCSVImport::FieldRead(const std::string& text) {
    if (!m_inRecord) {
        m_columns.push_back(csvColumnCode(text));
        return;
    }
    if (m_fieldIndex >= m_columns.size())
        throw ECSVError(formatText("Task record %d has more fields than the header (%d).",
                                   {m_recordNumber, static_cast<std::int64_t>(m_columns.size())}));
    const ECSVColumn code = m_columns[m_fieldIndex++];
    if (m_applying && code != ccUnknown && code != ccDaysLeft)
        m_fields.push_back({code, text});
}

void TCSVImport::finishRecord() {
    if (m_inRecord && m_applying)
        applyRecord();
    m_inRecord = false;
    m_fields.clear();
}

void TCSVImport::applyRecord() {
    // A record naming an existing task fills that task from the field after its identifier on; the
    // fields before it would have gone to a new task that is dropped.
    ITMTask* existing = nullptr;
    std::size_t first = 0;
    for (std::size_t i = 0; i < m_fields.size() && !existing; ++i) {
        if (m_fields[i].code != ccId)
            continue;
        if (const auto id = canonicalId(m_fields[i].value)) {
            existing = m_manager.FindTask(*id);
            first = i + 1;
        }
    }
    ITMTask& task = existing ? *existing : m_manager.NewTask();
    if (!existing)
        first = 0;
    const TReminderState before(task);
    for (std::size_t i = first; i < m_fields.size(); ++i) {
        const TField& field = m_fields[i];
        if (field.code == ccId) {
            // An existing task keeps its identifier; a new one takes the given one (a fresh one for
            // text that is no identifier).
            if (!existing)
                task.SetId(canonicalId(field.value).value_or(std::string()));
            continue;
        }
        applyValue(task, field.code, field.value);
    }
    // The alarm follows the reminder read, as when the task is edited by hand. That is no change of
    // the task's own: the modification date stays as read.
    if (!existing || !TReminderState(task).sameAs(before)) {
        const TDateTime modified = task.GetDateModified();
        task.RecalcAlarm();
        task.SetDateModified(modified);
    }
    if (existing) {
        ++m_updated;
        m_manager.NotifyTaskChanged(task);
    } else {
        ++m_created;
        m_manager.NotifyTaskAdded(task);
    }
}

void TCSVImport::applyValue(ITMTask& task, ECSVColumn code, const std::string& value) {
    switch (code) {
    case ccName:
        task.SetName(value);
        break;
    case ccPriority:
        task.SetPriority(valueNamed(value, priorityName).value_or(tpNormal));
        break;
    case ccDueDate:
        if (value.empty()) {
            task.SetIsDueDate(false);
            task.SetDueDate(now());
        } else {
            task.SetIsDueDate(true);
            task.SetDueDate(dateOrNow(value));
        }
        break;
    case ccEstimatedTime:
        task.SetEstimatedTime(parseCSVNumber(value).value_or(0.0));
        break;
    case ccActualTime:
        task.SetActualTime(parseCSVNumber(value).value_or(0.0));
        break;
    case ccDone:
        task.SetDone(value == "True");
        break;
    case ccCategory: {
        // An existing task stays in its category; an empty name names no category.
        if (task.GetCategory() || value.empty())
            break;
        ITMCategoryManager* categories = m_owner.GetCategoryManager();
        if (!categories)
            break;
        const TCategoryLookup lookup = categories->FindOrCreateByName(value);
        task.SetCategory(&lookup.category);
        if (lookup.created)
            categories->NotifyCategoryAdded(lookup.category);
        else
            categories->NotifyCategoryChanged(lookup.category);
        break;
    }
    case ccReminderDateTime:
        if (value.empty()) {
            // The file holds only reminders at a fixed date and time: an empty value leaves a
            // reminder relative to the due date alone.
            if (task.GetReminderKind() == rmOnce)
                task.SetIsReminder(false);
        } else {
            const TDateTime at = dateOrNow(value);
            task.SetIsReminder(true);
            task.SetReminderKind(rmOnce);
            task.SetReminderDate(dateOf(at));
            task.SetReminderTime(at - dateOf(at));
        }
        break;
    case ccReminderFile:
        if (!value.empty() || !task.GetIsReminder() || task.GetReminderKind() == rmOnce)
            task.SetReminderFile(value);
        break;
    case ccComplete: {
        const std::int64_t complete = parseCSVInteger(value).value_or(0);
        task.SetComplete(static_cast<std::int32_t>(std::clamp<std::int64_t>(complete, 0, 100)));
        break;
    }
    case ccStatus:
        task.SetStatus(valueNamed(value, statusName).value_or(tsCreated));
        break;
    case ccReminderMsgBox:
        task.SetReminderMsgBox(value == "True");
        break;
    case ccLinkFile:
        task.SetHyperlink(value);
        break;
    case ccNote:
        task.SetNote(splitLines(value));
        break;
    case ccNoteRtf:
        task.SetRichNote(splitLines(value));
        break;
    case ccDateCreated:
        task.SetDateCreated(dateOrNow(value));
        break;
    case ccDateOpened:
        task.SetDateOpened(dateOrNow(value));
        break;
    case ccDateModified:
        task.SetDateModified(dateOrNow(value));
        break;
    case ccDateCompleted:
        task.SetDateCompleted(dateOrNow(value));
        break;
    case ccId:
    case ccDaysLeft:
    case ccUnknown:
        break;
    }
}

bool importTasksFromCSVFile(ITMKernel& owner, const std::string& path, std::string& errorText, int* created,
                            int* updated) {
    ITMTaskManager* manager = owner.GetTaskManager();
    if (!manager) {
        errorText = "No database is open.";
        return false;
    }
    try {
        TFileStream stream(path, TFileStream::Mode::Read);
        TCSVImport import(owner, stream, *manager);
        const bool ok = import.Import();
        errorText = import.GetErrorText();
        if (created)
            *created = import.GetCreatedCount();
        if (updated)
            *updated = import.GetUpdatedCount();
        return ok;
    } catch (const std::exception& e) {
        errorText = e.what();
        return false;
    }
}

} // namespace qel
