// Formatted notes in a text document: what a user sees of the RTF fixtures, the plain notes of old
// files, and the way back to RTF, which must not drift.

#include "views/notes/RichTextDocument.h"

#include "NoteTestSupport.h"

#include <QTextDocument>
#include <QTextList>
#include <gtest/gtest.h>

namespace qel::test {
namespace {

// Loads the WordPad fixture and checks what a reader sees. That covers the title's alignment,
// weight, size and family, the style and colour of each run, and the bullet list. It also covers
// the tab, the line break inside a paragraph, the justification and the block and line counts.
TEST(RichTextDocument, WordPadNoteShowsItsFormats) {
    guiApplication();
    QTextDocument document;
    loadRtf(document, rtfFixture("wordpad-note.rtf"));

    const Shown title = findShown(document, QStringLiteral("Shopping list"));
    ASSERT_TRUE(title.found);
    EXPECT_EQ(title.block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(title.format.fontWeight(), QFont::Bold);
    // The title is 16 pt, while every run below is expected at 11 pt.
    EXPECT_EQ(title.format.fontPointSize(), 16);
    EXPECT_EQ(title.format.fontFamilies().toStringList(), QStringList{QStringLiteral("Calibri")});

    struct Case {
        const char* text;
        bool bold, italic, underline;
        QColor color; // invalid: the editor's text colour
    };
    const Case runs[] = {
        {"Buy ", false, false, false, {}},
        {"fresh", false, true, false, {}},
        {"not", false, false, true, {}},
        {"red", false, false, false, QColor(255, 0, 0)},
        {"or blue", false, false, false, QColor(0, 112, 192)},
    };
    for (const Case& c : runs) {
        SCOPED_TRACE(c.text);
        // findShown looks up the run by its text; found guards the checks that follow.
        const Shown shown = findShown(document, QLatin1String(c.text));
        ASSERT_TRUE(shown.found);
        // Using >= lets any weight from Bold up count as bold.
        EXPECT_EQ(shown.format.fontWeight() >= QFont::Bold, c.bold);
        EXPECT_EQ(shown.format.fontItalic(), c.italic);
        EXPECT_EQ(shown.format.fontUnderline(), c.underline);
        EXPECT_EQ(shown.format.fontPointSize(), 11);
        if (c.color.isValid())
            EXPECT_EQ(shown.format.foreground().color(), c.color);
        else
            EXPECT_FALSE(shown.format.hasProperty(QTextFormat::ForegroundBrush));
    }

    // The two bullet paragraphs are the items of one disc list.
    const Shown milk = findShown(document, QStringLiteral("Milk"));
    // The UTF-8 literal holds an e with an acute accent, matching the text stored in the fixture.
    const Shown cafe = findShown(document, QString::fromUtf8("Caf\u00e9 au lait"));
    ASSERT_TRUE(milk.found && cafe.found);
    ASSERT_NE(milk.block.textList(), nullptr);
    EXPECT_EQ(milk.block.textList(), cafe.block.textList());
    EXPECT_EQ(milk.block.textList()->format().style(), QTextListFormat::ListDisc);
    // A count of 2 means the list holds both bullet items and nothing else; the "Buy" paragraph
    // stays outside any list.
    EXPECT_EQ(milk.block.textList()->count(), 2);
    EXPECT_EQ(findShown(document, QStringLiteral("Buy")).block.textList(), nullptr);

    const Shown signedBy = findShown(document, QStringLiteral("Signed"));
    // A tab stays inside the block text as a tab character.
    EXPECT_EQ(signedBy.block.text(), QStringLiteral("Signed\tM."));
    EXPECT_EQ(signedBy.block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    const Shown justified = findShown(document, QStringLiteral("Justified"));
    // A line break within a paragraph is a LineSeparator inside one block, not a new block.
    EXPECT_EQ(justified.block.text(),
              QStringLiteral("Justified text") + QChar(QChar::LineSeparator) + QStringLiteral("second line"));
    EXPECT_EQ(justified.block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);

    // There are six blocks but seven plain lines, because plainLinesOf splits the "Justified"
    // block at its line separator.
    EXPECT_EQ(document.blockCount(), 6);
    EXPECT_EQ(plainLinesOf(document),
              (TTextLines{"Shopping list", "Buy fresh bread, not the red or blue one.", "Milk",
                          "Caf\u00e9 au lait", "Signed\tM.", "Justified text", "second line"}));
}

// This runs on every fixture, including truncated.rtf. Loading must show exactly what readRtf
// reads. After one write the output must be stable: a document reloaded from the written RTF
// writes the same RTF and shows the same text.
TEST(RichTextDocument, EveryFixtureShowsItsModelAndWritesBackStably) {
    guiApplication();
    for (const char* name : {"wordpad-note.rtf", "libreoffice-note.rtf", "unicode-note.rtf",
                             "cyrillic-note.rtf", "truncated.rtf"}) {
        SCOPED_TRACE(name);
        const std::string rtf = rtfFixture(name);
        ASSERT_FALSE(rtf.empty());
        QTextDocument first;
        loadRtf(first, rtf);
        // The document shows exactly what the reader read.
        EXPECT_EQ(richTextOf(first), rtf::readRtf(rtf));
        const std::string written = rtfOf(first);
        QTextDocument second;
        loadRtf(second, written);
        // The second write is compared with the first write, not with the fixture, so the
        // fixture's own spelling need not survive.
        EXPECT_EQ(rtfOf(second), written);
        EXPECT_EQ(second.toPlainText(), first.toPlainText());
    }
}

// One case has no rich lines and the other has rich lines equal to the plain lines, which are not
// RTF. Both must load as plain text, with braces, the tab and the backslash shown literally.
TEST(RichTextDocument, NotesWithoutRtfLoadAsPlainText) {
    guiApplication();
    struct Case {
        const char* what;
        TTextLines rich;
        TTextLines plain;
    };
    const TTextLines lines{"First {line}", "", "second\tline \\ end"};
    const Case cases[] = {
        {"no rich note", {}, lines},
        {"rich note holding the plain text (old files)", lines, lines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTextDocument document;
        loadNote(document, c.rich, c.plain);
        EXPECT_EQ(document.toPlainText(), QStringLiteral("First {line}\n\nsecond\tline \\ end"));
        // The empty middle line is a block of its own, so there are three blocks.
        EXPECT_EQ(document.blockCount(), 3);
        EXPECT_EQ(plainLinesOf(document), lines);
        // Saved, the note becomes RTF that shows the same text.
        const TTextLines rtfLines = rtfLinesOf(document);
        ASSERT_FALSE(rtfLines.empty());
        EXPECT_TRUE(rtf::looksLikeRtf(rtfLines.front()));
        QTextDocument again;
        // The reload passes no plain lines, so the text can only come from the RTF written above.
        loadNote(again, rtfLines, {});
        EXPECT_EQ(again.toPlainText(), document.toPlainText());
    }
}

// When both notes are present, the RTF note is shown with its bold run and the plain "Plain" is
// ignored.
TEST(RichTextDocument, RichNoteWinsOverThePlainOne) {
    guiApplication();
    QTextDocument document;
    loadNote(document, {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 \\b Rich\\b0  text\\par}"},
             {"Plain"});
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Rich text"));
    EXPECT_EQ(findShown(document, QStringLiteral("Rich")).format.fontWeight(), QFont::Bold);
}

// An empty document gives a model with no paragraphs and no lines. Loading that model's RTF into a
// document holding "old" leaves it empty, so loading replaces the content rather than adding to
// it.
TEST(RichTextDocument, EmptyDocumentIsTheEmptyNote) {
    guiApplication();
    QTextDocument document;
    EXPECT_TRUE(richTextOf(document).paragraphs.empty());
    EXPECT_TRUE(plainLinesOf(document).empty());
    QTextDocument again;
    again.setPlainText(QStringLiteral("old"));
    loadRtf(again, rtfOf(document));
    EXPECT_TRUE(again.isEmpty());
}

TEST(RichTextDocument, EveryFormatOfTheModelSurvivesTheDocument) {
    guiApplication();
    rtf::TCharFormat body;
    body.font = "DejaVu Sans";
    body.halfPoints = 21; // 10.5 pt
    // Copies body and applies one change to the copy, so each run differs from body in only the
    // fields named.
    auto with = [&](auto change) {
        rtf::TCharFormat f = body;
        change(f);
        return f;
    };
    // Each paragraph is listed as alignment, bullet flag and runs. The fourth, empty, non-bullet
    // paragraph separates "own list" from the list formed by "one" and "two".
    const rtf::TRichText model{{
        {rtf::EAlignment::Center, false, {{"Title", with([](auto& f) {
                                               f.bold = f.italic = f.underline = true;
                                           })}}},
        {rtf::EAlignment::Left, true, {{"one", body}}},
        {rtf::EAlignment::Left, true, {{"two", with([](auto& f) {
                                            f.color = rtf::TColor{1, 2, 3};
                                        })}}},
        {rtf::EAlignment::Left, false, {}},
        {rtf::EAlignment::Left, true, {{"own list", body}}},
        {rtf::EAlignment::Right, false, {{"a\tb\nc", with([](auto& f) {
                                              f.font = "Courier";
                                              f.halfPoints = 2;
                                          })}}},
    }};
    QTextDocument document;
    loadRichText(document, model);
    // The document is expected to give back normalized(model) rather than the model exactly as
    // written.
    EXPECT_EQ(richTextOf(document), rtf::normalized(model));
    // Bullets separated by another paragraph are two lists.
    EXPECT_NE(findShown(document, QStringLiteral("two")).block.textList(),
              findShown(document, QStringLiteral("own list")).block.textList());
    EXPECT_EQ(findShown(document, QStringLiteral("one")).block.textList(),
              findShown(document, QStringLiteral("two")).block.textList());
    // Loading a model must leave no undo step in the document.
    EXPECT_FALSE(document.isUndoAvailable());
}

} // namespace
} // namespace qel::test
