// Getting data in and out through the window's commands: CSV import and export, read back by the
// companion and by Python's csv module.

#include "base/Text.h"
#include "gui/GuiTestSupport.h"
#include "storage/ByteStream.h"
#include "storage/DatabaseFileStream.h"
#include "views/notes/TMTaskNoteController.h"
#include "views/printing/ReportPrinter.h"
#include "views/taskgrid/TMTaskViewController.h"
#include "views/taskgrid/TaskGridModel.h"
#include "views/taskgrid/TaskGridView.h"

#include <QApplication>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace qel::test {
namespace {

namespace fs = std::filesystem;

// Runs a program to its end; its standard output.
QByteArray runProgram(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
    QProcess process;
    process.start(program, arguments);
    // EXPECT rather than ASSERT, because a gtest ASSERT can only stand in a function returning
    // void; on a timeout the failure is recorded and whatever output was gathered so far is still
    // returned.
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    if (exitCode)
        *exitCode = process.exitCode();
    // Only standard output is returned; standard error is neither read nor checked.
    return process.readAllStandardOutput();
}

// Each test gets a fresh temporary folder, so databases, exports and the app folder of one test
// never meet those of another.
class DataOutWindowTest : public ::testing::Test {
protected:
    // A database of tasks with these names in category "Work".
    std::string writeDatabase(const std::string& name, const std::vector<std::string>& tasks) {
        const std::string file = folder / name;
        TTMFacade facade;
        // One category "Work" under the root and one resource with a non-ASCII name; the resource
        // view export later looks for that name in its HTML.
        ITMCategory& work = facade.GetCategoryManager()->GetRoot().AddChild();
        work.SetName("Work");
        ITMResource& zoe = facade.GetResourceManager()->NewResource();
        zoe.SetName("Zoë Berger");
        // Tasks are created in the order given; the import test relies on that order when it reads
        // the names back.
        for (const std::string& taskName : tasks) {
            ITMTask& task = facade.GetTaskManager()->NewTask();
            task.SetName(taskName);
            task.SetCategory(&work);
        }
        // The stream is set only after everything is built, and Save then writes it all to the new
        // file in one go.
        facade.SetStream(TDatabaseFileStream::CreateNew(file));
        facade.Save();
        return file;
    }

    // The task names of the file, as another reader sees them.
    static std::vector<std::string> namesInFile(const std::string& file) {
        TTMFacade reader;
        // The file is read into memory and loaded by a second, separate facade, so the check sees
        // only what reached the disk and nothing still held by the running window.
        const std::string bytes = readFile(file);
        reader.SetStream(std::make_unique<TMemoryStream>(bytes.data(), bytes.size()));
        EXPECT_TRUE(reader.Load(false));
        std::vector<std::string> names;
        // Names come back in task-manager order; after the import that is the target's own task
        // first, then the CSV rows in file order.
        for (int i = 0; i < reader.GetTaskManager()->GetCount(); ++i)
            names.push_back(reader.GetTaskManager()->GetTask(i).GetName());
        return names;
    }

    void start(const std::string& database) {
        run = std::make_unique<GuiRun>(folder / "app", database);
        run->start();
        // An ASSERT here ends only this helper, not the calling test; the test body keeps running
        // after a failed start.
        ASSERT_TRUE(run->dm().IsDatabaseOpen());
    }

