/*
 * Builds a BIFF8 workbook from a view table and wraps it as the "Workbook" stream of a compound
 * file, passing every byte to a sink the caller supplies. TWorkbookBuilder::Build reads each row
 * once, turns texts into shared-string numbers through TSharedStrings, and opens a new sheet when
 * one fills. It then assembles the globals: fonts, formats, cell formats, the sheet list and the
 * string table, whose sheet offsets depend on every sheet's size. Size and Emit are valid only
 * after Build: Size gives the byte count the container needs up front, and Emit then writes
 * exactly those bytes. Problems that do not stop the export, such as dropped columns, cut texts or
 * extra sheets, are added to the caller's notes as sentences.
 */
#include "exchange/XlsWriter.h"

#include "base/Errors.h"
#include "storage/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_set>

namespace qel {

namespace {

// ---- little-endian records ---------------------------------------------------------------------

void putU8(std::string& out, unsigned value) {
    // Every multi-byte value is built from this one-byte append, low byte first; only the low
    // eight bits are kept, so putU8(out, 0x1234) appends 0x34.
    out.push_back(static_cast<char>(value & 0xFF));
}
void putU16(std::string& out, unsigned value) {
    putU8(out, value);
    putU8(out, value >> 8);
}
// putU32(out, 0x11223344) appends 44 33 22 11, the low half going through putU16 first.
void putU32(std::string& out, std::uint32_t value) {
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}
void putF64(std::string& out, double value) {
    // The double's bit pattern is copied unchanged and written as two little-endian halves, low 32
    // bits first, giving the 8-byte value a NUMBER record carries.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putU32(out, static_cast<std::uint32_t>(bits));
    putU32(out, static_cast<std::uint32_t>(bits >> 32));
}
// Overwrites two bytes already in out, for lengths and offsets known only after later data was
// appended; at + 1 must lie inside out.
void patchU16(std::string& out, std::size_t at, unsigned value) {
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
void patchU32(std::string& out, std::size_t at, std::uint32_t value) {
    patchU16(out, at, value & 0xFFFF);
    patchU16(out, at + 2, value >> 16);
}

// The record's payload follows its header at once.
void record(std::string& out, unsigned id, const std::string& payload) {
    // The header is the 16-bit id and the 16-bit payload length; callers keep payloads within
    // kMaxRecordData, and the string table, which can be longer, is split into CONTINUE records by
    // hand.
    putU16(out, id);
    putU16(out, static_cast<unsigned>(payload.size()));
    out += payload;
}

// Record identifiers of the workbook stream, each written as the first 16 bits of a record header.
constexpr unsigned kBof = 0x0809, kEof = 0x000A, kCodePage = 0x0042, kDateMode = 0x0022, kWindow1 = 0x003D,
                   kFont = 0x0031, kFormat = 0x041E, kXf = 0x00E0, kStyle = 0x0293, kBoundSheet = 0x0085,
                   kSst = 0x00FC, kContinue = 0x003C, kExtSst = 0x00FF, kDimensions = 0x0200,
                   kColInfo = 0x007D, kWindow2 = 0x023E, kLabelSst = 0x00FD, kNumber = 0x0203,
                   kBoolErr = 0x0205;
// The most data a record carries.
constexpr std::size_t kMaxRecordData = 8224;

// ---- text --------------------------------------------------------------------------------------

// UTF-8 as UTF-16 code units; every byte that does not start a well-formed sequence becomes
// U+FFFD. At most limit units; a surrogate pair is never split. True when the text was cut.
bool toUtf16(std::string_view text, std::u16string& out, std::size_t limit) {
    // Each lead byte is checked by range together with the number of continuation bytes it needs
    // to give one code point; anything else, such as a lone 0x80 or a sequence cut short at the
    // end, yields U+FFFD and moves on by one byte.
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        char32_t code = 0xFFFD;
        std::size_t length = 1;
        const auto continuation = [&](std::size_t k) {
            return i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        };
        const auto part = [&](std::size_t k) { return static_cast<char32_t>(text[i + k] & 0x3F); };
        if (byte < 0x80) {
            code = byte;
        } else if (byte >= 0xC2 && byte <= 0xDF && continuation(1)) {
            // Example: "é" is C3 A9, so (0x03 << 6) | 0x29 = 0xE9; lead bytes C0 and C1 are
            // excluded because they could only encode values below 0x80.
            code = (static_cast<char32_t>(byte & 0x1F) << 6) | part(1);
            length = 2;
        } else if (byte >= 0xE0 && byte <= 0xEF && continuation(1) && continuation(2)) {
            const char32_t c = (static_cast<char32_t>(byte & 0x0F) << 12) | (part(1) << 6) | part(2);
            // Overlong three-byte forms below 0x800 and encoded surrogates are rejected: code
            // stays U+FFFD and length stays 1, so the next byte is tried as a new lead.
            if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
                code = c;
                length = 3;
            }
        } else if (byte >= 0xF0 && byte <= 0xF4 && continuation(1) && continuation(2) && continuation(3)) {
            const char32_t c =
                (static_cast<char32_t>(byte & 0x07) << 18) | (part(1) << 12) | (part(2) << 6) | part(3);
            // Overlong four-byte forms, and values above U+10FFFF that an F4 lead can produce,
            // also fall back to U+FFFD.
            if (c >= 0x10000 && c <= 0x10FFFF) {
                code = c;
                length = 4;
            }
        }
        const std::size_t units = code >= 0x10000 ? 2 : 1;
        // The limit is checked before anything is appended, so a pair that would need the last
        // free unit is dropped whole: with limit 31 and 30 units written, U+1F600 is not added and
        // true is returned.
        if (out.size() + units > limit)
            return true;
        if (units == 2) {
            // Example: U+1F600 minus 0x10000 is 0xF600; its top ten bits, 0x3D, give 0xD83D and
            // its low ten bits, 0x200, give 0xDE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return false;
}

// The shared string table: every distinct text once, as UTF-16LE bytes one after the other.
class TSharedStrings {
public:
    // m_offsets starts with 0 so that string i spans m_offsets[i] to m_offsets[i + 1]; the hash
    // and equality functors hold this, so the object must not be copied or moved once built.
    TSharedStrings() : m_index(64, THash{this}, TEqual{this}) { m_offsets.push_back(0); }

    // The text is appended first so the set can hash and compare the candidate by its bytes in
    // m_data; on a match those bytes and the offset are taken back and the earlier number is
    // returned. Adding "a", "b", "a" returns 0, 1, 0, with Total 3 and Unique 2.
    std::uint32_t Add(const std::u16string& text) {
        ++m_total;
        for (const char16_t unit : text) {
            m_data.push_back(static_cast<char>(unit & 0xFF));
            m_data.push_back(static_cast<char>(unit >> 8));
        }
        m_offsets.push_back(m_data.size());
        // The new string is the last one: with offsets {0, 2, 6} it is number 1 and spans bytes 2
        // to 6.
        const auto candidate = static_cast<std::uint32_t>(m_offsets.size() - 2);
        const auto found = m_index.find(candidate);
        if (found != m_index.end()) {
            m_offsets.pop_back();
            m_data.resize(m_offsets.back());
            return *found;
        }
        m_index.insert(candidate);
        return candidate;
    }

    // Total counts every Add, duplicates included; the SST record needs both this and Unique.
    std::uint32_t Total() const { return m_total; }
    std::uint32_t Unique() const { return static_cast<std::uint32_t>(m_offsets.size() - 1); }
    // The UTF-16LE bytes of one string, twice its length in units; index must be below Unique().
    std::string_view Bytes(std::uint32_t index) const {
        return std::string_view(m_data).substr(m_offsets[index], m_offsets[index + 1] - m_offsets[index]);
    }
    // The lookup is not needed once the table is complete.
    void DropIndex() { m_index = TIndex(0, THash{this}, TEqual{this}); }

private:
    // Hashing reads a string's bytes through owner, so numbers with equal texts fall into the same
    // bucket and the set stores no copies.
    struct THash {
        const TSharedStrings* owner;
        std::size_t operator()(std::uint32_t index) const {
            return std::hash<std::string_view>()(owner->Bytes(index));
        }
    };
    struct TEqual {
        const TSharedStrings* owner;
        bool operator()(std::uint32_t a, std::uint32_t b) const { return owner->Bytes(a) == owner->Bytes(b); }
    };
    using TIndex = std::unordered_set<std::uint32_t, THash, TEqual>;

    // All unique strings' bytes back to back; string i lies from m_offsets[i] up to m_offsets[i +
    // 1].
    std::string m_data;
    std::vector<std::size_t> m_offsets;
    std::uint32_t m_total = 0;
    TIndex m_index;
};

// ---- cell formats ------------------------------------------------------------------------------

constexpr int kStyleXfCount = 15;
// XF numbers: 0 to 14 are the style XFs, 15 to 30 plain text with indent 0 to 15, 31 to 46 bold
// with the same indents, then 47 date and 48 date-time, the order buildGlobals writes them in.
constexpr int kMaxIndent = 15;
// Indents are clamped: xfText(3) is 18, xfText(-1) is 15 and xfText(20) is 30.
int xfText(int indent) {
    return kStyleXfCount + std::clamp(indent, 0, kMaxIndent);
}
// xfBold(0) is 31, the format of the header row and of level-1 group captions.
int xfBold(int indent) {
    return kStyleXfCount + kMaxIndent + 1 + std::clamp(indent, 0, kMaxIndent);
}
constexpr int kXfDate = kStyleXfCount + 2 * (kMaxIndent + 1);
constexpr int kXfDateTime = kXfDate + 1;
// Custom number-format numbers, declared by FORMAT records and used only by the two date XFs.
constexpr unsigned kFormatDate = 164, kFormatDateTime = 165;

// Each XF payload is 20 bytes: font, number format, protection and parent, alignment, rotation,
// indent, the changed-attributes byte, borders and pattern colours.
std::string xfRecord(unsigned font, unsigned format, bool style, int indent) {
    std::string x;
    putU16(x, font);
    putU16(x, format);
    putU16(x, style ? 0xFFF5 : 0x0001); // locked; a style XF has no parent, a cell XF the Normal style
    // Alignment: general (left when indented), bottom.
    putU8(x, indent > 0 ? 0x21 : 0x20);
    putU8(x, 0); // rotation
    putU8(x, static_cast<unsigned>(indent));
    putU8(x, style ? 0xF4 : 0xF8); // which attributes differ from the parent
    putU32(x, 0);                  // borders
    putU32(x, 0);
    putU16(x, 0x20C0); // pattern colours: automatic
    return x;
}

// The FONT payload: height, option flags, colour, weight, then the name as a length-prefixed
// string of 8-bit characters.
std::string fontRecord(bool bold) {
    std::string f;
    putU16(f, 200);          // 10 points in twips
    putU16(f, bold ? 1 : 0); // the old bold flag, which some readers still take
    putU16(f, 0x7FFF);       // automatic colour
    putU16(f, bold ? 700 : 400);
    putU16(f, 0);
    putU8(f, 0);
    putU8(f, 2); // Swiss family
    putU8(f, 0);
    putU8(f, 0);
    const std::string name = "Arial";
    putU8(f, static_cast<unsigned>(name.size()));
    putU8(f, 0); // 8-bit characters
    f += name;
    return f;
}

// The format string gets a 16-bit length and the 8-bit character flag, so its characters are taken
// as single bytes.
std::string formatRecord(unsigned index, const std::string& text) {
    std::string f;
    putU16(f, index);
    putU16(f, static_cast<unsigned>(text.size()));
    putU8(f, 0);
    f += text;
    return f;
}

// kind selects the substream: 0x05 for the globals, 0x10 for each worksheet.
std::string bofRecord(unsigned kind) {
    std::string b;
    putU16(b, 0x0600); // BIFF8
    putU16(b, kind);   // 5 globals, 0x10 worksheet
    putU16(b, 0x0DBB); // build
    putU16(b, 0x07CC); // year
    putU32(b, 0);
    putU32(b, 0x06); // lowest version that can read it
    return b;
}

// ---- the sheets --------------------------------------------------------------------------------

struct TSheet {
    std::string Name;
    // The next row number to write; startSheet sets it to 1 because sheetPrologue writes the
    // header as row 0.
    int Rows = 0;      // header included
    std::string Cells; // the cell records after the header row
};

// A sheet's name: the characters the program forbids replaced, at most 31 characters with the
// number of a further sheet after it.
std::string sheetName(const std::string& title, int number) {
    // Each of the seven listed characters becomes '_', so "Q1/Q2" becomes "Q1_Q2"; an empty title
    // becomes "Sheet".
    std::string base;
    for (const char c : title)
        base.push_back(std::string_view("[]:*?/\\").find(c) == std::string_view::npos ? c : '_');
    if (base.empty())
        base = "Sheet";
    // The first sheet has no suffix; the third gets " (3)", leaving 27 UTF-16 units for the base
    // so the whole name stays within 31.
    const std::string suffix = number > 1 ? " (" + std::to_string(number) + ")" : std::string();
    std::u16string units;
    // The result flag is ignored because a cut is expected here; malformed bytes also become
    // U+FFFD on the way.
    toUtf16(base, units, 31 - suffix.size());
    // Back to UTF-8 for one conversion later; the cut is on a character boundary.
    std::string cut;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        // A high surrogate followed by its low one is joined back into a single code point before
        // it is re-encoded.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        // Re-encoding to UTF-8 by range: one byte below 0x80, two below 0x800, three below
        // 0x10000, four above.
        if (c < 0x80) {
            cut.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            cut.push_back(static_cast<char>(0xC0 | (c >> 6)));
            cut.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            cut.push_back(static_cast<char>(0xE0 | (c >> 12)));
            cut.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            cut.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            cut.push_back(static_cast<char>(0xF0 | (c >> 18)));
            cut.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            cut.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            cut.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return cut + suffix;
}

// Every cell record starts with the id and the payload length, which is 6 bytes of row, column and
// XF plus the cell's own data.
void cellHeader(std::string& out, unsigned id, unsigned length, int row, int column, int xf) {
    putU16(out, id);
    putU16(out, length);
    putU16(out, static_cast<unsigned>(row));
    putU16(out, static_cast<unsigned>(column));
    putU16(out, static_cast<unsigned>(xf));
}

// LABELSST points at shared string sst; its length of 10 is the 6 common bytes plus the 32-bit
// index.
void labelCell(std::string& out, int row, int column, int xf, std::uint32_t sst) {
    cellHeader(out, kLabelSst, 10, row, column, xf);
    putU32(out, sst);
}

// NUMBER adds the 8-byte double to the 6 common bytes; dates are numbers too, shown through a date
// XF.
void numberCell(std::string& out, int row, int column, int xf, double value) {
    cellHeader(out, kNumber, 14, row, column, xf);
    putF64(out, value);
}

// BOOLERR: the value byte, then 0, which marks a boolean rather than an error code.
void booleanCell(std::string& out, int row, int column, int xf, bool value) {
    cellHeader(out, kBoolErr, 8, row, column, xf);
    putU8(out, value ? 1 : 0);
    putU8(out, 0);
}

// Column widths: the grid's pixels at about 7 pixels a character of the default font, in 1/256 of a
// character.
unsigned columnWidthUnits(int pixels) {
    // Example: 100 pixels gives (25600 + 3) / 7 = 3657 units, about 14.3 characters; widths below
    // 8 pixels count as 8, and the result stays between 1 and 255 characters.
    const long units = (static_cast<long>(std::max(pixels, 8)) * 256 + 3) / 7;
    return static_cast<unsigned>(std::clamp(units, 256L, 255L * 256L));
}

// Build must run once before Size and Emit; every sheet's cell records are kept in memory, and
// only the container around them is streamed.
class TWorkbookBuilder {
public:
    TWorkbookBuilder(const TViewTable& table, std::vector<std::string>& notes)
        : m_table(table), m_notes(notes) {}

    // Reads the rows and builds the globals and the sheets; then Size() and Emit() give the stream.
    void Build();
    std::uint64_t Size() const;
    void Emit(const std::function<void(std::string_view)>& write) const;

private:
    // Converts to UTF-16 cut at kXlsMaxCellChars, counts any cut for the notes, and returns the
    // shared-string number.
    std::uint32_t text(std::string_view utf8);
    void startSheet();
    void addRow(const TViewRow& row);
    std::string sheetPrologue(const TSheet& sheet) const;
    void buildGlobals();

    const TViewTable& m_table;
    // The caller's notes; the builder only appends to them.
    std::vector<std::string>& m_notes;
    // The number of columns written: the table's count capped at kXlsMaxColumns.
    int m_columns = 0;
    TSharedStrings m_strings;
    // Shared-string numbers of the captions, repeated as row 0 of every sheet.
    std::vector<std::uint32_t> m_header;
    std::vector<TSheet> m_sheets;
    // A conversion buffer reused by every call to text().
    std::u16string m_scratch;
    int m_cutTexts = 0;
    std::string m_globals;
    // WINDOW2 and EOF, identical for every sheet, so they are built once.
    std::string m_sheetEnd;
};

std::uint32_t TWorkbookBuilder::text(std::string_view utf8) {
    if (toUtf16(utf8, m_scratch, kXlsMaxCellChars))
        ++m_cutTexts;
    return m_strings.Add(m_scratch);
}

void TWorkbookBuilder::startSheet() {
    TSheet sheet;
    // Sheets are numbered from 1, so only the first takes the plain title.
    sheet.Name = sheetName(m_table.Title, static_cast<int>(m_sheets.size()) + 1);
    sheet.Rows = 1;
    m_sheets.push_back(std::move(sheet));
}

void TWorkbookBuilder::addRow(const TViewRow& row) {
    // Once the current sheet holds kXlsMaxRowsPerSheet rows, header included, the row goes onto a
    // new sheet, which starts again at row 1 under its own copy of the header.
    if (m_sheets.back().Rows >= kXlsMaxRowsPerSheet)
        startSheet();
    TSheet& sheet = m_sheets.back();
    // r is the row number within the current sheet, not within the view.
    const int r = sheet.Rows++;
    std::string& out = sheet.Cells;
    // A group row writes only its caption, bold in column 0 and indented by level (level 1 has no
    // indent); a group with an empty caption, or a table without columns, still takes a row but
    // leaves it empty.
    if (row.IsGroup) {
        if (!row.GroupCaption.empty() && m_columns > 0)
            labelCell(out, r, 0, xfBold(row.Level - 1), text(row.GroupCaption));
        return;
    }
    // Cells past the written columns are ignored; a row with fewer cells leaves the rest blank.
    const int count = std::min(m_columns, static_cast<int>(row.Cells.size()));
    for (int c = 0; c < count; ++c) {
        const TViewCell& cell = row.Cells[static_cast<std::size_t>(c)];
        const EViewCellKind kind = m_table.Columns[static_cast<std::size_t>(c)].Kind;
        // Only the first column is indented by the row's level: level 2 gives xfText(1), which is
        // XF 16.
        const int xf = c == 0 && row.Level > 0 ? xfText(row.Level - 1) : xfText(0);
        // A value is used only when present, finite and in a typed column; missing, NaN or
        // infinite values and Text columns fall through to the cell's text.
        if (cell.HasValue && std::isfinite(cell.Value) && kind != EViewCellKind::Text) {
            if (kind == EViewCellKind::Boolean) {
                booleanCell(out, r, c, xf, cell.Value != 0);
                continue;
            }
            if (kind == EViewCellKind::Number) {
                numberCell(out, r, c, xf, cell.Value);
                continue;
            }
            // Dates from 1 January 1900 on; earlier ones as the text the grid shows.
            if (cell.Value >= 1) {
                // A whole serial such as 45000 gets the date format, one with a fraction such as
                // 45000.5 the date-time format; neither XF carries an indent.
                numberCell(out, r, c, cell.Value == std::floor(cell.Value) ? kXfDate : kXfDateTime,
                           cell.Value);
                continue;
            }
        }
        // An empty text writes no record, so the cell stays blank instead of holding an empty
        // shared string.
        if (!cell.Text.empty())
            labelCell(out, r, c, xf, text(cell.Text));
    }
}

void TWorkbookBuilder::Build() {
    // Order matters: captions become the first shared strings, one sheet is opened, every row is
    // added, the lookup is dropped, notes are added, the sheet end is built, and buildGlobals runs
    // last because it needs the full string table and every sheet's size.
    const int columns = static_cast<int>(m_table.Columns.size());
    m_columns = std::min(columns, kXlsMaxColumns);
    // Columns past the cap are dropped from every row, and one note gives both counts.
    if (columns > kXlsMaxColumns)
        m_notes.push_back("The view has " + std::to_string(columns) + " columns; only the first " +
                          std::to_string(kXlsMaxColumns) + " were exported.");
    for (int c = 0; c < m_columns; ++c)
        m_header.push_back(text(m_table.Columns[static_cast<std::size_t>(c)].Caption));
    // A sheet is opened even when there are no rows, so the workbook always has at least one sheet
    // with its header row.
    startSheet();
    // A table without a row source gives the header row alone.
    if (m_table.Rows) {
        // One row object is reused for every GetRow call.
        TViewRow row;
        const int count = m_table.Rows->RowCount();
        for (int i = 0; i < count; ++i) {
            m_table.Rows->GetRow(i, row);
            addRow(row);
        }
    }
    // No text may be added after this point, since Add relies on the index.
    m_strings.DropIndex();
    if (m_cutTexts > 0)
        m_notes.push_back(std::to_string(m_cutTexts) + (m_cutTexts == 1 ? " text was" : " texts were") +
                          " longer than " + std::to_string(kXlsMaxCellChars) + " characters and cut.");
    if (m_sheets.size() > 1)
        m_notes.push_back("The view has more rows than a sheet holds; it was written on " +
                          std::to_string(m_sheets.size()) + " sheets.");
    std::string window2;
    putU16(window2, 0x00B6); // gridlines, headers, zeros, outline symbols
    putU16(window2, 0);
    putU16(window2, 0);
    putU32(window2, 64); // automatic gridline colour
    putU16(window2, 0);
    putU16(window2, 0);
    putU32(window2, 0);
    record(m_sheetEnd, kWindow2, window2);
    record(m_sheetEnd, kEof, {});
    buildGlobals();
}

// The sheet's start: BOF, one COLINFO with the width of each column, DIMENSIONS, and the bold
// header cells in row 0. buildGlobals, Size and Emit each rebuild it, and it depends only on the
// sheet and m_columns, so all three agree on its length.
std::string TWorkbookBuilder::sheetPrologue(const TSheet& sheet) const {
    std::string out;
    record(out, kBof, bofRecord(0x10));
    for (int c = 0; c < m_columns; ++c) {
        std::string info;
        putU16(info, static_cast<unsigned>(c));
        putU16(info, static_cast<unsigned>(c));
        putU16(info, columnWidthUnits(m_table.Columns[static_cast<std::size_t>(c)].Width));
        putU16(info, static_cast<unsigned>(xfText(0)));
        putU16(info, 0);
        putU16(info, 0);
        record(out, kColInfo, info);
    }
    std::string dimensions;
    putU32(dimensions, 0);
    // DIMENSIONS holds the first row, the last row plus one, the first column and the last column
    // plus one; a sheet without columns reports no rows, since none of its cells were written.
    putU32(dimensions, static_cast<std::uint32_t>(m_columns > 0 ? sheet.Rows : 0));
    putU16(dimensions, 0);
    putU16(dimensions, static_cast<unsigned>(m_columns));
    putU16(dimensions, 0);
    record(out, kDimensions, dimensions);
    for (int c = 0; c < m_columns; ++c)
        labelCell(out, 0, c, xfBold(0), m_header[static_cast<std::size_t>(c)]);
    return out;
}

// The globals in order: BOF, code page, date mode, window, fonts, formats, XFs, style, one
// BOUNDSHEET per sheet, the shared strings with their EXTSST index, and EOF.
void TWorkbookBuilder::buildGlobals() {
    std::string& g = m_globals;
    record(g, kBof, bofRecord(0x05));
    {
        std::string p;
        putU16(p, 1200); // UTF-16
        record(g, kCodePage, p);
    }
    {
        std::string p;
        putU16(p, 0); // dates count from 1900
        record(g, kDateMode, p);
    }
    {
        std::string w;
        putU16(w, 0x0168);
        putU16(w, 0x001E);
        putU16(w, 0x3A5C);
        putU16(w, 0x2328);
        putU16(w, 0x0038);
        putU16(w, 0);     // first visible sheet
        putU16(w, 0);     // selected sheet
        putU16(w, 1);     // one selected
        putU16(w, 0x258); // tab bar ratio
        record(g, kWindow1, w);
    }
    // Font 1 is the bold one; the program numbers fonts 0, 1, 2, 3, 5 ... so four come first.
    record(g, kFont, fontRecord(false));
    record(g, kFont, fontRecord(true));
    record(g, kFont, fontRecord(false));
    record(g, kFont, fontRecord(false));
    record(g, kFormat, formatRecord(kFormatDate, "yyyy-mm-dd"));
    record(g, kFormat, formatRecord(kFormatDateTime, "yyyy-mm-dd hh:mm"));
    // Fifteen style XFs, then the cell XFs in the order the xf constants assume; changing the
    // order or a count moves every cell's format.
    for (int i = 0; i < kStyleXfCount; ++i)
        record(g, kXf, xfRecord(0, 0, true, 0));
    for (int indent = 0; indent <= kMaxIndent; ++indent)
        record(g, kXf, xfRecord(0, 0, false, indent));
    for (int indent = 0; indent <= kMaxIndent; ++indent)
        record(g, kXf, xfRecord(1, 0, false, indent));
    record(g, kXf, xfRecord(0, kFormatDate, false, 0));
    record(g, kXf, xfRecord(0, kFormatDateTime, false, 0));
    {
        std::string s;
        putU16(s, 0x8000); // built-in style of XF 0: Normal
        putU8(s, 0);
        putU8(s, 0xFF);
        record(g, kStyle, s);
    }
    std::vector<std::size_t> sheetOffsetAt;
    for (const TSheet& sheet : m_sheets) {
        std::u16string name;
        toUtf16(sheet.Name, name, 31);
        std::string b;
        // The BOUNDSHEET's first field, 4 bytes into the record after its header, is the offset of
        // that sheet's BOF in the stream; it is filled in at the end once every sheet's size is
        // known.
        sheetOffsetAt.push_back(g.size() + 4);
        putU32(b, 0); // patched below
        putU8(b, 0);  // visible
        putU8(b, 0);  // worksheet
        // The name as a one-byte character count, the flag 1 for 16-bit characters, then the
        // units.
        putU8(b, static_cast<unsigned>(name.size()));
        putU8(b, 1);
        for (const char16_t unit : name)
            putU16(b, unit);
        record(g, kBoundSheet, b);
    }

    // The shared strings: a string's header (length and flags) never splits; its characters may, and
    // the part in the next CONTINUE record starts with the flags byte again.
    const std::uint32_t unique = m_strings.Unique();
    // The EXTSST notes one string out of every perBucket, never fewer than 8: 500 strings give 8,
    // and 2000 give (2000 + 127) / 128 = 16.
    const std::uint32_t perBucket = std::max<std::uint32_t>(8, (unique + 127) / 128);
    std::string extsst;
    putU16(extsst, perBucket);
    // The SST is written straight into g with a zero length that nextRecord or the final patch
    // fills in; recordStart always marks the header of the record being filled.
    std::size_t recordStart = g.size();
    putU16(g, kSst);
    putU16(g, 0);
    putU32(g, m_strings.Total());
    putU32(g, unique);
    // The payload of the current record so far, without its 4-byte header.
    const auto recordLength = [&] { return g.size() - recordStart - 4; };
    const auto nextRecord = [&] {
        // Closes the current record by patching its length, then opens a CONTINUE with a
        // placeholder length.
        patchU16(g, recordStart + 2, static_cast<unsigned>(recordLength()));
        recordStart = g.size();
        putU16(g, kContinue);
        putU16(g, 0);
    };
    for (std::uint32_t i = 0; i < unique; ++i) {
        const std::string_view bytes = m_strings.Bytes(i);
        // A string's 3-byte header, plus its first character when it has one, must fit in the
        // current record; otherwise a CONTINUE starts before the string.
        if (kMaxRecordData - recordLength() < 3 + (bytes.empty() ? 0 : 2))
            nextRecord();
        // Each bucket records the string's offset in the stream, which the globals begin, and its
        // offset within the current record.
        if (i % perBucket == 0) {
            putU32(extsst, static_cast<std::uint32_t>(g.size()));
            putU16(extsst, static_cast<unsigned>(g.size() - recordStart));
            putU16(extsst, 0);
        }
        // The length in characters, half the byte count, then flag 1 for 16-bit characters.
        putU16(g, static_cast<unsigned>(bytes.size() / 2));
        putU8(g, 1); // UTF-16
        std::size_t done = 0;
        while (done < bytes.size()) {
            // Room is rounded down to an even number so no UTF-16 unit is split between records.
            std::size_t room = (kMaxRecordData - recordLength()) & ~std::size_t{1};
            // When the record is full, the rest goes into a new CONTINUE that needs its flag byte
            // first, so room is measured again after it.
            if (room == 0) {
                nextRecord();
                putU8(g, 1);
                room = (kMaxRecordData - recordLength()) & ~std::size_t{1};
            }
            const std::size_t part = std::min(room, bytes.size() - done);
            g.append(bytes.substr(done, part));
            done += part;
        }
    }
    // The last SST or CONTINUE record gets its length here.
    patchU16(g, recordStart + 2, static_cast<unsigned>(recordLength()));
    record(g, kExtSst, extsst);
    record(g, kEof, {});

    // Sheets follow the globals back to back, so each BOF offset is the globals' size plus the
    // sizes of the earlier sheets: with 5000 bytes of globals and a first sheet of 12000, the
    // second sheet starts at 17000.
    std::uint64_t offset = g.size();
    for (std::size_t s = 0; s < m_sheets.size(); ++s) {
        patchU32(g, sheetOffsetAt[s], static_cast<std::uint32_t>(offset));
        offset += sheetPrologue(m_sheets[s]).size() + m_sheets[s].Cells.size() + m_sheetEnd.size();
    }
}

// Must equal the bytes Emit writes, since the container's sizes and padding are computed from it
// before Emit runs.
std::uint64_t TWorkbookBuilder::Size() const {
    std::uint64_t size = m_globals.size();
    for (const TSheet& sheet : m_sheets)
        size += sheetPrologue(sheet).size() + sheet.Cells.size() + m_sheetEnd.size();
    return size;
}

// Globals first, then each sheet's prologue, cells and end, the order the BOUNDSHEET offsets were
// computed in.
void TWorkbookBuilder::Emit(const std::function<void(std::string_view)>& write) const {
    write(m_globals);
    for (const TSheet& sheet : m_sheets) {
        write(sheetPrologue(sheet));
        write(sheet.Cells);
        write(m_sheetEnd);
    }
}

// ---- the compound file -------------------------------------------------------------------------

constexpr std::uint32_t kFreeSector = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD,
                        kDifatSector = 0xFFFFFFFC, kNoStream = 0xFFFFFFFF;
// Version 3 compound files use 512-byte sectors.
constexpr std::size_t kSectorSize = 512;
// Smaller streams would belong in the mini stream; the workbook stream is padded up to this size
// so it always sits in regular sectors and needs no mini FAT.
constexpr std::uint64_t kMiniStreamCutoff = 4096;

// A 128-byte directory entry: the name padded to 64 bytes, its byte length with the terminating
// null ("Workbook" gives 18), type, colour, the two sibling links and the child, zeroed class,
// state and times, then start sector and size.
std::string directoryEntry(const std::u16string& name, unsigned type, std::uint32_t child,
                           std::uint32_t start, std::uint32_t size) {
    std::string e;
    for (const char16_t unit : name)
        putU16(e, unit);
    e.resize(64, '\0');
    putU16(e, name.empty() ? 0 : static_cast<unsigned>((name.size() + 1) * 2));
    putU8(e, type);
    putU8(e, 1); // black
    putU32(e, kNoStream);
    putU32(e, kNoStream);
    putU32(e, child);
    e.append(16 + 4 + 8 + 8, '\0'); // class, state, times
    putU32(e, start);
    putU32(e, size);
    putU32(e, 0);
    return e;
}

// Writes the container around a stream of streamSize bytes that emit produces.
void writeCompoundFile(std::uint64_t dataSize,
                       const std::function<void(const std::function<void(std::string_view)>&)>& emit,
                       const std::function<void(std::string_view)>& write) {
    // Example: 100000 bytes need 196 stream sectors; one FAT sector covers only 128 sectors, fewer
    // than 196 + 1 + 1, so the loop settles on 2 FAT sectors and no DIFAT: FAT at 0 and 1,
    // directory at 2, stream from 3 to 198.
    const std::uint64_t streamSize = std::max(dataSize, kMiniStreamCutoff);
    // The directory entry holds a 32-bit size, so a stream this large ends the export with
    // EWriteError before anything is written.
    if (streamSize > 0xFFFFFFFFULL - kSectorSize)
        throw EWriteError("The view is too large for a spreadsheet file.");
    const auto streamSectors = static_cast<std::uint32_t>((streamSize + kSectorSize - 1) / kSectorSize);
    // FAT sectors f and DIFAT sectors d: the FAT covers every sector, its own and the DIFAT's too.
    std::uint32_t fat = 1;
    std::uint32_t difat = 0;
    // More FAT sectors raise the sector count, which may need more FAT again; the loop stops once
    // fat covers every sector. The header lists 109 FAT sectors, and each DIFAT sector lists 127
    // more.
    for (;;) {
        difat = fat > 109 ? (fat - 109 + 126) / 127 : 0;
        const std::uint64_t sectors = std::uint64_t{streamSectors} + 1 + fat + difat;
        const auto needed = static_cast<std::uint32_t>((sectors + 127) / 128);
        if (needed <= fat)
            break;
        fat = needed;
    }
    // Layout: FAT sectors from 0, then the DIFAT sectors, the single directory sector, and the
    // stream in consecutive sectors.
    const std::uint32_t firstDifat = fat;
    const std::uint32_t directorySector = fat + difat;
    const std::uint32_t firstStream = directorySector + 1;
    const std::uint32_t totalSectors = firstStream + streamSectors;

    // The 512-byte header: the fixed 8-byte signature, class id, versions, byte order, sector
    // shifts, counts and starting sectors, then the first 109 FAT sector numbers.
    std::string header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(16, '\0');
    putU16(header, 0x003E);
    putU16(header, 0x0003);
    putU16(header, 0xFFFE);
    putU16(header, 9); // 512-byte sectors
    putU16(header, 6); // 64-byte mini sectors
    header.append(6, '\0');
    putU32(header, 0); // directory sectors (version 3: 0)
    putU32(header, fat);
    putU32(header, directorySector);
    putU32(header, 0);
    putU32(header, static_cast<std::uint32_t>(kMiniStreamCutoff));
    putU32(header, kEndOfChain); // no mini FAT
    putU32(header, 0);
    putU32(header, difat > 0 ? firstDifat : kEndOfChain);
    putU32(header, difat);
    // FAT sectors are numbered from 0, so each header slot below fat simply holds its own index.
    for (std::uint32_t i = 0; i < 109; ++i)
        putU32(header, i < fat ? i : kFreeSector);
    write(header);

    // The FAT, one sector at a time.
    std::string sector;
    // The FAT marks FAT and DIFAT sectors as such, makes the directory a one-sector chain, and
    // links each stream sector to the next, the last ending the chain; entries past totalSectors
    // are free.
    for (std::uint32_t s = 0; s < fat; ++s) {
        sector.clear();
        for (std::uint32_t k = 0; k < 128; ++k) {
            const std::uint32_t n = s * 128 + k;
            std::uint32_t entry = kFreeSector;
            if (n < fat)
                entry = kFatSector;
            else if (n < directorySector)
                entry = kDifatSector;
            else if (n == directorySector)
                entry = kEndOfChain;
            else if (n < totalSectors)
                entry = n + 1 == totalSectors ? kEndOfChain : n + 1;
            putU32(sector, entry);
        }
        write(sector);
    }
    // The DIFAT sectors: 127 FAT sector numbers each and the next DIFAT sector.
    for (std::uint32_t d = 0; d < difat; ++d) {
        sector.clear();
        // DIFAT sector d lists the FAT sectors from 109 + 127·d on; unused slots are free and the
        // last slot links to the next DIFAT sector.
        for (std::uint32_t k = 0; k < 127; ++k) {
            const std::uint32_t n = 109 + d * 127 + k;
            putU32(sector, n < fat ? n : kFreeSector);
        }
        putU32(sector, d + 1 < difat ? firstDifat + d + 1 : kEndOfChain);
        write(sector);
    }
    sector.clear();
    // The root (type 5) has entry 1, the Workbook stream (type 2) at firstStream, as its child;
    // the root's own stream is empty because there is no mini stream, and two empty entries fill
    // out the 512-byte sector.
    sector += directoryEntry(u"Root Entry", 5, 1, kEndOfChain, 0);
    sector += directoryEntry(u"Workbook", 2, kNoStream, firstStream, static_cast<std::uint32_t>(streamSize));
    sector += directoryEntry(u"", 0, kNoStream, 0, 0);
    sector += directoryEntry(u"", 0, kNoStream, 0, 0);
    write(sector);

    // The workbook bytes written here must number exactly dataSize, or the recorded size and the
    // padding would not match them.
    emit(write);
    // Zeros fill up to the end of the last stream sector: 100000 bytes in 196 sectors take 352,
    // while 1000 bytes, raised to 4096, take 3096.
    const std::uint64_t padding = std::uint64_t{streamSectors} * kSectorSize - dataSize;
    const std::string zeros(kSectorSize, '\0');
    for (std::uint64_t left = padding; left > 0;) {
        const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(left, kSectorSize));
        write(std::string_view(zeros).substr(0, part));
        left -= part;
    }
}

// The workbook is built in memory first; the container is then written around it, with the builder
// emitting its bytes after the directory sector.
void writeWorkbook(const TViewTable& table, std::vector<std::string>& notes,
                   const std::function<void(std::string_view)>& write) {
    TWorkbookBuilder builder(table, notes);
    builder.Build();
    writeCompoundFile(
        builder.Size(), [&builder](const std::function<void(std::string_view)>& out) { builder.Emit(out); },
        write);
}

} // namespace

// Streams the file's bytes into file through its Write, in the order they are produced.
void writeXlsWorkbook(const TViewTable& table, TAtomicFileWriter& file, std::vector<std::string>& notes) {
    writeWorkbook(table, notes, [&file](std::string_view bytes) { file.Write(bytes.data(), bytes.size()); });
}

// The same bytes collected into a string.
std::string xlsWorkbookBytes(const TViewTable& table, std::vector<std::string>& notes) {
    std::string out;
    writeWorkbook(table, notes, [&out](std::string_view bytes) { out.append(bytes); });
    return out;
}

} // namespace qel
