// The recently opened databases: their comma text, order, limit and cleaning at load.

#include "ShellTestSupport.h"
#include "shell/TMApplicationPropManager.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

using test::TempFolder;
using test::writeFile;
using Files = std::vector<std::string>;

// Each case is checked in both directions. An entry is quoted when it is empty or holds a blank,
// tab, comma or quote, and each inner quote is doubled. Non-ASCII letters stay unquoted. A lone
// empty entry is written as two quote marks so it differs from an empty list, while in "/a," the
// trailing comma already marks a second, empty entry.
TEST(CommaText, QuotesEntriesWithBlanksCommasAndQuotesAndReadsThemBack) {
    struct Case {
        Files entries;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{"/a/x.qeldb", "/b/y.qeldb"}, "/a/x.qeldb,/b/y.qeldb"},
        {{"/my docs/x.qeldb"}, "\"/my docs/x.qeldb\""},
        {{"/a,b.qeldb"}, "\"/a,b.qeldb\""},
        {{"/say \"hi\".qeldb"}, "\"/say \"\"hi\"\".qeldb\""},
        {{"/tab\there"}, "\"/tab\there\""},
        {{""}, "\"\""},
        {{"/a", ""}, "/a,"},
        {{"/ä/ö.qeldb"}, "/ä/ö.qeldb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(toCommaText(c.entries), c.text);
        EXPECT_EQ(fromCommaText(c.text), c.entries);
    }
}

// Outside quotes a blank splits like a comma. Blanks next to commas or at the ends give no empty
// entries, so "  /a ,  /b  " yields two. Text right after a closing quote starts a new entry, and
// an unclosed quote runs to the end of the text.
TEST(CommaText, SplitsAtCommasAndAtBlanksOutsideQuotes) {
    EXPECT_EQ(fromCommaText("/a b,/c"), (Files{"/a", "b", "/c"}));
    EXPECT_EQ(fromCommaText("  /a ,  /b  "), (Files{"/a", "/b"}));
    EXPECT_EQ(fromCommaText("\"/x y\"z"), (Files{"/x y", "z"}));
    EXPECT_EQ(fromCommaText("\"/open"), (Files{"/open"}));
}

// Twelve opens keep ten: db12 is first, db3 is last, and db1 and db2 fall off the end.
TEST(FileHistory, KeepsTheTenNewestFirstAndMovesAReopenedFileToTheTop) {
    TTMApplicationPropManager s;
    for (int i = 1; i <= 12; ++i)
        s.SetLastOpened("/data/db" + std::to_string(i) + ".qeldb");
    ASSERT_EQ(s.GetFileHistory().size(), 10u);
    EXPECT_EQ(s.GetFileHistory().front(), "/data/db12.qeldb");
    EXPECT_EQ(s.GetFileHistory().back(), "/data/db3.qeldb");

    // Paths are compared without letter case, so this replaces the db5 entry instead of adding
    // one. The count stays 10, and the new spelling moves to the top.
    s.SetLastOpened("/DATA/DB5.qeldb"); // the same file in other letter case
    ASSERT_EQ(s.GetFileHistory().size(), 10u);
    EXPECT_EQ(s.GetFileHistory().front(), "/DATA/DB5.qeldb");
    EXPECT_EQ(std::count_if(s.GetFileHistory().begin(), s.GetFileHistory().end(),
                            [](const std::string& f) { return f == "/data/db5.qeldb"; }),
              0);

    // Reopening the file already on top changes nothing, and an empty name is ignored.
    const Files before = s.GetFileHistory();
    s.SetLastOpened("/DATA/DB5.qeldb"); // unchanged: nothing moves
    s.SetLastOpened("");                // no database: not a recent file
    EXPECT_EQ(s.GetFileHistory(), before);
}

// "gone" is added to the history but never created, so Load drops it. The name with a blank, a
// comma and quotes comes back whole through the comma-text quoting.
TEST(FileHistory, SurvivesSaveAndLoadDroppingFilesThatAreGone) {
    TempFolder folder;
    const std::string withBlanks = folder / "my team, \"alpha\".qeldb";
    const std::string plain = folder / "plain.qeldb";
    const std::string gone = folder / "gone.qeldb";
    writeFile(withBlanks, "");
    writeFile(plain, "");
    {
        TTMApplicationPropManager s;
        s.SetFileName(folder / "qeltasks.dsk");
        // The last call is the newest, so the saved order is withBlanks, plain, gone.
        s.SetLastOpened(gone);
        s.SetLastOpened(plain);
        s.SetLastOpened(withBlanks);
        s.Save();
    }
    TTMApplicationPropManager s;
    s.SetFileName(folder / "qeltasks.dsk");
    s.Load();
    EXPECT_EQ(s.GetLastOpened(), withBlanks);
    EXPECT_EQ(s.GetFileHistory(), (Files{withBlanks, plain}));
}

// Neither history file exists, so both are dropped. The LastOpened path is missing too, but it is
// kept and becomes the single entry.
TEST(FileHistory, OnlyDeletedFilesLoadAsTheLastOpenedFileAlone) {
    TempFolder folder;
    writeFile(folder / "qeltasks.dsk", "[DatabaseFile]\r\nLastOpened=/nowhere/current.qeldb\r\n"
                                       "FileHistory=/nowhere/a.qeldb,\"/nowhere/b c.qeldb\"\r\n");
    TTMApplicationPropManager s;
    s.SetFileName(folder / "qeltasks.dsk");
    s.Load();
    EXPECT_EQ(s.GetFileHistory(), Files{"/nowhere/current.qeldb"});
}

} // namespace
} // namespace qel
