// The notes in tests/data/rtf, written the way the platform's rich-text control and LibreOffice
// Writer write RTF: what the user sees of each.

#include "RichTextTestSupport.h"

#include <gtest/gtest.h>

namespace qel::rtf {
namespace {

const TColor kRed{255, 0, 0};

// The expected model starts from one body format, and every other run is a copy of it with a
// single change. A wrong default in the reader therefore shows up as a mismatch in every run.
TEST(RichTextFixture, WordPadNoteKeepsEveryFormatTheEditorShows) {
    const TCharFormat body = charFormat("Calibri", 22);
    // Takes any callable on a TCharFormat, applies it to a copy of body and returns that copy.
    // body is captured by reference and is never changed.
    auto with = [&](auto change) {
        TCharFormat f = body;
        change(f);
        return f;
    };
    // A tab and a line break stay inside a run's text instead of splitting it. The third argument
    // of paragraph marks the two bullet paragraphs.
    const TRichText expected{{
        paragraph({run("Shopping list", with([](TCharFormat& f) {
                           f.halfPoints = 32;
                           f.bold = true;
                       }))},
                  EAlignment::Center),
        paragraph({run("Buy ", body), run("fresh", with([](TCharFormat& f) { f.italic = true; })),
                   run(" bread, ", body), run("not", with([](TCharFormat& f) { f.underline = true; })),
                   run(" the ", body), run("red", with([](TCharFormat& f) { f.color = kRed; })),
                   run(" or blue", with([](TCharFormat& f) {
                           f.color = TColor{0, 112, 192};
                       })),
                   run(" one.", body)}),
        paragraph({run("Milk", body)}, EAlignment::Left, true),
        paragraph({run("Caf\u00e9 au lait", body)}, EAlignment::Left, true),
        paragraph({run("Signed\tM.", body)}, EAlignment::Right),
        paragraph({run("Justified text\nsecond line", body)}, EAlignment::Justify),
    }};
    const TRichText text = readRtf(fixture("wordpad-note.rtf"));
    EXPECT_EQ(text, expected);
    // plainText joins paragraphs with a newline, so here the line break inside the last paragraph
    // reads the same as a paragraph boundary.
    EXPECT_EQ(plainText(text), "Shopping list\nBuy fresh bread, not the red or blue one.\nMilk\nCaf\u00e9 au "
                               "lait\nSigned\tM.\nJustified text\nsecond line");
}

TEST(RichTextFixture, LibreOfficeNoteSkipsStylesInfoAndFieldInstructions) {
    const TCharFormat body = charFormat("Liberation Serif", 24);
    // Both formats are copies of body, so they differ from the body runs only in the fields set
    // here and share their font and size.
    TCharFormat title = body;
    title.bold = true;
    TCharFormat name = body;
    name.italic = true;
    name.color = TColor{0, 0, 255};
    const TRichText expected{{
        paragraph({run("Meeting notes", title)}, EAlignment::Center),
        paragraph({run("Call ", body), run("Bob", name), run(" about the \u201eoffer\u201c link.", body)}),
    }};
    EXPECT_EQ(readRtf(fixture("libreoffice-note.rtf")), expected);
}

TEST(RichTextFixture, CharsetsOfTheFontsDecodeTheirBytes) {
    const TRichText text = readRtf(fixture("cyrillic-note.rtf"));
    EXPECT_EQ(plainText(text), "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440!\n"
                               "Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144\n"
                               "Stra\u00dfe \u00e9");
    // The size is asserted first so the indexing below never reads past the paragraphs. Only the
    // first run of the first two paragraphs is checked for its format.
    ASSERT_EQ(text.paragraphs.size(), 3u);
    EXPECT_EQ(text.paragraphs[0].runs.at(0).format, charFormat("Calibri", 22));
    EXPECT_EQ(text.paragraphs[1].runs.at(0).format, charFormat("Arial", 22));
}

TEST(RichTextFixture, UnicodeCharactersSkipTheirFallbacks) {
    const TRichText text = readRtf(fixture("unicode-note.rtf"));
    EXPECT_EQ(plainText(text), "Price: 20\u20ac, smile \U0001F600, \u65e5\u672c\u4f60done.\n"
                               "Zero\u2014fallback");
    ASSERT_EQ(text.paragraphs.size(), 2u);
    // A single run means that neither the fallback characters nor a change of format split the
    // first paragraph.
    EXPECT_EQ(text.paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(text.paragraphs[0].runs[0].format, charFormat("Segoe UI", 20));
}

// Reading stops at the end of the input and keeps the cut-off text of the second paragraph, with
// the format in force when the bytes ran out.
TEST(RichTextFixture, TruncatedNoteGivesTheTextReadSoFar) {
    const TCharFormat first = charFormat("Arial", 20);
    TCharFormat second = first;
    second.color = TColor{0, 128, 0};
    second.bold = true;
    const TRichText expected{{paragraph({run("First line", first)}), paragraph({run("Second li", second)})}};
    EXPECT_EQ(readRtf(fixture("truncated.rtf")), expected);
}

// Reading a written model back must give the same model, and writing it a second time must give
// the same bytes. After one pass, the writer's output no longer changes.
TEST(RichTextFixture, EveryFixtureWritesBackStably) {
    for (const char* name : {"wordpad-note.rtf", "libreoffice-note.rtf", "cyrillic-note.rtf",
                             "unicode-note.rtf", "truncated.rtf"}) {
        SCOPED_TRACE(name);
        const std::string source = fixture(name);
        ASSERT_TRUE(looksLikeRtf(source));
        const TRichText text = readRtf(source);
        const std::string written = writeRtf(text);
        EXPECT_EQ(readRtf(written), text);
        EXPECT_EQ(writeRtf(readRtf(written)), written);
    }
}

} // namespace
} // namespace qel::rtf
