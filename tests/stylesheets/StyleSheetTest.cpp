// The grid style sheets as the user meets them: the "Style Sheets" menu, the colours and fonts a
// grid takes from a sheet and gives back for "System", and the user-defined sheets' files.

#include "views/stylesheets/ApplyStyleSheet.h"
#include "views/stylesheets/GridStyleProperties.h"
#include "views/stylesheets/GridStyleSheet.h"
#include "views/stylesheets/StyleSheetPicker.h"
#include "views/stylesheets/StyleSheetRepository.h"
#include "views/stylesheets/StyleSheetSample.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace qel {

// gtest uses this to print a sheet as class name and caption in failure messages; it sits in
// namespace qel so argument-dependent lookup finds it.
void PrintTo(const TGridStyleSheet& sheet, std::ostream* out) {
    *out << sheet.ClassName.toStdString() << " \"" << sheet.Caption.toStdString() << "\"";
}

namespace {

// 35 captions: System, then the predefined sheets in menu order; later tests take mid(35) to get
// only the user-defined captions.
const QStringList kPickerCaptions = {"System",
                                     "Default",
                                     "UserFormat1",
                                     "UserFormat2",
                                     "UserFormat3",
                                     "UserFormat4",
                                     "Brick",
                                     "Desert",
                                     "Eggplant",
                                     "Lilac",
                                     "Maple",
                                     "Marine (high color)",
                                     "Plum (high color)",
                                     "Pumpkin (large)",
                                     "Rainy Day",
                                     "Red, White, and Blue (VGA)",
                                     "Rose",
                                     "Rose (large)",
                                     "Slate",
                                     "Spruce",
                                     "Storm (VGA)",
                                     "Teal (VGA)",
                                     "Wheat",
                                     "Windows Classic",
                                     "Windows Classic (large)",
                                     "Windows Standard",
                                     "Windows Standard (large)",
                                     "High Contrast #1",
                                     "High Contrast #1 (large)",
                                     "High Contrast #2",
                                     "High Contrast #2 (large)",
                                     "High Contrast Black",
                                     "High Contrast Black (large)",
                                     "High Contrast White",
                                     "High Contrast White (large)"};

// WCAG 2.x relative luminance and contrast ratio.
double channel(int value) {
    // Maps an 8-bit channel to linear light: 0 gives 0, 255 gives 1.
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
    // White gives 1.0, black 0.
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) +
           0.0722 * channel(colour.blue());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // Never below 1; black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QStringList menuCaptions(const QMenu& menu) {
    QStringList captions;
    // The raw action text, so an escaped ampersand still reads "&&".
    for (const QAction* action : menu.actions())
        captions.append(action->text());
    return captions;
}

TEST(StyleSheetPicker, ListsSystemThenThePredefinedSheetsThenTheUserDefinedOnes) {
    TStyleSheetRepository repository;
    TStyleSheetPicker picker(repository);
    QMenu menu(QStringLiteral("Style Sheets"));
    picker.Fill(menu);
    EXPECT_EQ(menuCaptions(menu), kPickerCaptions);
    ASSERT_TRUE(menu.actions().front()->isChecked()); // "System" until something else is chosen

    // A copy of the first predefined sheet under a new caption becomes user-defined, and so does a
    // print sheet.
    TGridStyleSheet mine = PredefinedGridStyleSheets().front();
    mine.Caption = QStringLiteral("Mine & Yours");
    ASSERT_TRUE(repository.AddUserDefined(mine));
    TGridStyleSheet print = PrintStyleSheet();
    print.Caption = QStringLiteral("My Print");
    ASSERT_TRUE(repository.AddUserDefined(print));
    // Filling again rebuilds the menu: the expected list is complete, with no entries left from
    // the first fill.
    picker.Fill(menu);
    // A print style sheet is no grid style sheet; the ampersand shows as one, not as an access key.
    EXPECT_EQ(menuCaptions(menu), kPickerCaptions + QStringList{"Mine && Yours"});
}

