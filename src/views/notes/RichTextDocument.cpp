/*
 * Converts between the rtf model of paragraphs and formatted runs and a QTextDocument in both
 * directions, and builds the note-level entry points on top. Loading goes through loadRichText or,
 * for bytes that are not RTF, a plain text load; both switch undo off while they work and clear
 * the modified flag afterwards. Reading goes through richTextOf, whose result is normalized, and
 * every text form (RTF string, RTF lines, plain lines) is derived from that one model. Helpers in
 * the anonymous namespace map alignments, character formats and text between the two sides.
 */
#include "views/notes/RichTextDocument.h"

#include "base/Text.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <algorithm>
#include <cmath>

namespace qel {
namespace {

// Left leaves the switch and shares the final return, which also covers any value outside the four
// cases.
Qt::Alignment alignmentOf(rtf::EAlignment alignment) {
    switch (alignment) {
    case rtf::EAlignment::Center:
        return Qt::AlignHCenter;
    case rtf::EAlignment::Right:
        return Qt::AlignRight;
    case rtf::EAlignment::Justify:
        return Qt::AlignJustify;
    case rtf::EAlignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

// The flags are tested as bits in the order centre, right, justify, so the first bit found wins; a
// value with none of them, AlignLeft included, maps to Left.
rtf::EAlignment alignmentOf(Qt::Alignment alignment) {
    if (alignment & Qt::AlignHCenter)
        return rtf::EAlignment::Center;
    if (alignment & Qt::AlignRight)
        return rtf::EAlignment::Right;
    if (alignment & Qt::AlignJustify)
        return rtf::EAlignment::Justify;
    return rtf::EAlignment::Left;
}

// An empty font name leaves the family unset, so the document's default family shows. Without a
// colour no foreground is set and the editor's text colour applies. Bold is always set, to Bold or
// Normal, so a run never keeps a weight from the text before it.
QTextCharFormat charFormatOf(const rtf::TCharFormat& format) {
    QTextCharFormat out;
    if (!format.font.empty())
        out.setFontFamilies(QStringList{QString::fromStdString(format.font)});
    out.setFontPointSize(format.points());
    if (format.color)
        out.setForeground(QColor(format.color->red, format.color->green, format.color->blue));
    out.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    out.setFontItalic(format.italic);
    out.setFontUnderline(format.underline);
    return out;
}

// The size comes from the fragment's point size, else the fallback font's, else kDefaultHalfPoints
// / 2. It is stored as rounded half points within the model's range: 10.3 pt gives lround(20.6) =
// 21.
rtf::TCharFormat charFormatOf(const QTextCharFormat& format, const QFont& fallback) {
    rtf::TCharFormat out;
    const QStringList families = format.fontFamilies().toStringList();
    out.font = families.isEmpty() ? std::string() : families.front().toStdString();
    double points = format.fontPointSize();
    if (points <= 0)
        points = fallback.pointSizeF() > 0 ? fallback.pointSizeF() : rtf::kDefaultHalfPoints / 2.0;
    out.halfPoints =
        std::clamp(static_cast<int>(std::lround(points * 2)), rtf::kMinHalfPoints, rtf::kMaxHalfPoints);
    // A colour is kept only when the fragment sets a foreground brush of its own; otherwise the
    // run has no colour and the editor's colour applies when it is loaded again.
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush) {
        const QColor color = format.foreground().color();
        out.color =
            rtf::TColor{static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
                        static_cast<std::uint8_t>(color.blue())};
    }
    // Any weight from DemiBold upwards reads as bold, so heavier weights round-trip as plain Bold.
    out.bold = format.fontWeight() >= QFont::DemiBold;
    out.italic = format.fontItalic();
    out.underline = format.fontUnderline();
    return out;
}

// A run's text in the document: line breaks inside the paragraph become line separators.
QString documentText(const std::string& text) {
    QString out = QString::fromStdString(text);
    out.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return out;
}

// A fragment's text in the model: line separators become "\n"; the characters that stand for
// objects (pictures) and paragraph separators inside a fragment have no place there.
std::string modelText(QString text) {
    // The text is returned as UTF-8 after the replacements.
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.remove(QChar::ObjectReplacementCharacter);
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text.toStdString();
}

} // namespace

// clear() leaves one empty block, so the first paragraph takes over that block through
// setBlockFormat and every later one is added with insertBlock. A model without paragraphs
// therefore leaves a single empty block. The previous undo setting is restored afterwards, and the
// load itself leaves no undo step.
void loadRichText(QTextDocument& document, const rtf::TRichText& text) {
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    QTextList* list = nullptr;
    bool first = true;
    for (const rtf::TParagraph& paragraph : text.paragraphs) {
        QTextBlockFormat blockFormat;
        blockFormat.setAlignment(alignmentOf(paragraph.alignment));
        // The block's character format is the first run's, so typing into an empty paragraph uses
        // that run's font; a paragraph without runs gets the default format.
        const QTextCharFormat blockCharFormat =
            paragraph.runs.empty() ? QTextCharFormat() : charFormatOf(paragraph.runs.front().format);
        if (first) {
            cursor.setBlockFormat(blockFormat);
            cursor.setBlockCharFormat(blockCharFormat);
        } else {
            cursor.insertBlock(blockFormat, blockCharFormat);
        }
        first = false;
        // createList turns the current block into a new list, and later bullet blocks are added to
        // it. A non-bullet paragraph resets the pointer, so the next bullet starts a new list.
        if (paragraph.bullet) {
            // Neighbouring bullet paragraphs are the items of one list.
            if (list)
                list->add(cursor.block());
            else
                list = cursor.createList(QTextListFormat::ListDisc);
        } else {
            list = nullptr;
        }
        for (const rtf::TRun& run : paragraph.runs)
            cursor.insertText(documentText(run.text), charFormatOf(run.format));
    }
    cursor.endEditBlock();
    document.setUndoRedoEnabled(undo);
    document.setModified(false);
}

// Each block becomes a paragraph, and every list style other than a disc reads as no bullet. Runs
// whose text is empty after modelText are dropped, such as a fragment holding only a picture, so
// their paragraph keeps only its other runs.
rtf::TRichText richTextOf(const QTextDocument& document) {
    rtf::TRichText out;
    // The empty document (one empty paragraph without list or alignment) is the empty note.
    if (document.blockCount() == 1 && document.isEmpty()) {
        const QTextBlock only = document.begin();
        if (!only.textList() && alignmentOf(only.blockFormat().alignment()) == rtf::EAlignment::Left)
            return out;
    }
    // The fallback gives a size to fragments that carry no point size of their own.
    const QFont fallback = document.defaultFont();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        rtf::TParagraph paragraph;
        paragraph.alignment = alignmentOf(block.blockFormat().alignment());
        const QTextList* list = block.textList();
        paragraph.bullet = list && list->format().style() == QTextListFormat::ListDisc;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            rtf::TRun run{modelText(fragment.text()), charFormatOf(fragment.charFormat(), fallback)};
            if (!run.text.empty())
                paragraph.runs.push_back(std::move(run));
        }
        out.paragraphs.push_back(std::move(paragraph));
    }
    return rtf::normalized(out);
}

