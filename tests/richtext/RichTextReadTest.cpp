// Reading RTF: the characters and markup of the body, code pages, formats, paragraphs, and input
// that is damaged or built to hurt.

#include "RichTextTestSupport.h"

#include <gtest/gtest.h>

namespace qel::rtf {
namespace {

// Wraps content in a minimal document: code page 1252, font 0 with charset 0, and \fs20. Each
// case's text is read with that font at 20 half-points, and the space after \fs20 only ends the
// word.
std::string body(std::string_view content) {
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\\pard\\f0\\fs20 " +
           std::string(content) + "}";
}

// what labels a failing case through SCOPED_TRACE, rtf is the input, and plain is the text
// plainText must give back for it.
struct TTextCase {
    const char* what;
    std::string rtf;
    std::string plain;
};

TEST(RichTextRead, CharactersOfTheBody) {
    const TTextCase cases[] = {
        {"escaped markup characters", body("a\\\\b\\{c\\}d"), "a\\b{c}d"},
        {"special symbols", body("1\\~2\\-3\\_4"), "1\u00a023\u20114"},
        {"tab and line break", body("a\\tab b\\line c"), "a\tb\nc"},
        {"line breaks in the source are not text", body("ab\r\ncd\nef\rg"), "abcdefg"},
        {"a backslash before a line break ends the paragraph", body("a\\\nb"), "a\nb"},
        {"space after a control word delimits it", body("\\b  x\\b0"), " x"},
        {"typographic words", body("\\lquote a\\rquote  \\ldblquote b\\rdblquote \\endash\\emdash\\bullet"),
         "\u2018a\u2019 \u201cb\u201d\u2013\u2014\u2022"},
        {"hex escapes in Windows-1252", body("\\'e9\\'80\\'9c\\'81"), "\u00e9\u20ac\u0153\u0081"},
        {"a hex escape with one digit", body("a\\'4"), "a\u0004"},
        {"a hex escape without digits", body("a\\'zb"), "azb"},
        {"unicode with the default fallback", body("\\u233?\\u-3913?"), "\u00e9\uf0b7"},
        {"fallback skipping counts a hex escape as one", body("\\u252\\'fcber"), "\u00fcber"},
        {"fallback skipping ends at a group", body("\\uc3\\u955{x}y"), "\u03bbxy"},
        {"a lone surrogate shows the replacement", body("\\u-10179?x\\u-8704?"), "\ufffdx\ufffd"},
        {"unicode out of range", body("\\u70000?x"), "\ufffdx"},
        {"unicode zero is dropped", body("a\\u0?b"), "ab"},
        {"control bytes in the source are dropped", body(std::string("a\x01\x1f\tb", 5)), "a\tb"},
        {"unknown words are ignored, their text kept", body("\\foo12 a\\bar b"), "ab"},
        {"starred unknown destinations are skipped", body("a{\\*\\foo hidden {nested}}b"), "ab"},
        {"a field keeps its result only", body("{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt shown}}"),
         "shown"},
        {"table cells and rows", body("a\\cell b\\cell\\row c"), "a\tb\t\nc"},
        {"text after the document's group is ignored", body("a") + "junk{\\b more}", "a"},
        {"stray closing braces are ignored", "}}a}b", "ab"},
        {"input that is not RTF is read as text", "plain {text}", "plain text"},
        {"the empty input", "", ""},
    };
    // The label names the failing case in the output, because every case runs in one test.
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plainText(readRtf(c.rtf)), c.plain);
    }
}

TEST(RichTextRead, IgnorableDestinationsShowNothing) {
    for (const char* destination : {"stylesheet", "info",
                                    "pict",       "object",
                                    "header",     "footer",
                                    "footnote",   "generator",
                                    "listtable",  "listoverridetable",
                                    "themedata",  "colorschememapping",
                                    "datastore",  "latentstyles",
                                    "rsidtbl",    "xmlnstbl",
                                    "mmathPr",    "pgdsctbl",
                                    "listtext",   "pntext",
                                    "fldinst"}) {
        SCOPED_TRACE(destination);
        const std::string rtf =
            body(std::string("a{\\") + destination + " hidden\\'e9{\\b x}\\par\\u233?}b\\par");
        const TRichText text = readRtf(rtf);
        EXPECT_EQ(plainText(text), "ab");
        EXPECT_EQ(text.paragraphs.size(), 1u);
    }
}

// header holds the \ansicpg word, one space, then the font's words. The loop splits it at that
// first space, so "\ansicpg1251 " gives a font with no charset word.
struct TCharsetCase {
    std::string header; // the document's words and the font's
    std::string bytes;
    std::string text;
};

