#pragma once

// A view as a spreadsheet in the native binary format of the spreadsheet program (BIFF8 inside an
// OLE2 compound file), written without any third-party library.
//
// The compound file: a version-3 container with 512-byte sectors, in this order: the FAT sectors,
// the DIFAT sectors (only when more than 109 FAT sectors are needed), one directory sector ("Root
// Entry" and the stream "Workbook"), then the workbook stream in consecutive sectors. The stream is
// padded with zero bytes to at least 4096 bytes, so it never goes to the mini stream (there is none).
//
// The workbook stream: the globals (BOF, CODEPAGE 1200, DATEMODE 1900, WINDOW1, four fonts - Arial
// 10 and its bold cut -, two date formats "yyyy-mm-dd" and "yyyy-mm-dd hh:mm", 15 style XFs and
// the cell XFs: plain text indented 0..15, bold indented 0..15, date, date-time; the Normal style,
// one BOUNDSHEET per sheet, the shared string table as UTF-16 strings split into CONTINUE records
// where it outgrows a record, EXTSST, EOF), then one worksheet per 65,535 rows (BOF, COLINFO widths
// from the grid's pixel widths, DIMENSIONS, the bold header row, the cells, WINDOW2, EOF).
//
// Cells: text as LABELSST, numbers as NUMBER, check boxes as BOOLERR, dates as NUMBER with the date
// format when the value is a whole day and the date-time format otherwise; empty cells are not
// written. A group row is a bold text cell in the first column, indented by its level; a tree node's
// first cell is indented by its level. Limits of the format: 256 columns (the rest is cut), 65,536
// rows a sheet (further sheets "Title (2)", "Title (3)" ... repeat the header), 32,767 characters a
// cell (cut). Each cut adds a message to the notes.
//
// The workbook stream is built in memory (its size comes first in the container); the rows are read
// once, one at a time, and each distinct text is held once, in UTF-16 form in the string table.

#include "exchange/ViewTable.h"

#include <string>
#include <vector>

namespace qel {

class TAtomicFileWriter;

// The format's limits.
inline constexpr int kXlsMaxRowsPerSheet = 65536;
inline constexpr int kXlsMaxColumns = 256;
inline constexpr int kXlsMaxCellChars = 32767;

// Writes the table as a workbook into the file; messages about cut columns, cut texts and extra
// sheets are appended to notes.
void writeXlsWorkbook(const TViewTable& table, TAtomicFileWriter& file, std::vector<std::string>& notes);

// The same into memory (tests).
std::string xlsWorkbookBytes(const TViewTable& table, std::vector<std::string>& notes);

} // namespace qel