TEST(StyleSheetPicker, ClickingAnEntryChecksItAndReportsTheSheet) {
    TStyleSheetRepository repository;
    TStyleSheetPicker picker(repository);
    QMenu menu;
    picker.Fill(menu);
    // The second signal argument carries the chosen sheet's caption.
    QSignalSpy chosen(&picker, &TStyleSheetPicker::StyleSheetChosen);
    // The menu has to be shown so a mouse click at an action's geometry reaches it.
    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QAction* brick = menu.actions().at(kPickerCaptions.indexOf("Brick"));
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(brick).center());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(1).toString(), QStringLiteral("Brick"));
    // GetCurrent is compared by pointer with the repository's own sheet.
    EXPECT_EQ(picker.GetCurrent(), repository.FindByCaption(QStringLiteral("Brick")));
    EXPECT_TRUE(brick->isChecked());
    EXPECT_FALSE(menu.actions().front()->isChecked());

    // A stored caption that no longer exists falls back to "System".
    picker.SetCurrentCaption(QStringLiteral("Sunset"));
    EXPECT_EQ(picker.GetCurrentCaption(), QStringLiteral("System"));
    EXPECT_EQ(picker.GetCurrent(), nullptr);
    EXPECT_TRUE(menu.actions().front()->isChecked());
    EXPECT_FALSE(brick->isChecked());
    // A caption that exists checks its entry again.
    picker.SetCurrentCaption(QStringLiteral("Slate"));
    EXPECT_TRUE(menu.actions().at(kPickerCaptions.indexOf("Slate"))->isChecked());
}

TEST(PredefinedStyleSheets, EveryTextStandsOutFromItsBackground) {
    for (const TGridStyleSheet& sheet : PredefinedGridStyleSheets()) {
        SCOPED_TRACE(sheet.Caption.toStdString());
        // WCAG AA for normal text, in every sheet (the high-contrast ones must, the others do).
        const double required = 4.5;
        // Each kind's text against its own background.
        for (std::size_t kind = 0; kind < kGridStyleKindCount; ++kind) {
            const TGridStyle& style = sheet.Styles[kind];
            EXPECT_GE(contrast(style.TextColor, style.Background), required)
                << GridStyleKindName(static_cast<TGridStyleKind>(kind)).toStdString();
        }
        // The note lies on the row's background, and the rows' text on the odd rows too.
        const QColor note = sheet.Style(gsPreview).TextColor;
        EXPECT_GE(contrast(note, sheet.Style(gsEvenRow).Background), required);
        EXPECT_GE(contrast(note, sheet.Style(gsOddRow).Background), required);
        EXPECT_GE(contrast(sheet.Style(gsContent).TextColor, sheet.Style(gsOddRow).Background), required);
        // The large variants carry a larger font than the normal ones.
        const bool large = sheet.Caption.endsWith(QStringLiteral("(large)"));
        // PointSize 0 keeps the grid's own size, as ApplyStyleSheet shows below; the large sheets
        // set 12.
        EXPECT_EQ(sheet.Style(gsContent).PointSize, large ? 12 : 0);
    }
    // Each sheet has its own colours; only a large variant repeats its normal sheet's.
    const std::vector<TGridStyleSheet>& sheets = PredefinedGridStyleSheets();
    for (std::size_t first = 0; first < sheets.size(); ++first)
        for (std::size_t second = first + 1; second < sheets.size(); ++second) {
            // Two sheets count as the same when background and text colour match for every kind.
            bool sameColours = true;
            for (std::size_t kind = 0; kind < kGridStyleKindCount; ++kind)
                sameColours =
                    sameColours &&
                    sheets[first].Styles[kind].Background == sheets[second].Styles[kind].Background &&
                    sheets[first].Styles[kind].TextColor == sheets[second].Styles[kind].TextColor;
            // Equal colours are allowed exactly when the second caption is the first plus "
            // (large)", so a large sheet must come after its normal sheet in the list.
            EXPECT_EQ(sameColours,
                      sheets[second].Caption == sheets[first].Caption + QStringLiteral(" (large)"))
                << sheets[first].Caption.toStdString() << " / " << sheets[second].Caption.toStdString();
        }
}