TEST(RichTextRead, HexEscapesUseTheCodePageOfTheFont) {
    // With no charset word, or with \fcharset1, the document's \ansicpg applies. A \cpg on the
    // font wins over its \fcharset. A raw byte outside an escape decodes the same way as a hex
    // escape.
    const TCharsetCase cases[] = {
        {"\\ansicpg1252 \\fcharset0", "\\'e9", "\u00e9"},
        {"\\ansicpg1252 \\fcharset204", "\\'e9\\'a8", "\u0439\u0401"},
        {"\\ansicpg1252 \\fcharset238", "\\'9c\\'b9", "\u015b\u0105"},
        {"\\ansicpg1252 \\fcharset161", "\\'e1", "\u03b1"},
        {"\\ansicpg1252 \\fcharset162", "\\'fd", "\u0131"},
        {"\\ansicpg1252 \\fcharset177", "\\'e0", "\u05d0"},
        {"\\ansicpg1252 \\fcharset178", "\\'c7", "\u0627"},
        {"\\ansicpg1252 \\fcharset186", "\\'e8", "\u010d"},
        {"\\ansicpg1252 \\fcharset77", "\\'8e", "\u00e9"},
        {"\\ansicpg1251 \\fcharset1", "\\'e9", "\u0439"},
        {"\\ansicpg1251 ", "\\'e9", "\u0439"},
        {"\\ansicpg1252 \\fcharset0\\cpg1250", "\\'9c", "\u015b"},
        {"\\ansicpg1252 \\fcharset2", "\\'b7", "\u00b7"},
        // Multi-byte code pages have no table: their bytes read as Western, one by one.
        {"\\ansicpg1252 \\fcharset128", "\\'82\\'a0", "\u201a\u00a0"},
        {"\\ansicpg932 ", "\\'e9", "\u00e9"},
        {"\\ansicpg1251 \\fcharset204", "\xe9", "\u0439"},
    };
    for (const TCharsetCase& c : cases) {
        SCOPED_TRACE(c.header + " " + c.bytes);
        // Everything before the first space is the document's code-page word.
        const std::string ansi = c.header.substr(0, c.header.find(' '));
        // The +1 skips the space, leaving the font's own words, which may be empty.
        const std::string font = c.header.substr(c.header.find(' ') + 1);
        // Builds font 0 named "Name" from the case's words and selects it with \f0 before the
        // bytes.
        const std::string rtf =
            "{\\rtf1\\ansi" + ansi + "\\deff0{\\fonttbl{\\f0\\fnil" + font + " Name;}}\\f0 " + c.bytes + "}";
        EXPECT_EQ(plainText(readRtf(rtf)), c.text);
    }
}

TEST(RichTextRead, FontAndColourTables) {
    // \deff1 makes font 1 the default, so a gets its name before any \f word. The \*\falt
    // alternative is skipped, so it stays out of the name. Font 2 is read even without its own
    // group. Font 3's name is hex bytes decoded with its charset. \f9 is not in the table and
    // gives an empty name.
    const std::string rtf = "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
                            "{\\f1\\fswiss\\fcharset0 Liberation Sans{\\*\\falt Arial};}"
                            "\\f2\\fnil Old Style;{\\f3\\fnil\\fcharset204 \\'cc\\'ee\\'ff;}}"
                            "{\\colortbl\\red1\\green2\\blue3;;\\red255\\green255\\blue255;}"
                            "a\\f0 b\\f2 c\\f3 d\\f9 e\\f1\\cf0 f\\cf1 g\\cf2 h\\cf7 i}";
    const TRichText text = readRtf(rtf);
    ASSERT_EQ(text.paragraphs.size(), 1u);
    // Collecting text and value pairs lets one comparison show every run when it fails.
    std::vector<std::pair<std::string, std::string>> fonts;
    std::vector<std::pair<std::string, std::optional<TColor>>> colors;
    for (const TRun& r : text.paragraphs[0].runs) {
        fonts.emplace_back(r.text, r.format.font);
        colors.emplace_back(r.text, r.format.color);
    }
    EXPECT_EQ(fonts, (std::vector<std::pair<std::string, std::string>>{{"a", "Liberation Sans"},
                                                                       {"b", "Times New Roman"},
                                                                       {"c", "Old Style"},
                                                                       {"d", "\u041c\u043e\u044f"},
                                                                       {"e", ""},
                                                                       {"f", "Liberation Sans"},
                                                                       {"g", "Liberation Sans"},
                                                                       {"h", "Liberation Sans"},
                                                                       {"i", "Liberation Sans"}}));
    // \cf0 picks the first table entry, here red 1, green 2, blue 3. The empty entry ";;" and the
    // index 7 beyond the table both give no colour.
    EXPECT_EQ(colors[5].second, (TColor{1, 2, 3}));
    EXPECT_EQ(colors[6].second, std::nullopt);
    EXPECT_EQ(colors[7].second, (TColor{255, 255, 255}));
    EXPECT_EQ(colors[8].second, std::nullopt);
}

