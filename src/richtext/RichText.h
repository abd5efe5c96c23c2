#pragma once

// Formatted notes. A task keeps its note as RTF, as the rich-text editors of the platform the file
// format comes from write it. This library reads such text into a small model of paragraphs and
// formatted runs, and writes the model back as RTF, without Qt (the note editor turns the model into
// a QTextDocument and back). Reading never fails: damaged, huge or absurdly nested input gives as
// much text as can be read.
//
// The model keeps what the note editor can show and edit: per paragraph its alignment and whether it
// is a bullet item; per run of text its font family, size, colour, bold, italic and underline.
// Everything else of the RTF (styles, tables, pictures, fields' instructions, page layout) is
// dropped on reading; the text of tables and fields is kept.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel::rtf {

struct TColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const TColor&) const = default;
};

// Font sizes of RTF count half points: 20 is 10 pt. Sizes keep to [kMinHalfPoints, kMaxHalfPoints].
inline constexpr int kMinHalfPoints = 1;
inline constexpr int kMaxHalfPoints = 3276;
inline constexpr int kDefaultHalfPoints = 20;
// Longer font names are cut (on a character boundary) when read and when normalised.
inline constexpr std::size_t kMaxFontNameBytes = 64;

struct TCharFormat {
    std::string font = "Arial"; // font family name, UTF-8; empty when the text names none
    int halfPoints = kDefaultHalfPoints;
    std::optional<TColor> color; // none: the automatic colour (the editor's text colour)
    bool bold = false;
    bool italic = false;
    bool underline = false;

    double points() const { return halfPoints / 2.0; }
    bool operator==(const TCharFormat&) const = default;
};

// A piece of a paragraph in one format. The text is UTF-8; "\t" is a tab and "\n" a line break
// inside the paragraph.
struct TRun {
    std::string text;
    TCharFormat format;
    bool operator==(const TRun&) const = default;
};

enum class EAlignment { Left, Center, Right, Justify };

struct TParagraph {
    EAlignment alignment = EAlignment::Left;
    bool bullet = false;
    std::vector<TRun> runs;
    bool operator==(const TParagraph&) const = default;
};

struct TRichText {
    std::vector<TParagraph> paragraphs;
    bool operator==(const TRichText&) const = default;
};

// Reads RTF. Never throws; any bytes give a text (input that is not RTF at all is read as the
// text of an RTF body). The result is normalised (see normalized()).
TRichText readRtf(std::string_view rtf);

// Writes the text as the rich-text edit control writes it: Windows-1252 header, font table, colour
// table, "\uc1", characters outside Windows-1252 as "\uN?". Reading the result gives
// normalized(text) back, and writing that gives the same bytes again.
std::string writeRtf(const TRichText& text);

// The paragraphs' text joined by "\n".
std::string plainText(const TRichText& text);

// One paragraph per line of the text ("\n" separates them, a "\r" before it is dropped), every run
// in the given format. The empty text has no paragraphs.
TRichText fromPlainText(std::string_view text, const TCharFormat& format = {});

// True when the bytes start (after blanks and a UTF-8 byte order mark) with "{\rtf".
bool looksLikeRtf(std::string_view bytes);

// The form reading gives: texts and font names as valid UTF-8 without NUL (bad bytes become
// U+FFFD), font names cut to kMaxFontNameBytes, sizes clamped, unknown alignments left, empty runs
// dropped and neighbouring runs in the same format merged.
TRichText normalized(const TRichText& text);

} // namespace qel::rtf
