// The printed reports as the user gets them: the grid report, the category report and the note
// report printed to PDF files (the print dialog replaced by the test hook) and read back as text;
// the preview window opened, paged and closed with real clicks and keys; the "Print" style sheet's
// colours when the on-screen styles are off; the settings kept in "Print.dsk".

#include "exchange/ViewTable.h"
#include "shell/IniFile.h"
#include "support/TestSupport.h"
#include "views/printing/GridReport.h"
#include "views/printing/PrintPreview.h"
#include "views/printing/PrintSettings.h"
#include "views/printing/ReportPrinter.h"
#include "views/printing/ReportSettingsDialog.h"
#include "views/stylesheets/GridStyleSheet.h"

#include <QApplication>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace qel {
namespace {

// A row source that counts the rows read, to show that the preview reads only the pages it shows.
class CountingRows final : public IViewRowSource {
public:
    // Reads counts every GetRow call and is mutable because GetRow is const. Row contents depend
    // only on the index, so any row can be produced without storing a table.
    explicit CountingRows(int count) : m_count(count) {}
    int RowCount() const override { return m_count; }
    void GetRow(int index, TViewRow& row) const override {
        ++Reads;
        row.Level = 0;
        row.IsGroup = false;
        row.Cells.assign(2, {});
        row.Cells[0].Text = "Task " + std::to_string(index + 1);
        row.Cells[1].Text = "Normal";
    }
    mutable int Reads = 0;

private:
    int m_count;
};

// Builds a row for the four TaskTable columns, giving each cell as text, value and flag. Every
// task shares the same due-date cell, and the done cell has no text and the value 1.0 or 0.0.
TViewRow dataRow(const std::string& name, const std::string& priority, bool done) {
    TViewRow row;
    row.Cells = {
        {name, 0, false}, {priority, 0, false}, {"14.03.2026", 46095, true}, {"", done ? 1.0 : 0.0, true}};
    return row;
}

// A group header carries only its level and caption, with no cells.
TViewRow groupRow(int level, const std::string& caption) {
    TViewRow row;
    row.Level = level;
    row.IsGroup = true;
    row.GroupCaption = caption;
    return row;
}

// 200 tasks with names beyond ASCII in two groups: enough for four A4 pages.
struct TaskTable {
    TViewRowList Rows;
    TViewTable Table;
    std::vector<std::string> Names;