    TempFolder folder;
    std::unique_ptr<GuiRun> run;
};

TEST_F(DataOutWindowTest, ImportCsvTakesTheCompanionsExportIntoAnotherDatabaseAndSavesIt) {
    // One name holds a comma and double quotes, so the export has to quote the field and double
    // the quotes inside it.
    const std::string source = writeDatabase("source.qeldb", {"Ship the release", "Café menu, \"daily\""});
    const std::string csv = folder / "tasks.csv";
    int exitCode = -1;
    // The companion program writes the CSV; a non-zero exit code stops the test before the window
    // is involved.
    runProgram(QStringLiteral(QEL_CLI_PROGRAM),
               {QStringLiteral("export-csv"), QString::fromStdString(source), QString::fromStdString(csv)},
               &exitCode);
    ASSERT_EQ(exitCode, 0);
    // The target already has one task, so a good import appends: 1 + 2 = 3 tasks.
    const std::string target = writeDatabase("target.qeldb", {"Water the plants"});
    start(target);

    // The scripted answer the next open-file dialog gives.
    run->dialogs.openFiles = {csv};
    ASSERT_TRUE(run->trigger("ActionImportCSV"));
    ASSERT_EQ(run->dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(run->dialogs.fileDialogs[0].Title, "Enter a filename for the import operation");
    EXPECT_EQ(run->dialogs.fileDialogs[0].Filter, "CSV files(*.csv)|*.csv");
    // Exactly one message: the success notice, with no warning besides it.
    ASSERT_EQ(run->prompt.messages.size(), 1u);
    EXPECT_EQ(run->prompt.messages[0].kind, EMessageKind::Information);
    EXPECT_EQ(run->prompt.messages[0].text, "Operation is successfully accomplished");
    // Read back from the file, this proves the import was also saved, not just held in memory.
    EXPECT_EQ(namesInFile(target),
              (std::vector<std::string>{"Water the plants", "Ship the release", "Café menu, \"daily\""}));

    // A file that cannot be imported is said so and changes nothing, in memory or on disk.
    const std::string broken = folder / "broken.csv";
    // The header has two fields but the row has three, and the lines end with a bare CR.
    std::ofstream(broken, std::ios::binary) << "\"id\",\"name\"\r\"\",\"One\",\"too many\"\r";
    // The file's bytes before the attempt, compared byte for byte afterwards.
    const std::string before = readFile(target);
    run->dialogs.openFiles = {broken};
    ASSERT_TRUE(run->trigger("ActionImportCSV"));
    ASSERT_EQ(run->prompt.messages.size(), 2u);
    EXPECT_EQ(run->prompt.messages[1].kind, EMessageKind::Error);
    // The error names the file that failed.
    EXPECT_NE(run->prompt.messages[1].text.find(broken), std::string::npos);
    // Still the 3 tasks from the good import: nothing of the broken file was half-applied in
    // memory.
    EXPECT_EQ(run->dm().GetFacade().GetTaskManager()->GetCount(), 3);
    EXPECT_EQ(readFile(target), before);

    // Cancelled: nothing happens.
    run->dialogs.openFiles = {std::nullopt};
    // A cancelled dialog adds no message, so the count stays at 2.
    ASSERT_TRUE(run->trigger("ActionImportCSV"));
    EXPECT_EQ(run->prompt.messages.size(), 2u);
}

TEST_F(DataOutWindowTest, ExportCsvWritesEveryTaskForOtherProgramsAndReportsAFileItCannotWrite) {
    // An apostrophe, double quotes and a non-ASCII letter, so the reader must undo CSV quoting and
    // decode UTF-8.
    const std::string database = writeDatabase("team.qeldb", {"Plan sprint", "Zoë's \"big\" review"});
    start(database);

    run->dialogs.saveFiles = {folder / "out"};
    ASSERT_TRUE(run->trigger("ActionExportCSV"));
    ASSERT_EQ(run->dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(run->dialogs.fileDialogs[0].Title, "Enter a filename for the export operation");
    // Only the file name of the suggested path is checked, since its folder varies.
    EXPECT_EQ(fs::path(run->dialogs.fileDialogs[0].InitialPath).filename(), "qel_export_file");
    EXPECT_EQ(run->dialogs.fileDialogs[0].Filter, "CSV files(*.csv)|*.csv");
    // Success gives no prompt at all, unlike the view exports, which ask whether to open the file.
    EXPECT_TRUE(run->prompt.messages.empty()) << "a written export says nothing";
    const std::string written = folder / "out.csv";
    ASSERT_TRUE(fs::exists(written)) << "the extension is added to a name typed without one";
    // Python's csv reader with newline='' handles quoted fields and embedded quotes; it prints the
    // row count and column 1 of the first three rows, the header row first.
    const QByteArray rows = runProgram(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import csv,sys\n"
                        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                        "    rows = list(csv.reader(f))\n"
                        "print(len(rows)); print(rows[0][1]); print(rows[1][1]); print(rows[2][1])"),
         QString::fromStdString(written)});
    // Three rows means the header plus two tasks; column 1 is "name", and the quotes arrive
    // undoubled.
    EXPECT_EQ(QString::fromUtf8(rows), QStringLiteral("3\nname\nPlan sprint\nZoë's \"big\" review\n"));

    // A folder that does not exist: said, and no file is left behind.
    run->dialogs.saveFiles = {folder / "no/such/folder/out.csv"};
    ASSERT_TRUE(run->trigger("ActionExportCSV"));
    ASSERT_EQ(run->prompt.messages.size(), 1u);
    EXPECT_EQ(run->prompt.messages[0].kind, EMessageKind::Error);
    // The missing folder is not created: no part of the path exists after the failed export.
    EXPECT_FALSE(fs::exists(folder / "no"));
}

// Runs a Python script with the file as its argument; its standard output.
std::string python(const char* script, const std::string& file) {
    // The script's standard output, decoded as UTF-8 so non-ASCII names compare as they were
    // written.
    return QString::fromUtf8(
               runProgram(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), QString::fromUtf8(script), QString::fromStdString(file)}))
        .toStdString();
}

