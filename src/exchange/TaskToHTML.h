#pragma once

// The HTML task report: a small HTML document for a list of tasks, used as the body of to-do list
// and task mails and as the page published for each resource. One task is shown as a two-column
// card, several as a table. Which task fields appear, in which order, with which caption and
// alignment, is decided by the report column list and the visibility of its columns.
//
// Every text taken from tasks, the title and the captions are HTML-escaped; a hyperlink is escaped
// in the attribute and the link text alike, and one with a script scheme is shown as text only.

#include "model/TMInterface.h"
#include "model/TaskColumnList.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class TTaskToHTML {
public:
    // The column list is not owned and must outlive the generator.
    explicit TTaskToHTML(const TTaskColumnList& columns);

    // Appends the document for the tasks to lines, one string per line; an empty task list appends
    // nothing.
    void BuildDocument(std::vector<std::string>& lines, const TTaskRefList& tasks,
                       const std::string& title) const;

    // The escaped text of one cell ("&nbsp;" when empty). The resource texts are rebuilt first when
    // they are out of date, hence the task is not const.
    static std::string CellText(ITMTask& task, std::int32_t columnId);
    // "&" "&amp;", ">" "&gt;", "<" "&lt;", '"' "&quot;"; an empty result becomes "&nbsp;".
    static std::string Escape(std::string_view text);
    // A link to the task's hyperlink, or "&nbsp;" without one.
    static std::string LinkCell(const ITMTask& task);
    // The plain note as preformatted italic text.
    static std::string NoteBlock(const ITMTask& task);
    // 0 "left", 1 "right", 2 "center" (anything else "left").
    static std::string AlignmentWord(std::uint8_t alignment);

private:
    void Table(std::vector<std::string>& lines, const TTaskRefList& tasks) const;
    void Card(std::vector<std::string>& lines, ITMTask& task) const;
    bool NoteIncluded() const;

    const TTaskColumnList& m_columns;
};

// The report as one text: the document's lines, each followed by CR LF. Empty for no tasks.
std::string tasksToHTMLText(const TTaskColumnList& columns, const TTaskRefList& tasks,
                            const std::string& title);

} // namespace qel
