#pragma once

// Formatted notes in a Qt text document. A task keeps its note twice: as plain text lines (`Note`)
// and as RTF (`RichNote`). The Qt-free RTF reader and writer (richtext/RichText.h) turn the RTF into
// a model of paragraphs and formatted runs; this bridge turns that model into a QTextDocument and
// back:
//
//   model                      QTextDocument
//   paragraph                  block; alignment left/centre/right/justify
//   bullet paragraph           block in a QTextList of disc style (neighbouring bullets share one)
//   run                        fragment: font family, point size (half points / 2), foreground
//                              colour (none: the editor's text colour), bold, italic, underline
//   "\t" in a run              tab
//   "\n" in a run              QChar::LineSeparator (a line break inside the paragraph)
//
// Reading a document back gives the model the document shows, so document -> RTF -> document ->
// RTF gives the same bytes. A note without RTF (the rich note is empty, or holds the plain text as
// files of old versions do) is shown as plain text in the document's default font.

#include "model/TMInterface.h"
#include "richtext/RichText.h"

#include <string>
#include <string_view>

class QTextDocument;

namespace qel {

// Replaces the document's content with the model, as one step that cannot be undone.
void loadRichText(QTextDocument& document, const rtf::TRichText& text);
// The model of what the document shows.
rtf::TRichText richTextOf(const QTextDocument& document);

// Replaces the document's content with the RTF (or, when the bytes are not RTF, with them as plain
// text).
void loadRtf(QTextDocument& document, std::string_view rtf);
// The document as RTF.
std::string rtfOf(const QTextDocument& document);

// The note of a task into the document: its rich note when that holds RTF, else its plain note.
void loadNote(QTextDocument& document, const TTextLines& richNote, const TTextLines& plainNote);
// The two forms a task keeps: the plain text lines (one per paragraph and per line break) and the
// RTF, split into lines.
TTextLines plainLinesOf(const QTextDocument& document);
TTextLines rtfLinesOf(const QTextDocument& document);

} // namespace qel