    // Group Open comes first and group Ok is inserted before task 121, so tasks 1 to 120 are open
    // and not done, while tasks 121 to 200 are done. Odd-numbered tasks are High, even ones Low.
    TaskTable() {
        Table.Title = "Tasks";
        Table.Columns = {{"FTaskName", "Task Name", 250, EViewCellKind::Text},
                         {"FPriority", "Priority", 80, EViewCellKind::Text},
                         {"FDueDate", "Due Date", 110, EViewCellKind::Date},
                         {"FDone", "Done", 40, EViewCellKind::Boolean}};
        Rows.Rows.push_back(groupRow(1, "Status : Open"));
        for (int index = 1; index <= 200; ++index) {
            if (index == 121)
                Rows.Rows.push_back(groupRow(1, "Status : Ok"));
            // The number is padded to three digits so that no name is contained in another.
            // Unpadded, task 1's name would also be found inside task 10's, and the per-name count
            // below would see it twice.
            char number[8];
            std::snprintf(number, sizeof number, "%03d", index);
            Names.push_back(std::string("Grüße Łódź Зайти ") + number);
            Rows.Rows.push_back(dataRow(Names.back(), index % 2 ? "High" : "Low", index > 120));
        }
        // Table.Rows points at this object's Rows, so the struct must stay where it was built,
        // since a copy would still read the original's rows.
        Table.Rows = &Rows;
    }
};

// The PDF's text, one entry per page.
QStringList pdfPages(const QString& path) {
    // -layout keeps the text where it sits on the page, which the indentation check relies on. The
    // "-" argument sends the text to standard output. pdftotext ends each page with a form feed,
    // so the last split piece is empty and is dropped.
    QProcess process;
    process.start(QStringLiteral(QEL_PDFTOTEXT), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(30000));
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QChar('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Picks the Title line from pdfinfo's output and drops the six characters of "Title:", returning
// an empty string if there is no such line.
QString pdfTitle(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("/usr/bin/pdfinfo"), {path});
    EXPECT_TRUE(process.waitForFinished(30000));
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n'))
        if (line.startsWith(QStringLiteral("Title:")))
            return line.mid(6).trimmed();
    return {};
}

class PrintingTest : public ::testing::Test {
protected:
    // The hook replaces the print dialog: it counts each call, sends the output to report.pdf in
    // the temporary folder and accepts, so printing runs without a user.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_pdf = m_dir.filePath(QStringLiteral("report.pdf"));
        TReportPrinter::SetPrintDialogHook([this](QPrinter& printer) {
            ++m_dialogs;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(m_pdf);
            return true;
        });
    }
    // The hooks are static, so they are reset to keep one test's hook out of the next.
    void TearDown() override {
        TReportPrinter::SetPrintDialogHook({});
        TReportPrinter::SetPreviewHook({});
    }

    QTemporaryDir m_dir;
    QString m_pdf;
    int m_dialogs = 0;
};

TEST_F(PrintingTest, GridReportPrintsTitleOnceHeadersPageNumbersAndEveryTask) {
    TaskTable tasks;
    // The clock is fixed at 14 March 2026 and the format settings are pinned, so the print date
    // appears as 14/03/2026.
    const test::ScopedClock clock(encodeDateTime(2026, 3, 14, 9, 30, 0));
    const test::ScopedFormatSettings format;
    TReportPrinter printer;
    TGridReportSettings settings;
    settings.TitleText = QStringLiteral("Weekly Überblick");
    printer.SetGridSettings(settings);
    // The settings' title text is the printed heading, while the table's title becomes the PDF's
    // document title, as the last check shows.
    ASSERT_TRUE(printer.PrintGrid(tasks.Table));
    EXPECT_EQ(m_dialogs, 1);

    const QStringList pages = pdfPages(m_pdf);
    ASSERT_GE(pages.size(), 3);
    const QString printDate = QStringLiteral("14/03/2026");
    const QString all = pages.join(QChar('\f'));
    // Every page must carry the column headers, its own "Page n of N" with N equal to the PDF's
    // page count, and the print date, but only the first page carries the title.
    for (qsizetype page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(page + 1);
        EXPECT_EQ(pages[page].contains(QStringLiteral("Weekly Überblick")), page == 0);
        for (const char* header : {"Task Name", "Priority", "Due Date", "Done"})
            EXPECT_TRUE(pages[page].contains(QString::fromLatin1(header)));
        EXPECT_TRUE(pages[page].contains(QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages.size())));
        EXPECT_TRUE(pages[page].contains(printDate));
    }
    // Group captions and task names are counted over all pages together, so a row printed twice
    // across a page break, or lost, would show.
    EXPECT_EQ(all.count(QStringLiteral("Status : Open")), 1);
    EXPECT_EQ(all.count(QStringLiteral("Status : Ok")), 1);
    for (const std::string& name : tasks.Names)
        EXPECT_EQ(all.count(QString::fromStdString(name)), 1) << name;
    EXPECT_EQ(pdfTitle(m_pdf), QStringLiteral("Tasks"));
}

TEST_F(PrintingTest, CancelledPrintDialogPrintsNothing) {
    TaskTable tasks;
    // A dialog hook that declines makes PrintGrid return false and write no file.
    TReportPrinter::SetPrintDialogHook([](QPrinter&) { return false; });
    TReportPrinter printer;
    EXPECT_FALSE(printer.PrintGrid(tasks.Table));
    EXPECT_FALSE(QFile::exists(m_pdf));
}