TEST_F(DataOutWindowTest, EachViewExportWritesWhatTheActiveViewShowsForItsReader) {
    const std::string database = writeDatabase("team.qeldb", {"Plan sprint", "Zoë's <review>", "Ship it"});
    start(database);
    TTMTaskGridModel& model = run->dm().GetTaskViewController().GetTaskGridModel();
    // Grouping by status and hiding Priority both show up in the spreadsheet: a group row appears
    // and the Priority column is absent.
    model.SetGroupColumns({{tcStatus, Qt::AscendingOrder}});
    run->window().GetTaskGrid()->setColumnHidden(tcPriority, true);

    // The spreadsheet, named with another extension: written as .xls, then offered to be opened.
    run->dialogs.saveFiles = {folder / "week.doc"};
    // The open-file question is answered Yes, which is what puts the file's URL into run->opened.
    run->prompt.script({true});
    ASSERT_TRUE(run->trigger("ActionExportViewToExcel"));
    EXPECT_EQ(run->dialogs.fileDialogs.back().Filter, "Microsoft Excel files(*.xls)|*.xls");
    // The ".doc" the user typed is replaced, not kept: week.doc becomes week.xls.
    const std::string xls = folder / "week.xls";
    ASSERT_EQ(run->prompt.questions.size(), 1u);
    EXPECT_EQ(run->prompt.questions[0],
              "Operation is successfully accomplished.\rDo you want to open the file?");
    ASSERT_EQ(run->opened.size(), 1u);
    EXPECT_EQ(run->opened[0], QUrl::fromLocalFile(QString::fromStdString(xls)));
    // xlrd reads the first sheet; each row prints its first four cells joined by '|', so the
    // header, the group row and each task row can be checked cell by cell.
    EXPECT_EQ(python("import sys, xlrd\n"
                     "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                     "print(s.name)\n"
                     "for r in range(s.nrows): print('|'.join(str(v) for v in s.row_values(r)[:4]))",
                     xls),
              "Tasks\n"
              "Done|Info|Name|Due Date&Time\n"
              "Status: Created (3)|||\n"
              "0||Plan sprint|\n"
              "0||Zoë's <review>|\n"
              "0||Ship it|\n");

    // The resource view's rows as a web page and as XML; answering No opens nothing.
    ASSERT_TRUE(run->trigger("ActionActivateResourceView"));
    // One answer each for the HTML and the XML save dialog; each gets its own extension, team.html
    // and team.xml.
    run->dialogs.saveFiles = {folder / "team", folder / "team"};
    // Both open questions are answered No, so run->opened keeps only the spreadsheet from before.
    run->prompt.script({false, false});
    ASSERT_TRUE(run->trigger("ActionExportViewToHTML"));
    ASSERT_TRUE(run->trigger("ActionExportViewToXML"));
    EXPECT_EQ(run->opened.size(), 1u);
    // The parser collects only text found inside th elements, which gives the resource view's
    // column headers in order.
    EXPECT_EQ(python("import sys, html.parser\n"
                     "class P(html.parser.HTMLParser):\n"
                     "    th = []\n"
                     "    def __init__(s): super().__init__(); s.on = False\n"
                     "    def handle_starttag(s, t, a): s.on = t == 'th'\n"
                     "    def handle_endtag(s, t): s.on = False\n"
                     "    def handle_data(s, d):\n"
                     "        if s.on: P.th.append(d)\n"
                     "P().feed(open(sys.argv[1], encoding='utf-8').read())\n"
                     "print(','.join(P.th))",
                     folder / "team.html"),
              "Name,E-Mail,Address,Phone,Job Title,File Name,Department\n");
    // The resource's name, non-ASCII letter included, appears in the page's bytes.
    EXPECT_NE(readFile(folder / "team.html").find("Zoë Berger"), std::string::npos);
    // ElementTree raises on a document that is not well-formed, so "well-formed" is printed only
    // if the parse succeeds.
    EXPECT_EQ(python("import sys, xml.etree.ElementTree as E\n"
                     "E.parse(sys.argv[1]); print('well-formed')",
                     folder / "team.xml"),
              "well-formed\n");

    // The category tree as text: every category on its line.
    ASSERT_TRUE(run->trigger("ActionActivateTaskView"));
    run->dialogs.saveFiles = {folder / "categories"};
    // No is given for the open question, so nothing more is opened.
    run->prompt.script({false});
    ASSERT_TRUE(run->trigger("ActionExportCategoryToTxt"));
    const std::string text = readFile(folder / "categories.txt");
    EXPECT_NE(text.find("Work"), std::string::npos) << text;

    // A file that cannot be written is said so; no question follows.
    const std::size_t questions = run->prompt.questions.size();
    run->dialogs.saveFiles = {folder / "no/such/folder/x.txt"};
    // The same failure path as the CSV export, here through the view's text export.
    ASSERT_TRUE(run->trigger("ActionExportViewToText"));
    ASSERT_FALSE(run->prompt.messages.empty());
    EXPECT_EQ(run->prompt.messages.back().kind, EMessageKind::Error);
    EXPECT_EQ(run->prompt.questions.size(), questions);
}