TEST(ApplyStyleSheet, TheGridTakesTheSheetsColoursAndFontAndSystemGivesItsOwnBack) {
    QStandardItemModel model(0, 2);
    QTreeView view;
    view.setModel(&model);
    // An 11-point font of the view's own, so that System can be shown to bring it back.
    QFont own = view.font();
    own.setPointSize(11);
    view.setFont(own);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Saved before any sheet is applied, so the System case below can compare against them.
    const QPalette originalPalette = view.palette();
    const QPalette originalHeaderPalette = view.header()->palette();
    const QFont originalHeaderFont = view.header()->font();

    for (const QString& caption : {QStringLiteral("Brick"), QStringLiteral("High Contrast Black (large)")}) {
        SCOPED_TRACE(caption.toStdString());
        const TGridStyleSheet& sheet = *TStyleSheetRepository().FindByCaption(caption);
        ApplyStyleSheet(view, &sheet);
        const QPalette palette = view.palette();
        // The checks below expect even rows as Base and Text, odd rows as AlternateBase, the
        // selection as Highlight and HighlightedText, the inactive selection in the Inactive
        // group, the footer as Button and the header in its own palette.
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::Base), sheet.Style(gsEvenRow).Background);
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), sheet.Style(gsEvenRow).TextColor);
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::AlternateBase), sheet.Style(gsOddRow).Background);
        EXPECT_EQ(view.alternatingRowColors(), sheet.HasAlternatingRows());
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::Highlight), sheet.Style(gsSelection).Background);
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::HighlightedText),
                  sheet.Style(gsSelection).TextColor);
        EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Highlight),
                  sheet.Style(gsInactiveSelection).Background);
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::Button), sheet.Style(gsFooter).Background);
        EXPECT_EQ(view.header()->palette().color(QPalette::Button), sheet.Style(gsHeader).Background);
        EXPECT_EQ(view.header()->palette().color(QPalette::ButtonText), sheet.Style(gsHeader).TextColor);
        // PointSize 0 keeps the view's 11 points; High Contrast Black (large) brings 12.
        EXPECT_EQ(view.font().pointSize(),
                  sheet.Style(gsContent).PointSize > 0 ? sheet.Style(gsContent).PointSize : 11);
        // Group row background and preview text colour are stored as dynamic properties on the
        // view.
        EXPECT_EQ(view.property(kGroupRowBackgroundProperty).value<QColor>(),
                  sheet.Style(gsGroupRow).Background);
        EXPECT_EQ(view.property(kPreviewTextProperty).value<QColor>(), sheet.Style(gsPreview).TextColor);
        // The empty part of the grid shows the content's background.
        const QImage shown = view.viewport()->grab().toImage();
        // The model has no rows, so a pixel three above the bottom of the viewport lies on the
        // empty area.
        EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() - 3)),
                  sheet.Style(gsContent).Background);
    }

    // nullptr stands for System: everything saved at the start must come back and the dynamic
    // properties go away.
    ApplyStyleSheet(view, nullptr);
    EXPECT_EQ(view.palette(), originalPalette);
    EXPECT_EQ(view.font(), own);
    EXPECT_FALSE(view.alternatingRowColors());
    EXPECT_EQ(view.header()->palette(), originalHeaderPalette);
    EXPECT_EQ(view.header()->font(), originalHeaderFont);
    EXPECT_FALSE(view.property(kGroupRowBackgroundProperty).isValid());
    EXPECT_FALSE(view.property(kPreviewFontProperty).isValid());
    const QImage shown = view.viewport()->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() - 3)),
              originalPalette.color(QPalette::Active, QPalette::Base));
}

TEST(PrintStyleSheet, WhiteWithEightPointHeadersInTheSansFontThatExists) {
    const TGridStyleSheet& print = TStyleSheetRepository().GetPrintStyleSheet();
    EXPECT_EQ(print.Caption, QStringLiteral("Print"));
    // Every background these kinds use is white.
    for (TGridStyleKind kind : {gsContent, gsEvenRow, gsOddRow, gsGroupRow, gsHeader, gsPreview})
        EXPECT_EQ(print.Style(kind).Background, QColor(Qt::white)) << GridStyleKindName(kind).toStdString();
    // StyleFont builds a style's font on top of the given base font.
    const QFont header = StyleFont(print.Style(gsHeader), QFont());
    EXPECT_EQ(header.pointSize(), 8);
    EXPECT_TRUE(header.bold());
    // The header takes a specific named family when it is installed, otherwise the system's
    // general font.
    const QString expected = QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif"))
                                 ? QStringLiteral("MS Sans Serif")
                                 : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    EXPECT_EQ(header.family(), expected);
    const QFont note = StyleFont(print.Style(gsPreview), QFont());
    EXPECT_EQ(note.pointSize(), 8);
    EXPECT_FALSE(note.bold());
    // It is built in: never a user-defined sheet, so never written.
    TStyleSheetRepository repository;
    EXPECT_FALSE(repository.AddUserDefined(print));
}

