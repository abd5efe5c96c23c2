/*
 * Writes a view table to a file as an HTML page, tab-separated text or XML, and hands the
 * spreadsheet format to the XLS writer. The three text writers append into one string buffer owned
 * by TBufferedFile and read each row once through forEachRow. They call MaybeFlush after every
 * row, so the buffer goes to the atomic writer in pieces of at least 64 KiB. writeThrough then
 * flushes the rest and commits. The commit is reached only when the writer returns without
 * throwing, so an exception leaves the file uncommitted.
 */
#include "exchange/ViewExport.h"

#include "database/XmlExport.h"
#include "exchange/XlsWriter.h"
#include "storage/AtomicFile.h"

#include <algorithm>
#include <cmath>

namespace qel {

namespace {

// Collects output and hands it to the file in large pieces.
class TBufferedFile {
public:
    // The 4 KiB reserved beyond the chunk size leave room for the row that pushes the buffer past
    // the threshold, since flushing happens only between rows.
    explicit TBufferedFile(const std::string& path) : m_file(path) { m_buffer.reserve(kChunk + 4096); }
    std::string& Buffer() { return m_buffer; }
    // This is checked after each row, so every write except the last ends after a whole row.
    void MaybeFlush() {
        if (m_buffer.size() >= kChunk)
            flush();
    }
    // The remaining bytes must be written before the commit, or the tail of the document would be
    // lost.
    void Commit() {
        flush();
        m_file.Commit();
    }

private:
    static constexpr std::size_t kChunk = 1 << 16;
    void flush() {
        if (!m_buffer.empty())
            m_file.Write(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }
    TAtomicFileWriter m_file;
    std::string m_buffer;
};

// The rows of the table, one at a time.
template <class F>
void forEachRow(const TViewTable& table, F each) {
    // A table without a row source still gets its header and footer from the callers; only the
    // rows are skipped.
    if (!table.Rows)
        return;
    // One row object is reused for every index, so a source's GetRow must overwrite each field it
    // sets, or values from the previous row leak into the next.
    TViewRow row;
    const int count = table.Rows->RowCount();
    for (int i = 0; i < count; ++i) {
        table.Rows->GetRow(i, row);
        each(row);
    }
}

// Text as XML and HTML take it: characters they do not allow become U+FFFD, markup characters
// become references. In attributes, line breaks and tabs are references as well, so that they
// survive attribute normalisation.
void appendEscaped(std::string& out, std::string_view text, bool attribute) {
    const std::string safe = xmlSafeText(text);
    // The switch works on single bytes: the bytes of multi-byte UTF-8 sequences match no case and
    // are copied unchanged.
    for (const char c : safe) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        // A carriage return becomes a reference even in element text, so a parser does not fold it
        // into a line break.
        case '\r':
            out += "&#13;";
            break;
        case '\n':
            // In element text a line break stays literal, and the HTML pre-wrap style shows it as
            // a break.
            out += attribute ? "&#10;" : "\n";
            break;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            break;
        default:
            out.push_back(c);
        }
    }
}

std::string escaped(std::string_view text, bool attribute = false) {
    std::string out;
    appendEscaped(out, text, attribute);
    return out;
}

// Text, and any value outside the enumeration, falls through to "text".
const char* kindName(EViewCellKind kind) {
    switch (kind) {
    case EViewCellKind::Number:
        return "number";
    case EViewCellKind::Date:
        return "date";
    case EViewCellKind::Boolean:
        return "boolean";
    case EViewCellKind::Text:
        break;
    }
    return "text";
}

// ---- web page ----------------------------------------------------------------------------------

constexpr int kIndentPixels = 16;

void writeHtml(const TViewTable& table, TBufferedFile& file) {
    std::string& out = file.Buffer();
    const std::size_t columns = table.Columns.size();
    out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    appendEscaped(out, table.Title, false);
    out += "</title>\n<style>\n"
           "body { font-family: Tahoma, Arial, sans-serif; font-size: 9pt; }\n"
           "table { border-collapse: collapse; table-layout: fixed; }\n"
           "th, td { border: 1px solid #a0a0a0; padding: 2px 4px; vertical-align: top; "
           "white-space: pre-wrap; overflow-wrap: break-word; }\n"
           "th { background: #e8e8e8; text-align: left; }\n"
           "td.number, td.date { text-align: right; }\n"
           "td.boolean { text-align: center; }\n"
           "tr.group td { background: #f4f4f4; font-weight: bold; }\n"
           "</style>\n</head>\n<body>\n<h1>";
    appendEscaped(out, table.Title, false);
    out += "</h1>\n<table>\n<thead>\n<tr>";
    for (const TViewColumn& column : table.Columns) {
        // A width of zero or less is written as 1px.
        out += "<th style=\"width: " + std::to_string(std::max(column.Width, 1)) + "px\">";
        appendEscaped(out, column.Caption, false);
        out += "</th>";
    }
    out += "</tr>\n</thead>\n<tbody>\n";
    forEachRow(table, [&](const TViewRow& row) {
        // Data rows and level 1 get no indent, and each further level adds 16 pixels. For example,
        // level 3 gives 32, written as 36px of padding so that the ordinary 4 pixels are kept.
        const int indent = std::max(row.Level - 1, 0) * kIndentPixels;
        if (row.IsGroup) {
            // colspan is at least 1, so a table with no columns still gets a valid group cell.
            out += "<tr class=\"group\"><td colspan=\"" + std::to_string(std::max<std::size_t>(columns, 1)) +
                   "\"";
            if (indent > 0)
                out += " style=\"padding-left: " + std::to_string(indent + 4) + "px\"";
            out += ">";
            appendEscaped(out, row.GroupCaption, false);
            out += "</td></tr>\n";
        } else {
            out += row.Level > 0 ? "<tr class=\"node\">" : "<tr>";
            // Every data row gets exactly one cell per column: missing cells stay empty, and cells
            // beyond the column count are dropped.
            for (std::size_t c = 0; c < columns; ++c) {
                const EViewCellKind kind = table.Columns[c].Kind;
                out += "<td";
                if (kind != EViewCellKind::Text)
                    out += std::string(" class=\"") + kindName(kind) + "\"";
                if (c == 0 && indent > 0)
                    out += " style=\"padding-left: " + std::to_string(indent + 4) + "px\"";
                out += ">";
                if (c < row.Cells.size())
                    appendEscaped(out, row.Cells[c].Text, false);
                out += "</td>";
            }
            out += "</tr>\n";
        }
        file.MaybeFlush();
    });
    out += "</tbody>\n</table>\n</body>\n</html>\n";
}

// ---- text --------------------------------------------------------------------------------------

void appendTextCell(std::string& out, std::string_view text) {
    // A tab or line break would split a cell or a row, so each one becomes a single blank.
    for (const char c : text)
        out.push_back(c == '\t' || c == '\r' || c == '\n' ? ' ' : c);
}

void writeText(const TViewTable& table, TBufferedFile& file) {
    std::string& out = file.Buffer();
    for (std::size_t c = 0; c < table.Columns.size(); ++c) {
        if (c > 0)
            out.push_back('\t');
        appendTextCell(out, table.Columns[c].Caption);
    }
    out += "\r\n";
    forEachRow(table, [&](const TViewRow& row) {
        // The indent is two blanks per level below the outermost: data rows and level 1 get none,
        // and level 3 gets four.
        const std::size_t indent = static_cast<std::size_t>(std::max(row.Level - 1, 0)) * 2;
        if (row.IsGroup) {
            out.append(indent, ' ');
            appendTextCell(out, row.GroupCaption);
        } else {
            for (std::size_t c = 0; c < table.Columns.size(); ++c) {
                if (c > 0)
                    out.push_back('\t');
                else
                    out.append(indent, ' ');
                if (c < row.Cells.size())
                    appendTextCell(out, row.Cells[c].Text);
            }
        }
        out += "\r\n";
        file.MaybeFlush();
    });
}

// ---- XML ---------------------------------------------------------------------------------------

void writeXml(const TViewTable& table, TBufferedFile& file) {
    std::string& out = file.Buffer();
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<view title=\"";
    appendEscaped(out, table.Title, true);
    out += "\">\n  <columns>\n";
    std::vector<std::string> names; // the column attribute of every cell, escaped once
    for (const TViewColumn& column : table.Columns) {
        // The name falls back to the caption when it is empty, so every cell still carries a
        // column attribute.
        names.push_back(escaped(column.Name.empty() ? column.Caption : column.Name, true));
        out += "    <column name=\"" + names.back() + "\" caption=\"";
        appendEscaped(out, column.Caption, true);
        out += "\" width=\"" + std::to_string(column.Width) + "\" kind=\"" + kindName(column.Kind) + "\"/>\n";
    }
    out += "  </columns>\n  <rows>\n";
    std::vector<int> openGroups; // levels of the groups still open
    const auto indent = [&] { out.append(4 + openGroups.size() * 2, ' '); };
    forEachRow(table, [&](const TViewRow& row) {
        if (row.IsGroup) {
            // A new group first closes every open group at its own level or a deeper one. With
            // levels 1 and 2 open, a new level-2 group closes the old level-2 group and stays
            // inside level 1.
            while (!openGroups.empty() && openGroups.back() >= row.Level) {
                openGroups.pop_back();
                // The level is popped before indenting, so the closing tag lines up with its
                // opening tag.
                indent();
                out += "</group>\n";
            }
            indent();
            out += "<group level=\"" + std::to_string(row.Level) + "\" caption=\"";
            appendEscaped(out, row.GroupCaption, true);
            out += "\">\n";
            openGroups.push_back(row.Level);
            file.MaybeFlush();
            return;
        }
        indent();
        out += "<row";
        // Tree nodes carry their level; grid data rows (level 0) have none.
        if (row.Level > 0)
            out += " level=\"" + std::to_string(row.Level) + "\"";
        out += ">";
        for (std::size_t c = 0; c < table.Columns.size(); ++c) {
            out += "<cell column=\"" + names[c] + "\"";
            const TViewCell* cell = c < row.Cells.size() ? &row.Cells[c] : nullptr;
            // A value attribute is written only for a typed value that is finite. NaN and
            // infinities get none, and a text column never gets one.
            if (cell && cell->HasValue && std::isfinite(cell->Value)) {
                switch (table.Columns[c].Kind) {
                case EViewCellKind::Number:
                    out += " value=\"" + xmlNumberText(cell->Value) + "\"";
                    break;
                case EViewCellKind::Date:
                    out += " value=\"" + xmlDateText(cell->Value) + "\"";
                    break;
                case EViewCellKind::Boolean:
                    // Any nonzero value counts as true.
                    out += cell->Value != 0 ? " value=\"true\"" : " value=\"false\"";
                    break;
                case EViewCellKind::Text:
                    break;
                }
            }
            // A cell without text is self-closing, even when it carries a value.
            if (!cell || cell->Text.empty()) {
                out += "/>";
            } else {
                out += ">";
                appendEscaped(out, cell->Text, false);
                out += "</cell>";
            }
        }
        out += "</row>\n";
        file.MaybeFlush();
    });
    // Groups still open at the end are closed innermost first.
    while (!openGroups.empty()) {
        openGroups.pop_back();
        indent();
        out += "</group>\n";
    }
    out += "  </rows>\n</view>\n";
}

// The HTML, text and XML writers report nothing, so the notes are always empty for them.
template <class F>
TViewExportNotes writeThrough(const std::string& path, F write) {
    TBufferedFile file(path);
    write(file);
    file.Commit();
    return {};
}

} // namespace