TEST_F(DataOutWindowTest, PrintingPutsTheGridOnPagesAndThePreviewOpensAndCloses) {
    std::vector<std::string> names;
    for (int i = 0; i < 150; ++i)
        names.push_back("Task Ünïcode " + std::to_string(i));
    start(writeDatabase("many.qeldb", names));

    const std::string pdf = folder / "grid.pdf";
    // The hook stands in for the print dialog: it sends the printer to a PDF file and returns true
    // to go ahead with printing.
    TReportPrinter::SetPrintDialogHook([&pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return true;
    });
    ASSERT_TRUE(run->trigger("ActionPrint"));
    // The hook is set on the class, not on this run, so it is cleared at once and cannot reach
    // later prints.
    TReportPrinter::SetPrintDialogHook({});
    // pdftotext with -layout keeps the rows' text in line, and "-" sends it to standard output.
    const QString pages = QString::fromUtf8(
        runProgram(QStringLiteral("/usr/bin/pdftotext"),
                   {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")}));
    EXPECT_TRUE(pages.contains(QStringLiteral("Tasks")));
    EXPECT_TRUE(pages.contains(QStringLiteral("Name"))) << pages.left(2000).toStdString();
    // A trailing space or newline stops a prefix from matching: "Task Ünïcode 1 " is not found
    // inside "Task Ünïcode 10 ".
    for (const std::string& name : names)
        EXPECT_TRUE(pages.contains(QString::fromStdString(name) + QLatin1Char(' ')) ||
                    pages.contains(QString::fromStdString(name) + QLatin1Char('\n')))
            << name;
    EXPECT_TRUE(pages.contains(QStringLiteral("Page 1 of ")));
    EXPECT_TRUE(pages.contains(QStringLiteral("Page 2 of ")));

    // The preview opens at its first page and closes with Esc.
    QString counter;
    // Runs with the preview widget while it is shown: it reads the page counter, then presses Esc
    // on the preview.
    TReportPrinter::SetPreviewHook([&counter](QWidget& preview) {
        if (auto* label = preview.findChild<QLabel*>(QStringLiteral("LabelPageCounter")))
            counter = label->text();
        QTest::keyClick(&preview, Qt::Key_Escape);
    });
    ASSERT_TRUE(run->trigger("ActionPrintPreview"));
    // Cleared for the same reason as the print dialog hook.
    TReportPrinter::SetPreviewHook({});
    EXPECT_TRUE(counter.startsWith(QStringLiteral("Page 1 of "))) << counter.toStdString();
    // No modal widget is left once Esc has closed the preview.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // No task in the note panel: the note's print commands are off.
    run->dm().GetTaskNoteController().ShowTask(nullptr);
    // Enabled states are recomputed only by UpdateActions, so the checks below would otherwise see
    // the state from before ShowTask.
    run->dm().UpdateActions();
    EXPECT_FALSE(run->command("ActionPrintNote").isEnabled());
    EXPECT_FALSE(run->command("ActionPreviewNote").isEnabled());
}

} // namespace
} // namespace qel::test