TEST(StyleSheetRepository, UserDefinedSheetsSurviveSavingAndLoading) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TStyleSheetRepository saved;
    // Caption, header font and one row colour are changed, so loading has to bring back text, font
    // and colour fields.
    TGridStyleSheet grid = *saved.FindByCaption(QStringLiteral("Spruce"));
    grid.Caption = QStringLiteral("Forest & Lake");
    grid.Style(gsHeader).FontFamily = QStringLiteral("DejaVu Serif");
    grid.Style(gsHeader).PointSize = 14;
    grid.Style(gsHeader).Bold = true;
    grid.Style(gsOddRow).Background = QColor(0x12, 0x34, 0x56);
    TGridStyleSheet print = PrintStyleSheet();
    print.Caption = QStringLiteral("Draft print");
    TGridStyleSheet second = *saved.FindByCaption(QStringLiteral("Wheat"));
    second.Caption = QStringLiteral("Harvest");
    ASSERT_TRUE(saved.AddUserDefined(grid));
    ASSERT_TRUE(saved.AddUserDefined(print));
    ASSERT_TRUE(saved.AddUserDefined(second));
    EXPECT_FALSE(saved.AddUserDefined(second)); // the caption is taken
    // Save writes the index print_style.dsk and one file per sheet class, named after the class.
    saved.Save(folder.path().toStdString());
    EXPECT_TRUE(QFile::exists(folder.filePath("print_style.dsk")));
    EXPECT_TRUE(QFile::exists(folder.filePath("TGridStyleSheet.dsk")));
    EXPECT_TRUE(QFile::exists(folder.filePath("TPrintStyleSheet.dsk")));

    TStyleSheetRepository loaded;
    loaded.Load(folder.path().toStdString());
    ASSERT_EQ(loaded.GetUserDefined().size(), 3u);
    // The sheets come back class by class, each class in its order.
    EXPECT_EQ(loaded.GetUserDefined(), (std::vector<TGridStyleSheet>{grid, second, print}));
    // mid(35) skips System and the predefined sheets; the print sheet is not among the picker
    // captions.
    EXPECT_EQ(loaded.GetPickerCaptions().mid(35), (QStringList{"Forest & Lake", "Harvest"}));

    // Removing the last print sheet leaves its file without sheets.
    ASSERT_TRUE(loaded.RemoveUserDefined(QStringLiteral("Draft print")));
    loaded.Save(folder.path().toStdString());
    TStyleSheetRepository again;
    again.Load(folder.path().toStdString());
    EXPECT_EQ(again.GetPickerCaptions().mid(35), (QStringList{"Forest & Lake", "Harvest"}));
    EXPECT_EQ(again.GetUserDefined().size(), 2u);

    // Without user-defined sheets only the index is written.
    QTemporaryDir empty;
    TStyleSheetRepository none;
    none.Load(empty.path().toStdString());
    // Loading an empty folder leaves no user sheets, and saving then writes the index alone.
    none.Save(empty.path().toStdString());
    EXPECT_EQ(QDir(empty.path()).entryList(QDir::Files), QStringList{"print_style.dsk"});
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // An ASSERT in a void helper returns only from the helper; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST(StyleSheetRepository, DamagedFilesAndSheetsAreSkipped) {
    // A good sheet to write around the damage.
    QTemporaryDir source;
    ASSERT_TRUE(source.isValid());
    TStyleSheetRepository original;
    TGridStyleSheet good = *original.FindByCaption(QStringLiteral("Rose"));
    good.Caption = QStringLiteral("Good");
    ASSERT_TRUE(original.AddUserDefined(good));
    original.Save(source.path().toStdString());
    QFile goodFile(source.filePath("TGridStyleSheet.dsk"));
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    // One good sheet's saved bytes, the base for every damaged case.
    const QByteArray goodSheet = goodFile.readAll();
    QByteArray badColour = goodSheet;
    // The copy becomes a second section, StyleSheet2, captioned Bad, whose header colour starts
    // with a digit that is not hexadecimal.
    badColour.replace("StyleSheet1", "StyleSheet2").replace("Caption=Good", "Caption=Bad");
    badColour.replace("Header.Color=", "Header.Color=#GG");

    struct Case {
        const char* Name;
        QByteArray Index;
        QByteArray GridFile;
        QStringList Expected;
    };
    // The explicit length keeps the embedded zero bytes that a C string would cut off.
    const QByteArray binary("\x00\xff\xfe[Style\x01\x02=\r\n\x00", 14);
    // The binary index case still yields Good, so the sheets' file is read without a usable index;
    // each other case damages one thing and expects only the affected sheet to be dropped.
    const Case cases[] = {
        {"binary garbage in the sheets' file", "[StyleSheets]\r\nClasses=TGridStyleSheet\r\n", binary, {}},
        {"binary garbage in the index", binary, goodSheet, {"Good"}},
        {"a bad colour skips that sheet only",
         "[StyleSheets]\r\nClasses=TGridStyleSheet\r\n",
         goodSheet + badColour,
         {"Good"}},
        {"a missing caption", "", QByteArray(goodSheet).replace("Caption=Good", "Caption="), {}},
        {"a predefined caption", "", QByteArray(goodSheet).replace("Caption=Good", "Caption=Slate"), {}},
        {"an absurd size", "", QByteArray(goodSheet).replace("Content.Size=0", "Content.Size=99999"), {}},
        {"a class that would leave the folder",
         "[StyleSheets]\r\nClasses=../TGridStyleSheet,TGridStyleSheet\r\n",
         goodSheet,
         {"Good"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.Name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        // A fresh folder and repository per case, so nothing carries over between cases.
        writeFile(folder.filePath("print_style.dsk"), each.Index);
        writeFile(folder.filePath("TGridStyleSheet.dsk"), each.GridFile);
        TStyleSheetRepository repository;
        repository.Load(folder.path().toStdString());
        EXPECT_EQ(repository.GetPickerCaptions().mid(35), each.Expected);
    }

    // An unreadable file (a folder in its place) is skipped too.
    QTemporaryDir folder;
    // A folder under the sheets' file name cannot be read as a file; Load goes on with no user
    // sheets.
    ASSERT_TRUE(QDir(folder.path()).mkdir("TGridStyleSheet.dsk"));
    TStyleSheetRepository repository;
    repository.Load(folder.path().toStdString());
    EXPECT_TRUE(repository.GetUserDefined().empty());
}

TEST(StyleSheetSample, ShowsTheSheetsColours) {
    const TGridStyleSheet& sheet = *TStyleSheetRepository().FindByCaption(QStringLiteral("Eggplant"));
    // Renders a 400 × 200 picture of a grid in the sheet's colours.
    const QImage image = RenderStyleSheetSample(&sheet, QSize(400, 200));
    // QEL_SAMPLE_DUMP=<file.png> keeps the picture for a look.
    if (qEnvironmentVariableIsSet("QEL_SAMPLE_DUMP"))
        image.save(qEnvironmentVariable("QEL_SAMPLE_DUMP"));
    ASSERT_EQ(image.size(), QSize(400, 200));
    // Near the bottom there are no rows: the content's background.
    EXPECT_EQ(QColor(image.pixel(200, 195)), sheet.Style(gsContent).Background);
    // The first task row is selected.
    bool hasSelection = false;
    // Scans column 300 from the top and stops at the first pixel in the selection colour.
    for (int y = 0; y < image.height() && !hasSelection; ++y)
        hasSelection = QColor(image.pixel(300, y)) == sheet.Style(gsSelection).Background;
    EXPECT_TRUE(hasSelection);
    bool hasGroupColour = false;
    // The same scan for the group row's background.
    for (int y = 0; y < image.height() && !hasGroupColour; ++y)
        hasGroupColour = QColor(image.pixel(300, y)) == sheet.Style(gsGroupRow).Background;
    EXPECT_TRUE(hasGroupColour);
}

} // namespace
} // namespace qel
