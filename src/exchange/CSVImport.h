#pragma once

// Reading task files: the first record is the header, whose column names say what each field of
// the later records means; every later record becomes a new task, or updates the existing task
// whose identifier it names.
//
// The file is read whole (UTF-8, or Windows-1252 when it is not valid UTF-8) and checked before
// anything changes: a file that cannot be imported leaves the model exactly as it was.

#include "exchange/CSVEngine.h"
#include "model/TMInterface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qel {

// The column codes of the header names.
enum ECSVColumn : std::int32_t {
    ccUnknown = -1,
    ccId = 0,
    ccName = 1,
    ccPriority = 2,
    ccDueDate = 3,
    ccDone = 4,
    ccCategory = 5,
    ccReminderDateTime = 6,
    ccReminderFile = 7,
    ccComplete = 8,
    ccDaysLeft = 9,
    ccStatus = 10,
    ccReminderMsgBox = 11,
    ccDateCreated = 12,
    ccDateOpened = 13,
    ccDateModified = 14,
    ccDateCompleted = 15,
    ccLinkFile = 16,
    ccNote = 17,
    ccEstimatedTime = 18,
    ccActualTime = 19,
    ccNoteRtf = 20,
};

// The code of a header name, compared exactly; ccUnknown for any other name.
ECSVColumn csvColumnCode(std::string_view name);

// The largest file the import reads.
inline constexpr std::uint64_t kMaxCSVImportBytes = 128ULL * 1024 * 1024;

class TCSVImport final : private ICSVConsumer {
public:
    // Nothing is owned. The owner brackets the import as one batch of changes and gives the category
    // manager.
    TCSVImport(ITMKernel& owner, IByteStream& stream, ITMTaskManager& manager);

    // Reads the stream to its end and applies it. False, with GetErrorText set and the model
    // unchanged, when the file cannot be imported.
    bool Import();

    const std::string& GetErrorText() const { return m_errorText; }
    int GetCreatedCount() const { return m_created; }
    int GetUpdatedCount() const { return m_updated; }

private:
    struct TField {
        ECSVColumn code;
        std::string value;
    };

    void FieldRead(const std::string& text) override;
    void RecordStarted() override;

    // Runs the parser over the text; applying says whether records change the model or are only
    // checked.
    void pass(IByteStream& text, bool applying);
    void finishRecord();
    void applyRecord();
    void applyValue(ITMTask& task, ECSVColumn code, const std::string& value);

    ITMKernel& m_owner;
    IByteStream& m_stream;
    ITMTaskManager& m_manager;

    bool m_applying = false;
    bool m_headerRead = false;
    // In a data record (false while the header is read).
    bool m_inRecord = false;
    std::vector<ECSVColumn> m_columns;
    std::size_t m_fieldIndex = 0;
    std::int64_t m_recordNumber = 0;
    std::vector<TField> m_fields;

    std::string m_errorText;
    int m_created = 0;
    int m_updated = 0;
};

// Imports the file into the open database (one batch). False, with the reason in errorText and the
// model unchanged, when the file cannot be read or imported.
bool importTasksFromCSVFile(ITMKernel& owner, const std::string& path, std::string& errorText,
                            int* created = nullptr, int* updated = nullptr);

} // namespace qel