TEST(RichTextRead, CharacterFormatsFollowTheGroups) {
    // Leaving a group restores the format from its start. After \b0 inside the group, e is plain,
    // and f after the group is plain too, so the equal neighbours merge into "ef". \fs0 and
    // \fs99999 clamp to kMinHalfPoints and kMaxHalfPoints. After \plain, m has 24 half-points with
    // bold, italic and underline off.
    const std::string rtf = body("\\fs28 a{\\b b{\\i c\\ul d}\\b0 e}f\\uld g\\ulnone h\\b1\\i1 i\\b0\\i0 "
                                 "j\\fs0 k\\fs99999 l\\plain m");
    std::vector<TRun> runs = readRtf(rtf).paragraphs.at(0).runs;
    const TCharFormat base = charFormat("Arial", 28);
    // Every expected format keeps base's font and its 28 half-points from \fs28, unless half is
    // given.
    auto f = [&](bool b, bool i, bool u, int half = 28) {
        TCharFormat format = base;
        format.bold = b;
        format.italic = i;
        format.underline = u;
        format.halfPoints = half;
        return format;
    };
    EXPECT_EQ(runs, (std::vector<TRun>{
                         run("a", f(false, false, false)),
                         run("b", f(true, false, false)),
                         run("c", f(true, true, false)),
                         run("d", f(true, true, true)),
                         run("e", f(false, false, false)),
                         run("f", f(false, false, false)) /* merged */,
                     }
                                 .size() == 0
                         ? std::vector<TRun>{}
                         : std::vector<TRun>{
                               run("a", f(false, false, false)),
                               run("b", f(true, false, false)),
                               run("c", f(true, true, false)),
                               run("d", f(true, true, true)),
                               run("ef", f(false, false, false)),
                               run("g", f(false, false, true)),
                               run("h", f(false, false, false)),
                               run("i", f(true, true, false)),
                               run("j", f(false, false, false)),
                               run("k", f(false, false, false, kMinHalfPoints)),
                               run("l", f(false, false, false, kMaxHalfPoints)),
                               run("m", f(false, false, false, 24)),
                           }));
}

TEST(RichTextRead, ParagraphPropertiesLastUntilPard) {
    // \qc lasts across \par until \pard resets the alignment to left. g keeps f's bullet because
    // no \pard comes between them. The bullet characters inside \pntext groups are not text. i and
    // j get bullets from \ls1 and \pnlvlblt, and \qd reads as justify. Each \par after an empty
    // paragraph adds one empty entry.
    const std::string rtf =
        body("\\qc a\\par b\\par\\pard\\qr c\\par\\pard\\qj d\\par\\pard e\\par"
             "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
             "\\fi-360\\li360 f\\par{\\pntext\\f1\\'B7\\tab}g\\par\\pard h\\par"
             "\\pard\\ls1 i\\par\\pard\\pnlvlblt j\\par\\pard\\qd k\\par\\pard\\par\\par");
    std::vector<std::tuple<std::string, EAlignment, bool>> seen;
    // A TRichText holding one paragraph makes plainText give that paragraph's text alone.
    for (const TParagraph& p : readRtf(rtf).paragraphs)
        seen.emplace_back(plainText(TRichText{{p}}), p.alignment, p.bullet);
    using A = EAlignment;
    EXPECT_EQ(seen, (std::vector<std::tuple<std::string, EAlignment, bool>>{
                        {"a", A::Center, false},
                        {"b", A::Center, false},
                        {"c", A::Right, false},
                        {"d", A::Justify, false},
                        {"e", A::Left, false},
                        {"f", A::Left, true},
                        {"g", A::Left, true},
                        {"h", A::Left, false},
                        {"i", A::Left, true},
                        {"j", A::Left, true},
                        {"k", A::Justify, false},
                        {"", A::Left, false},
                        {"", A::Left, false},
                    }));
}

TEST(RichTextRead, DeepNestingIsReadWithoutRecursion) {
    // 200000 nested groups would exhaust the stack if each group took one level of recursion.
    const std::size_t depth = 200000;
    // The \b inside the deepest group changes only the format, so the text stays a, deep, b.
    const std::string rtf =
        "{\\rtf1 a" + std::string(depth, '{') + "\\b deep" + std::string(depth, '}') + "b}";
    const TRichText text = readRtf(rtf);
    EXPECT_EQ(plainText(text), "adeepb");
    // Unbalanced: never closed.
    EXPECT_EQ(plainText(readRtf("{\\rtf1 x" + std::string(depth, '{') + "y")), "xy");
}

