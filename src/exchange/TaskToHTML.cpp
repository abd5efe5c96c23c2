/*
 * Builds an HTML page of tasks as a list of text lines. BuildDocument drops null tasks and writes
 * the head with the escaped title. It then lays out a single task as a card of caption and value
 * rows, or several tasks as a table with a header row of captions. Both layouts take the visible
 * columns in list order except the note, whose text goes in a preformatted block after the task
 * when a visible note column exists and the note is not empty.
 */
#include "exchange/TaskToHTML.h"

#include "base/Text.h"
#include "model/TMAssignment.h"
#include "model/TMCategory.h"
#include "model/TaskFields.h"

namespace qel {

namespace {

// The characters HTML gives a meaning replaced by their entities.
std::string escapeText(std::string_view text) {
    // Single quotes are left as they are; every attribute this file writes is enclosed in double
    // quotes. For example, a<b & "c" becomes a&lt;b &amp; &quot;c&quot;.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// Links that would run a script when clicked in a mail or on the published page.
bool isScriptLink(std::string_view link) {
    // Collects the characters before the first colon, skipping every byte up to the space, and
    // lowercases them, so " JavaScript:x" gives "javascript". A scheme longer than 16 characters
    // counts as no script link, and a link with no colon is checked as a whole.
    std::string scheme;
    for (const char c : link) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ')
            continue; // browsers skip blanks and control characters inside a scheme
        if (c == ':')
            break;
        scheme.push_back(c);
        if (scheme.size() > 16)
            return false;
    }
    scheme = asciiLowerCase(scheme);
    return scheme == "javascript" || scheme == "vbscript" || scheme == "data";
}

} // namespace

TTaskToHTML::TTaskToHTML(const TTaskColumnList& columns) : m_columns(columns) {}

// Empty text becomes a non-breaking space so that no cell is empty; escapeText is used instead
// where an empty result must stay empty, as in titles and link targets.
std::string TTaskToHTML::Escape(std::string_view text) {
    std::string out = escapeText(text);
    return out.empty() ? "&nbsp;" : out;
}

// Any other value, including unknown ones, gives left.
std::string TTaskToHTML::AlignmentWord(std::uint8_t alignment) {
    switch (alignment) {
    case taRight:
        return "right";
    case taCenter:
        return "center";
    default:
        return "left";
    }
}

std::string TTaskToHTML::LinkCell(const ITMTask& task) {
    const std::string& link = task.GetHyperlink();
    if (link.empty())
        return "&nbsp;";
    // A script link is shown as escaped text, not as an anchor, so it is not made clickable.
    if (isScriptLink(link))
        return Escape(link);
    return "<a href=\"" + escapeText(link) + "\">" + escapeText(link) + "</a>";
}

std::string TTaskToHTML::NoteBlock(const ITMTask& task) {
    return "<pre><i>" + Escape(joinLines(task.GetNote())) + "</i></pre>";
}

std::string TTaskToHTML::CellText(ITMTask& task, std::int32_t columnId) {
    // "Due Date" and "Days Left" have no task text of their own in a report, and the grid's own
    // fields (7 to 10) are not offered.
    const TTaskField* field = findTaskField(columnId);
    // A column id with no task field also gives a blank cell.
    if (!field || columnId == tfDueDate || columnId == tfDaysLeft ||
        (columnId >= tfHasReminder && columnId <= tfCategoryId))
        return "&nbsp;";
    return Escape(taskFieldText(task, field->Field));
}

bool TTaskToHTML::NoteIncluded() const {
    for (int i = 0; i < m_columns.GetCount(); ++i) {
        const TTaskColumn* column = m_columns.GetColumn(i);
        if (column && column->Visible && column->FieldId == tfNote)
            return true;
    }
    return false;
}

void TTaskToHTML::BuildDocument(std::vector<std::string>& lines, const TTaskRefList& tasks,
                                const std::string& title) const {
    // Null entries are dropped first, so the choice between card and table counts only real tasks;
    // with none, nothing at all is added to lines.
    TTaskRefList present;
    for (ITMTask* task : tasks)
        if (task)
            present.push_back(task);
    if (present.empty())
        return;
    const std::string escapedTitle = escapeText(title);
    // The title is escaped once and used both in the head and as the visible heading.
    lines.insert(lines.end(), {"<html>", "<head>", "<meta charset=\"utf-8\">", "<title>", escapedTitle,
                               "</title>", "</head>", "<body>", "<h3>" + escapedTitle + "</h3>"});
    if (present.size() == 1)
        Card(lines, *present.front());
    else
        Table(lines, present);
    lines.push_back("</body></html>");
}

void TTaskToHTML::Table(std::vector<std::string>& lines, const TTaskRefList& tasks) const {
    // Only the visible, non-note columns become cells, and cells.size() later sets the note row's
    // colspan; for example, 5 such columns plus a note column give colspan 5.
    std::vector<const TTaskColumn*> cells;
    for (int i = 0; i < m_columns.GetCount(); ++i) {
        const TTaskColumn* column = m_columns.GetColumn(i);
        if (column && column->Visible && column->FieldId != tfNote)
            cells.push_back(column);
    }
    const bool withNote = NoteIncluded();

    lines.push_back(R"(<table border="1" cellpaddig="0" cellspacing="0" width="100%">)");
    lines.push_back("<tr>");
    for (const TTaskColumn* column : cells) {
        lines.push_back("<th>");
        lines.push_back(escapeText(column->Caption));
        lines.push_back("</th>");
    }
    lines.push_back("</tr>");
    for (ITMTask* task : tasks) {
        lines.push_back("<tr>");
        for (const TTaskColumn* column : cells) {
            lines.push_back("<td align=\"" + AlignmentWord(column->Alignment) + "\">");
            lines.push_back(column->FieldId == tfHyperlink ? LinkCell(*task)
                                                           : CellText(*task, column->FieldId));
            lines.push_back("</td>");
        }
        lines.push_back("</tr>");
        // The note row follows its own task's row and is left out when that note is empty.
        if (withNote && !task->GetNote().empty()) {
            lines.push_back("<tr>");
            lines.push_back("<td colspan=\"" + std::to_string(cells.size()) + "\">");
            lines.push_back(NoteBlock(*task));
            lines.push_back("</td>");
            lines.push_back("</tr>");
        }
    }
    lines.push_back("</table>");
}

void TTaskToHTML::Card(std::vector<std::string>& lines, ITMTask& task) const {
    lines.push_back(R"(<table border="0" cellpaddig="2" cellspacing="2">)");
    for (int i = 0; i < m_columns.GetCount(); ++i) {
        const TTaskColumn* column = m_columns.GetColumn(i);
        if (!column || !column->Visible || column->FieldId == tfNote)
            continue;
        lines.push_back("<tr>");
        lines.push_back(R"(<td align="right">)");
        lines.push_back("<b>" + escapeText(column->Caption) + ":</b>");
        lines.push_back("</td>");
        // In a card only the link value takes the column alignment; other values use the default
        // cell alignment, and captions are right-aligned.
        if (column->FieldId == tfHyperlink) {
            lines.push_back("<td align=\"" + AlignmentWord(column->Alignment) + "\">");
            lines.push_back(LinkCell(task));
        } else {
            lines.push_back("<td>");
            lines.push_back(CellText(task, column->FieldId));
        }
        lines.push_back("</td>");
        lines.push_back("</tr>");
    }
    lines.push_back("</table>");
    if (NoteIncluded() && !task.GetNote().empty())
        lines.push_back("<br>" + NoteBlock(task));
}

std::string tasksToHTMLText(const TTaskColumnList& columns, const TTaskRefList& tasks,
                            const std::string& title) {
    std::vector<std::string> lines;
    TTaskToHTML(columns).BuildDocument(lines, tasks, title);
    return joinLines(lines);
}

} // namespace qel