TEST_F(PrintingTest, CategoryReportIsCaptionedCategoriesAndIndentsNodes) {
    TViewRowList rows;
    // The levels run 1, 2, 3 and back to 1, and each count cell holds the level times three as
    // text and as a number, so Ärzte shows 9.
    const std::vector<std::pair<int, std::string>> nodes = {
        {1, "Company"}, {2, "Büro Köln"}, {3, "Ärzte"}, {1, "Home"}};
    for (const auto& [level, name] : nodes) {
        TViewRow row;
        row.Level = level;
        row.Cells = {{name, 0, false}, {std::to_string(level * 3), level * 3.0, true}};
        rows.Rows.push_back(row);
    }
    TViewTable table{
        "Categories", {{"Name", "Category", 200}, {"Count", "Tasks", 60, EViewCellKind::Number}}, &rows};
    TReportPrinter printer;
    ASSERT_TRUE(printer.PrintCategories(table));

    const QStringList pages = pdfPages(m_pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Categories")));
    EXPECT_EQ(pdfTitle(m_pdf), QStringLiteral("Categories"));
    // Each level sits further right than its parent.
    qsizetype previousColumn = -1;
    for (const char* name : {"Company", "Büro Köln", "Ärzte"}) {
        const QString text = QString::fromUtf8(name);
        const qsizetype at = pages[0].indexOf(text);
        ASSERT_GE(at, 0) << name;
        // A name's column is its offset from the newline before it, which with -layout is its
        // indentation. If Company starts at column 2, Büro Köln must start past 2.
        const qsizetype column = at - pages[0].lastIndexOf(QChar('\n'), at) - 1;
        EXPECT_GT(column, previousColumn) << name;
        previousColumn = column;
    }
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Home")));
}

TEST_F(PrintingTest, NoteReportPrintsTheNoteText) {
    // Rich text with bold and a list, so the plain text must come out with the markup gone.
    QTextDocument note;
    note.setHtml(QStringLiteral("<p>Call the <b>supplier</b> about the Überweisung.</p>"
                                "<ul><li>first point</li><li>second point</li></ul>"));
    TReportPrinter printer;
    ASSERT_TRUE(printer.PrintNote(note));
    const QStringList pages = pdfPages(m_pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Call the supplier about the Überweisung.")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("second point")));
    EXPECT_EQ(pdfTitle(m_pdf), QStringLiteral("Note"));
    // The editor's own document is left as it was.
    EXPECT_TRUE(note.toPlainText().startsWith(QStringLiteral("Call the supplier")));
}

struct PreviewCloseCase {
    const char* name;
    bool byEscape;
};

// Runs the preview test once for each way of closing the window.
class PreviewCloseTest : public PrintingTest, public ::testing::WithParamInterface<PreviewCloseCase> {};

TEST_P(PreviewCloseTest, PreviewShowsFirstPagePagesAndCloses) {
    TaskTable tasks;
    // The page count is worked out independently with default settings, which a fresh printer is
    // expected to use.
    TGridReport expected(tasks.Table);
    expected.Layout(TGridReportSettings{}.PageLayout());
    const int pageCount = expected.PageCount();
    ASSERT_GE(pageCount, 3);

    TReportPrinter printer;
    bool seen = false;
    // The hook runs while the modal preview is shown. An ASSERT inside the lambda ends only the
    // lambda.
    TReportPrinter::SetPreviewHook([&](QWidget& window) {
        seen = true;
        auto* preview = qobject_cast<TFrmPrintPreview*>(&window);
        ASSERT_NE(preview, nullptr);
        EXPECT_TRUE(preview->isVisible());
        EXPECT_TRUE(preview->isModal());
        auto* counter = preview->findChild<QLabel*>(QStringLiteral("LabelPageCounter"));
        auto* next = preview->findChild<QPushButton*>(QStringLiteral("ButtonNext"));
        auto* previous = preview->findChild<QPushButton*>(QStringLiteral("ButtonPrevious"));
        auto* close = preview->findChild<QPushButton*>(QStringLiteral("ButtonClose"));
        ASSERT_TRUE(counter && next && previous && close);
        EXPECT_EQ(counter->text(), QStringLiteral("Page 1 of %1").arg(pageCount));
        // At opening only the first page has been rendered.
        EXPECT_EQ(preview->RenderedPageCount(), 1);
        EXPECT_FALSE(preview->PageImage().isNull());
        EXPECT_FALSE(previous->isEnabled());

        QTest::mouseClick(next, Qt::LeftButton);
        EXPECT_EQ(counter->text(), QStringLiteral("Page 2 of %1").arg(pageCount));
        EXPECT_TRUE(previous->isEnabled());
        // End jumps to the last page and disables Next, and PageUp then steps back one, to page
        // N-1.
        QTest::keyClick(preview, Qt::Key_End);
        EXPECT_EQ(counter->text(), QStringLiteral("Page %1 of %1").arg(pageCount));
        EXPECT_FALSE(next->isEnabled());
        QTest::keyClick(preview, Qt::Key_PageUp);
        EXPECT_EQ(counter->text(), QStringLiteral("Page %1 of %2").arg(pageCount - 1).arg(pageCount));

        // The window is taken out of its state and sized to 960 by 600, and the printer must keep
        // that placement when the preview closes, hence {960, 600, false}.
        preview->setWindowState(Qt::WindowNoState);
        preview->resize(960, 600);
        if (GetParam().byEscape)
            QTest::keyClick(preview, Qt::Key_Escape);
        else
            QTest::mouseClick(close, Qt::LeftButton);
    });
    printer.PreviewGrid(tasks.Table); // returns once the window closed
    EXPECT_TRUE(seen);
    EXPECT_EQ(m_dialogs, 0);
    EXPECT_EQ(printer.PreviewPlacement(), (TPreviewPlacement{960, 600, false}));
}

// The test names come from the case names, Escape and CloseButton.
INSTANTIATE_TEST_SUITE_P(Close, PreviewCloseTest,
                         ::testing::Values(PreviewCloseCase{"Escape", true},
                                           PreviewCloseCase{"CloseButton", false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PrintingTest, PreviewOfAHundredThousandTasksReadsOnlyTheFirstPage) {
    // With a hundred thousand rows, opening the preview may read only the rows of the first page.
    CountingRows rows(100000);
    TViewTable table{"Tasks", {{"FTaskName", "Task Name", 250}, {"FPriority", "Priority", 80}}, &rows};
    TReportPrinter printer;
    int pages = 0;
    int reads = 0;
    TReportPrinter::SetPreviewHook([&](QWidget& window) {
        auto* preview = qobject_cast<TFrmPrintPreview*>(&window);
        reads = rows.Reads;
        // The counter reads "Page 1 of N", and the fourth space-separated field is N. Reads are
        // taken before End is pressed, so only the opening is measured.
        pages = window.findChild<QLabel*>(QStringLiteral("LabelPageCounter"))->text().section(' ', 3).toInt();
        QTest::keyClick(preview, Qt::Key_End);
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("LabelPageCounter"))->text(),
                  QStringLiteral("Page %1 of %1").arg(pages));
        window.close();
    });
    printer.PreviewGrid(table);
    EXPECT_GT(pages, 1000);
    EXPECT_GT(reads, 0);
    // Rows per page are about 100000 divided by the page count, so with 1250 pages at most 81
    // reads are allowed.
    EXPECT_LE(reads, 100000 / pages + 1);
}

// The sheet paints rows green and headers and group rows blue, and the 100 % preview image is
// scanned pixel by pixel.
TEST_F(PrintingTest, PrintStyleSheetWhitensTheGridColoursWhenOnScreenStylesAreOff) {
    TaskTable tasks;
    TGridStyleSheet sheet;
    sheet.Caption = QStringLiteral("Bright");
    const QColor rowColour(0x20, 0x80, 0x40);
    const QColor headerColour(0x30, 0x30, 0xC0);
    sheet.Style(gsContent).Background = rowColour;
    sheet.Style(gsEvenRow).Background = rowColour;
    sheet.Style(gsOddRow).Background = rowColour;
    sheet.Style(gsHeader).Background = headerColour;
    sheet.Style(gsGroupRow).Background = headerColour;

    struct Case {
        bool onScreenStyles;
        bool expectColours;
    };
    // With on-screen styles on, the row colour must cover more than a quarter of the page and the
    // header colour must appear. With them off, neither colour may appear at all, and more than 80
    // % of the page must be white.
    for (const Case& each : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(each.onScreenStyles);
        TReportPrinter printer;
        printer.SetGridLook(&sheet, QApplication::palette(), false);
        TGridReportSettings settings;
        settings.OnScreenStyles = each.onScreenStyles;
        printer.SetGridSettings(settings);
        QImage image;
        TReportPrinter::SetPreviewHook([&](QWidget& window) {
            auto* preview = qobject_cast<TFrmPrintPreview*>(&window);
            preview->SetZoomIndex(4); // 100 %
            image = preview->PageImage();
            window.close();
        });
        printer.PreviewGrid(tasks.Table);
        ASSERT_FALSE(image.isNull());
        qsizetype rowPixels = 0;
        qsizetype headerPixels = 0;
        qsizetype white = 0;
        // Only exact colour matches count, so anti-aliased edges and text pixels fall outside all
        // three counts.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                rowPixels += pixel == rowColour.rgb();
                headerPixels += pixel == headerColour.rgb();
                white += pixel == qRgb(255, 255, 255);
            }
        const qsizetype area = qsizetype(image.width()) * image.height();
        if (each.expectColours) {
            EXPECT_GT(rowPixels, area / 4);
            EXPECT_GT(headerPixels, 0);
        } else {
            EXPECT_EQ(rowPixels, 0);
            EXPECT_EQ(headerPixels, 0);
            EXPECT_GT(white, area * 8 / 10);
        }
    }
}

TEST_F(PrintingTest, SettingsAndPreviewPlacementAreKeptBetweenRuns) {
    // The title holds =, ; and #, characters an INI file may give meaning to, so the round trip
    // through Print.dsk must keep them literally.
    const std::string path = m_dir.filePath(QStringLiteral("Print.dsk")).toStdString();
    TGridReportSettings settings;
    settings.TitleText = QStringLiteral("Team = Ärger; #1");
    settings.OnScreenStyles = false;
    settings.Orientation = QPageLayout::Landscape;
    settings.PaperSize = QPageSize::Letter;
    settings.Margins = QMarginsF(10, 15, 20, 25);
    {
        TReportPrinter printer;
        printer.SetSettingsFile(path);
        // A settings file that does not exist yet yields the default settings.
        EXPECT_EQ(printer.GridSettings(), TGridReportSettings{});
        printer.SetGridSettings(settings);
    }
    // The first printer is gone, so a new one reading the same file must get the settings it was
    // given.
    TReportPrinter again;
    again.SetSettingsFile(path);
    EXPECT_EQ(again.GridSettings(), settings);

    // The printed pages follow the kept paper and orientation: Letter landscape, 792 x 612 points.
    TaskTable tasks;
    // Letter is 8.5 by 11 inches, which at 72 points an inch is 612 by 792 points in portrait,
    // swapped in landscape.
    ASSERT_TRUE(again.PrintGrid(tasks.Table));
    QProcess info;
    info.start(QStringLiteral("/usr/bin/pdfinfo"), {m_pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("792 x 612 pts")));
    EXPECT_TRUE(pdfPages(m_pdf)[0].contains(QStringLiteral("Team = Ärger; #1")));

    // An empty INI gives the default placement of 900 by 700 with true. A written placement
    // survives a text round trip and loads into another printer.
    TIniFile stored;
    EXPECT_EQ(ReadPreviewPlacement(stored), (TPreviewPlacement{900, 700, true}));
    WritePreviewPlacement(stored, {1024, 640, false});
    const TIniFile reread = TIniFile::FromText(stored.ToText());
    TReportPrinter placed;
    placed.LoadPreviewPlacement(reread);
    EXPECT_EQ(placed.PreviewPlacement(), (TPreviewPlacement{1024, 640, false}));
}

} // namespace
// Settings chosen inside the preview: the hook stands in for the settings dialog and returns the
// chosen settings. These must redraw the page at once and be written to Print.dsk.
TEST_F(PrintingTest, TheReportSettingsChosenInThePreviewShowAtOnceAndAreKept) {
    const std::string path = m_dir.filePath(QStringLiteral("Print.dsk")).toStdString();
    TaskTable tasks;
    TReportPrinter printer;
    printer.SetSettingsFile(path);
    TFrmReportSettings::SetHook([](const TGridReportSettings& shown) {
        EXPECT_TRUE(shown.OnScreenStyles);
        TGridReportSettings chosen = shown;
        chosen.TitleText = QStringLiteral("Weekly list");
        chosen.Orientation = QPageLayout::Landscape;
        chosen.OnScreenStyles = false;
        return std::optional(chosen);
    });
    QSize before;
    QSize after;
    TReportPrinter::SetPreviewHook([&](QWidget& window) {
        auto* preview = qobject_cast<TFrmPrintPreview*>(&window);
        // The page image size tells the orientation: taller than wide before the settings, wider
        // than tall after.
        before = preview->PageImage().size();
        auto* settings = window.findChild<QPushButton*>(QStringLiteral("ButtonSettings"));
        ASSERT_NE(settings, nullptr);
        ASSERT_TRUE(settings->isVisible());
        QTest::mouseClick(settings, Qt::LeftButton);
        after = preview->PageImage().size();
        window.close();
    });
    printer.PreviewGrid(tasks.Table);
    // The dialog hook is reset here, since TearDown resets only the print dialog and preview
    // hooks.
    TFrmReportSettings::SetHook({});
    EXPECT_LT(before.width(), before.height()) << "portrait at first";
    EXPECT_GT(after.width(), after.height()) << "landscape after the settings";
    // A new printer on the same file reads the chosen title and style flag back and prints the new
    // title.
    TReportPrinter again;
    again.SetSettingsFile(path);
    EXPECT_EQ(again.GridSettings().TitleText, QStringLiteral("Weekly list"));
    EXPECT_FALSE(again.GridSettings().OnScreenStyles);
    ASSERT_TRUE(again.PrintGrid(tasks.Table));
    EXPECT_TRUE(pdfPages(m_pdf)[0].contains(QStringLiteral("Weekly list")));

    // The category report has no settings of its own to offer.
    bool offered = true;
    TReportPrinter::SetPreviewHook([&](QWidget& window) {
        offered = window.findChild<QPushButton*>(QStringLiteral("ButtonSettings"))->isVisible();
        window.close();
    });
    printer.PreviewCategories(tasks.Table);
    EXPECT_FALSE(offered);
}

} // namespace qel