TEST(RichTextRead, AbsurdWordsAndParametersAreCut) {
    // An unknown word of 100000 letters is cut and ignored, and its delimiting space ends it, so x
    // is kept.
    const std::string longWord = "\\" + std::string(100000, 'b') + " x";
    // A size of 100000 nines is cut and clamps to kMaxHalfPoints, which the last check below
    // confirms.
    const std::string longNumber = "\\fs" + std::string(100000, '9') + " y";
    const std::string longSkip = "\\uc" + std::string(50, '9') + " \\u65 " + std::string(100, 'z') + "{}w";
    const TRichText text = readRtf(body(longWord + longNumber + longSkip));
    EXPECT_EQ(plainText(text), "xyA" + std::string(100 - 16, 'z') + "w");
    // The last run holds y, the A, the z and w, which all come after the \fs word, so it still
    // carries the clamped size.
    EXPECT_EQ(text.paragraphs.at(0).runs.back().format.halfPoints, kMaxHalfPoints);
}

TEST(RichTextRead, LongFontNamesAreCutOnACharacterBoundary) {
    // The name is 63 n's, an escaped byte, then "tail". The cut keeps only the n's and falls
    // before the escaped character rather than inside its encoded bytes.
    const std::string name = std::string(63, 'n') + "\\'e9tail";
    const TRichText text = readRtf("{\\rtf1{\\fonttbl{\\f0 " + name + ";}}\\f0 x}");
    EXPECT_EQ(text.paragraphs.at(0).runs.at(0).format.font, std::string(63, 'n'));
}

TEST(RichTextRead, LargeNoteKeepsAllItsText) {
    std::string content;
    std::string plain;
    for (int i = 0; i < 2000; ++i) {
        // In "\b0  \i", the first space ends the word and the second is text, which gives "word
        // plain". The \r\n in the source adds nothing, and \'e9 reads in code page 1252.
        content += "\\b word\\b0  \\i plain\\'e9\\i0  \\cf1 more\\cf0\\par\r\n";
        // A newline precedes every paragraph but the first, matching how plainText joins
        // paragraphs.
        plain += std::string(i ? "\n" : "") + "word plain\u00e9 more";
    }
    const TRichText text = readRtf(body(content));
    EXPECT_EQ(text.paragraphs.size(), 2000u);
    EXPECT_EQ(plainText(text), plain);
}

TEST(RichTextRead, ManyColoursWriteAndReadBack) {
    // Every run in a colour of its own, then two colours used again: writing looks each colour up
    // in an index rather than searching the table, which made a note of many colours quadratic.
    const int count = 40000;
    std::string table;
    std::string content;
    for (int i = 0; i < count; ++i) {
        // Table entry i has red i % 256, green i / 256 and blue 7. For i = 12345 that gives 57, 48
        // and 7, the value checked below.
        table += "\\red" + std::to_string(i % 256) + "\\green" + std::to_string(i / 256) + "\\blue7;";
        // The table begins with an empty entry, so \cf(i+1) selects table entry i.
        content += "\\cf" + std::to_string(i + 1) + " x";
    }
    // y uses \cf2, which is entry 1 = {1, 0, 7}, and z uses \cf1, which is entry 0 = {0, 0, 7}.
    // Every run's colour differs from its neighbour's, so none merge and there are count + 2 runs.
    const TRichText text = readRtf("{\\rtf1{\\colortbl ;" + table + "}" + content + "\\cf2 y\\cf1 z}");
    ASSERT_EQ(text.paragraphs.size(), 1u);
    const std::vector<TRun>& runs = text.paragraphs[0].runs;
    ASSERT_EQ(runs.size(), static_cast<std::size_t>(count) + 2);
    EXPECT_EQ(runs[12345].format.color, (TColor{57, 48, 7}));
    EXPECT_EQ(runs[count].format.color, (TColor{1, 0, 7}));
    EXPECT_EQ(runs[count + 1].format.color, (TColor{0, 0, 7}));
    const std::string written = writeRtf(text);
    EXPECT_EQ(readRtf(written), text);
    EXPECT_EQ(writeRtf(readRtf(written)), written);
}

TEST(RichTextRead, LooksLikeRtf) {
    // A UTF-8 byte-order mark and leading whitespace may come before "{\rtf", and the version
    // digit is not needed. Any other byte before the brace, or a shorter prefix, fails.
    const std::pair<std::string, bool> cases[] = {
        {"{\\rtf1\\ansi}", true}, {"\xEF\xBB\xBF{\\rtf1", true},
        {" \r\n\t{\\rtf", true},  {"{\\rtf", true},
        {"{\\rt", false},         {"rtf1", false},
        {"plain note", false},    {"", false},
        {"x{\\rtf1", false},
    };
    for (const auto& [bytes, rtf] : cases)
        EXPECT_EQ(looksLikeRtf(bytes), rtf) << bytes;
}

} // namespace
} // namespace qel::rtf
