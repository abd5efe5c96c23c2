#pragma once

// The task manager's tasks presented to the task grid as records. Record i is task i of the task
// manager in its manual order; a record's key is the task's identifier text. Every value is read
// from the task when the grid asks for it - nothing is copied - so a refresh costs only what the
// grid shows, sorts or groups.
//
// Besides the values of the record items, the data source knows each column's display text (data
// rows and group rows), its sort key and its summary value, following the column rules of the task
// list: dates with the short date and the time, durations in the chosen mode, time left only for
// open tasks with a due date, categories by the category tree's order.

#include "arrangement/TaskGridColumns.h"
#include "base/DateTime.h"
#include "base/FormatSettings.h"
#include "model/TMInterface.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace qel {

class ITMCategory;
class ITMResource;

class TTMTaskDataSource {
public:
    explicit TTMTaskDataSource(ITMKernel* facade = nullptr) : m_facade(facade) {}

    void SetFacade(ITMKernel* facade) { m_facade = facade; }
    ITMKernel* GetFacade() const { return m_facade; }
    // The facade's task manager, or nullptr without a facade.
    ITMTaskManager* GetTaskManager() const;

    // "Show note as plain text": the note item is the plain note without trailing blanks; otherwise
    // the stored formatted note (the plain one when there is no formatted text).
    bool GetNoteAsPlainText() const { return m_noteAsPlainText; }
    void SetNoteAsPlainText(bool plain) { m_noteAsPlainText = plain; }

    // Records.
    int GetRecordCount() const;
    // The task of the record; nullptr outside the task manager's range (a refresh may be pending).
    ITMTask* GetRecordTask(int record) const;
    // The task's identifier text; empty outside the range.
    std::string GetRecordKey(int record) const;
    // The value of field n of the record (as the registry of task fields gives it, the note as the
    // option above says); null outside the range and for unknown fields.
    TTaskValue GetValue(int record, int item) const;
    // Writing item 5 sets the task's completed flag; other items are read-only. False when nothing
    // was written.
    bool SetValue(int record, int item, const TTaskValue& value);

    // The same for a task.
    TTaskValue ValueOf(ITMTask& task, int item) const;

    // What a data cell of the column shows.
    std::string DisplayText(ITMTask& task, int column) const;
    // The value part of a group row (the row shows the caption, ": " and this text).
    std::string GroupValueText(ITMTask& task, int column) const;
    // The note as item 2 gives it.
    std::string NoteText(const ITMTask& task) const;
    // The note's plain text without trailing blanks, as the row preview shows it.
    static std::string PreviewText(const ITMTask& task);
    // What the "Info" column's pictures say, in words: note, reminder, recurrence, link, one per
    // part, joined by the separator.
    static std::string InfoText(const ITMTask& task, std::string_view separator);
    // The task has a due date, is not completed and its time left is negative.
    bool IsOverdue(const ITMTask& task) const;
    // The category's picture, or -1 without a category.
    std::int32_t CategoryImageIndex(const ITMTask& task) const;

    // Sort keys. PrepareKeys fixes "now" and the category order for one run over many tasks. A
    // numeric key places null before every value (-infinity); grouped date columns compare by whole
    // day. Text columns compare by TextKey instead. Grouped, every task whose cell is empty has the
    // null key, so that they all fall into one group.
    void PrepareKeys();
    // Whether the column's key while it groups differs from its sort key (whole days of the date
    // columns; "Time Left", which sorts empty cells by their raw value).
    static bool GroupKeyDiffers(int column);
    static bool HasTextKey(int column);
    double NumericKey(ITMTask& task, int column, bool grouped) const;
    // The text the column compares by. The note and the resource texts are built in storage, which
    // must outlive the returned view; the others view the task's own text.
    std::string_view TextKey(ITMTask& task, int column, std::string& storage) const;
    static bool TextKeyNeedsStorage(int column) {
        return column == tcNote || column == tcResources || column == tcDepartment;
    }
    // The resource names (or departments) of many tasks at once, in one pass over the assignments:
    // texts[i] for tasks[i], the same texts TextKey gives.
    void ResourceTexts(const std::vector<ITMTask*>& tasks, bool departments,
                       std::vector<std::string>& texts) const;
    // The identity of a category group that survives changes of the category tree (its identifier
    // text), so a group keeps its place when the tree is rearranged.
    static std::string_view CategoryKey(const ITMTask& task);

    // The value a summary adds up for the column, nothing for null values and text columns.
    std::optional<double> SummaryValue(ITMTask& task, int column) const;

private:
    // The resource names or departments of the task, built into text.
    void resourceText(const ITMTask& task, bool departments, std::string& text) const;
    // The date-time a date column shows, nothing for null.
    static std::optional<TDateTime> dateOfColumn(const ITMTask& task, int column);
    // Item 12 and 23 are null for tasks without due date and for completed tasks.
    static bool hasOpenDueDate(const ITMTask& task) { return task.GetIsDueDate() && !task.GetDone(); }

    ITMKernel* m_facade;
    bool m_noteAsPlainText = true;
    TDateTime m_keyNow = 0;
    std::unordered_map<const ITMCategory*, int> m_categoryRank;
    // Scratch for the resources of one task.
    mutable std::vector<ITMResource*> m_resources;
};

} // namespace qel