// Any value outside the enumeration gives an empty extension.
const char* viewExportExtension(EViewExportFormat format) {
    switch (format) {
    case EViewExportFormat::Xls:
        return "xls";
    case EViewExportFormat::Html:
        return "html";
    case EViewExportFormat::Text:
        return "txt";
    case EViewExportFormat::Xml:
        return "xml";
    }
    return "";
}

// The workbook writer writes to the atomic file directly and adds its notes about cut or split
// content to Messages.
TViewExportNotes WriteViewXls(const TViewTable& table, const std::string& path) {
    TViewExportNotes notes;
    TAtomicFileWriter file(path);
    writeXlsWorkbook(table, file, notes.Messages);
    file.Commit();
    return notes;
}

TViewExportNotes WriteViewHtml(const TViewTable& table, const std::string& path) {
    return writeThrough(path, [&table](TBufferedFile& file) { writeHtml(table, file); });
}

TViewExportNotes WriteViewText(const TViewTable& table, const std::string& path) {
    return writeThrough(path, [&table](TBufferedFile& file) { writeText(table, file); });
}

TViewExportNotes WriteViewXml(const TViewTable& table, const std::string& path) {
    return writeThrough(path, [&table](TBufferedFile& file) { writeXml(table, file); });
}

TViewExportNotes WriteView(EViewExportFormat format, const TViewTable& table, const std::string& path) {
    switch (format) {
    case EViewExportFormat::Xls:
        return WriteViewXls(table, path);
    case EViewExportFormat::Html:
        return WriteViewHtml(table, path);
    case EViewExportFormat::Text:
        return WriteViewText(table, path);
    case EViewExportFormat::Xml:
        // Xml, and any value outside the enumeration, is written as XML.
        break;
    }
    return WriteViewXml(table, path);
}

} // namespace qel
