#pragma once

// Writing a view (ViewTable.h) as a file for other programs: a spreadsheet, a web page, plain text
// or XML. Every writer reads the rows once, one at a time, and writes through the atomic file writer:
// the file is replaced whole or not at all. A failure raises EWriteError with the system's text (a
// row source's own errors pass through); the target then stays as it was.
//
// The formats:
// - Spreadsheet (.xls): see XlsWriter.h.
// - Web page (.html): one self-contained UTF-8 page: the title, then a table with a header row of
//   the column captions (widths in pixels as the grid shows them); a group row is one cell spanning
//   the table, in bold, indented by its level; a tree node's first cell is indented by its level.
//   Every text is escaped; line breaks inside a cell show as line breaks.
// - Text (.txt): UTF-8 without a byte-order mark, every line ending in "\r\n". The first line holds
//   the column captions, then one line per row; cells are separated by one tab. A group row is its
//   caption alone on its line, after two blanks per level below the outermost; a tree node's first
//   cell is indented the same way. Tabs and line breaks inside a cell become blanks, so each row
//   stays one line. Check boxes read "True" or "False".
// - XML (.xml): UTF-8, root element "view" with the attribute "title"; "columns" lists each column
//   as <column name= caption= width= kind="text|number|date|boolean"/>; "rows" holds the rows in
//   order: a data row is <row> with one <cell column="NAME"> per column (empty cells included)
//   whose text is the cell's text and whose attribute "value" carries a typed value (numbers with
//   "." as separator, dates as "yyyy-mm-dd hh:nn:ss", check boxes as "true" or "false"); a group row
//   opens <group level= caption=> which holds the rows up to the next group of the same or an outer
//   level; a tree node is a <row level=> of its own. Every text is well-formed XML: control
//   characters and bytes that are not UTF-8 become U+FFFD.

#include "exchange/ViewTable.h"

#include <string>
#include <vector>

namespace qel {

// What the user is told after an export: what a format's limits cut or split (empty when nothing).
struct TViewExportNotes {
    std::vector<std::string> Messages;
    bool Empty() const { return Messages.empty(); }
};

enum class EViewExportFormat { Xls, Html, Text, Xml };

// The format's bare extension: "xls", "html", "txt", "xml".
const char* viewExportExtension(EViewExportFormat format);

TViewExportNotes WriteViewXls(const TViewTable& table, const std::string& path);
TViewExportNotes WriteViewHtml(const TViewTable& table, const std::string& path);
TViewExportNotes WriteViewText(const TViewTable& table, const std::string& path);
TViewExportNotes WriteViewXml(const TViewTable& table, const std::string& path);
// One of the above by format.
TViewExportNotes WriteView(EViewExportFormat format, const TViewTable& table, const std::string& path);

} // namespace qel
