#pragma once

// Writing tasks as comma-separated text: a header record of 21 column names, then one record per
// task. Every field is enclosed in double quotes (inner quotes doubled) and every record ends with a
// single carriage return. Text is written as UTF-8 without a byte-order mark; date-times as
// "yyyy-mm-dd hh:mm:ss", numbers in their shortest exact form with the installed decimal separator.

#include "model/TMInterface.h"

#include <string>

namespace qel {

class IByteStream;

// The 21 column names in the order written.
inline constexpr int kCSVColumnCount = 21;
extern const char* const kCSVColumnNames[kCSVColumnCount];

class TCSVExport {
public:
    // Neither the manager nor the stream is owned; either may be missing (Export then fails).
    TCSVExport(ITMTaskManager* manager, IByteStream* stream);

    // Writes the header, then one record per task of the list in list order, or with no list every
    // task of the manager in its order. False when the manager or the stream is missing or the
    // stream accepted fewer bytes than written; write errors of file streams propagate.
    bool Export(const TTaskRefList* tasks = nullptr);

    // The header record, carriage return included.
    static std::string HeaderRecord();
    // One task's record, carriage return included.
    static std::string TaskRecord(const ITMTask& task);

private:
    ITMTaskManager* m_manager;
    IByteStream* m_stream;
};

// The whole CSV text (header and records) of the given tasks, or of all tasks of the manager.
std::string tasksToCSVText(ITMTaskManager& manager, const TTaskRefList* tasks = nullptr);

// Writes the CSV text of the given tasks, or of all tasks of the manager, to the file, replacing it
// whole or not at all. Raises EWriteError when the file cannot be written.
void writeTasksCSVFile(ITMTaskManager& manager, const std::string& path, const TTaskRefList* tasks = nullptr);

// The mail attachment: false when the list or the file name is empty; otherwise writes the tasks
// (with the manager of the first task) to the file and returns true. Any error gives false and
// leaves no partly written file.
bool exportTasksToCSVFile(const TTaskRefList& tasks, const std::string& fileName);

} // namespace qel