namespace {

// Plain text, one paragraph per line, in the document's default font.
void loadPlainText(QTextDocument& document, std::string_view text) {
    // setPlainText makes one block per "\n"-separated line. Undo is switched off around the load
    // so it leaves no undo step, and the previous setting is restored afterwards.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    document.setUndoRedoEnabled(undo);
    document.setModified(false);
}

} // namespace

// Only the content of the bytes decides which loader runs, not where they came from.
void loadRtf(QTextDocument& document, std::string_view rtf) {
    if (rtf::looksLikeRtf(rtf))
        loadRichText(document, rtf::readRtf(rtf));
    else
        loadPlainText(document, rtf);
}

std::string rtfOf(const QTextDocument& document) {
    return rtf::writeRtf(richTextOf(document));
}

// The rich lines are joined and tested as a whole. If they are not RTF, the plain lines are loaded
// instead, and an empty plain note leaves an empty document.
void loadNote(QTextDocument& document, const TTextLines& richNote, const TTextLines& plainNote) {
    const std::string rich = joinLines(richNote);
    if (rtf::looksLikeRtf(rich)) {
        loadRichText(document, rtf::readRtf(rich));
        return;
    }
    // No RTF: the plain note, one paragraph per line.
    std::string plain;
    // The lines are joined with "\n" and no trailing newline: {"a", "b"} gives "a\nb", and a
    // single empty line gives "".
    for (std::size_t i = 0; i < plainNote.size(); ++i) {
        if (i > 0)
            plain += '\n';
        plain += plainNote[i];
    }
    loadPlainText(document, plain);
}

// The plain text is taken from the model of what the document shows, not from the document's own
// text, so pictures and other objects leave no mark in it.
TTextLines plainLinesOf(const QTextDocument& document) {
    return splitLines(rtf::plainText(richTextOf(document)));
}

TTextLines rtfLinesOf(const QTextDocument& document) {
    return splitLines(rtfOf(document));
}

} // namespace qel
