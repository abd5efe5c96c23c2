// Getting data in and out through the window's commands: CSV import and export, read back by the
// companion and by Python's csv module.

#include "base/Text.h"
#include "gui/GuiTestSupport.h"
#include "storage/ByteStream.h"
#include "storage/DatabaseFileStream.h"

#include <QProcess>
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
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    if (exitCode)
        *exitCode = process.exitCode();
    return process.readAllStandardOutput();
}

class DataOutWindowTest : public ::testing::Test {
protected:
    // A database of tasks with these names in category "Work".
    std::string writeDatabase(const std::string& name, const std::vector<std::string>& tasks) {
        const std::string file = folder / name;
        TTMFacade facade;
        ITMCategory& work = facade.GetCategoryManager()->GetRoot().AddChild();
        work.SetName("Work");
        for (const std::string& taskName : tasks) {
            ITMTask& task = facade.GetTaskManager()->NewTask();
            task.SetName(taskName);
            task.SetCategory(&work);
        }
        facade.SetStream(TDatabaseFileStream::CreateNew(file));
        facade.Save();
        return file;
    }

    // The task names of the file, as another reader sees them.
    static std::vector<std::string> namesInFile(const std::string& file) {
        TTMFacade reader;
        const std::string bytes = readFile(file);
        reader.SetStream(std::make_unique<TMemoryStream>(bytes.data(), bytes.size()));
        EXPECT_TRUE(reader.Load(false));
        std::vector<std::string> names;
        for (int i = 0; i < reader.GetTaskManager()->GetCount(); ++i)
            names.push_back(reader.GetTaskManager()->GetTask(i).GetName());
        return names;
    }

    void start(const std::string& database) {
        run = std::make_unique<GuiRun>(folder / "app", database);
        run->start();
        ASSERT_TRUE(run->dm().IsDatabaseOpen());
    }

    TempFolder folder;
    std::unique_ptr<GuiRun> run;
};

TEST_F(DataOutWindowTest, ImportCsvTakesTheCompanionsExportIntoAnotherDatabaseAndSavesIt) {
    const std::string source = writeDatabase("source.qeldb", {"Ship the release", "Café menu, \"daily\""});
    const std::string csv = folder / "tasks.csv";
    int exitCode = -1;
    runProgram(QStringLiteral(QEL_CLI_PROGRAM),
               {QStringLiteral("export-csv"), QString::fromStdString(source), QString::fromStdString(csv)},
               &exitCode);
    ASSERT_EQ(exitCode, 0);
    const std::string target = writeDatabase("target.qeldb", {"Water the plants"});
    start(target);

    run->dialogs.openFiles = {csv};
    ASSERT_TRUE(run->trigger("ActionImportCSV"));
    ASSERT_EQ(run->dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(run->dialogs.fileDialogs[0].Title, "Enter a filename for the import operation");
    EXPECT_EQ(run->dialogs.fileDialogs[0].Filter, "CSV files(*.csv)|*.csv");
    ASSERT_EQ(run->prompt.messages.size(), 1u);
    EXPECT_EQ(run->prompt.messages[0].kind, EMessageKind::Information);
    EXPECT_EQ(run->prompt.messages[0].text, "Operation is successfully accomplished");
    EXPECT_EQ(namesInFile(target),
              (std::vector<std::string>{"Water the plants", "Ship the release", "Café menu, \"daily\""}));

    // A file that cannot be imported is said so and changes nothing, in memory or on disk.
    const std::string broken = folder / "broken.csv";
    std::ofstream(broken, std::ios::binary) << "\"id\",\"name\"\r\"\",\"One\",\"too many\"\r";
    const std::string before = readFile(target);
    run->dialogs.openFiles = {broken};
    ASSERT_TRUE(run->trigger("ActionImportCSV"));
    ASSERT_EQ(run->prompt.messages.size(), 2u);
    EXPECT_EQ(run->prompt.messages[1].kind, EMessageKind::Error);
    EXPECT_NE(run->prompt.messages[1].text.find(broken), std::string::npos);
    EXPECT_EQ(run->dm().GetFacade().GetTaskManager()->GetCount(), 3);
    EXPECT_EQ(readFile(target), before);

    // Cancelled: nothing happens.
    run->dialogs.openFiles = {std::nullopt};
    ASSERT_TRUE(run->trigger("ActionImportCSV"));
    EXPECT_EQ(run->prompt.messages.size(), 2u);
}

TEST_F(DataOutWindowTest, ExportCsvWritesEveryTaskForOtherProgramsAndReportsAFileItCannotWrite) {
    const std::string database = writeDatabase("team.qeldb", {"Plan sprint", "Zoë's \"big\" review"});
    start(database);

    run->dialogs.saveFiles = {folder / "out"};
    ASSERT_TRUE(run->trigger("ActionExportCSV"));
    ASSERT_EQ(run->dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(run->dialogs.fileDialogs[0].Title, "Enter a filename for the export operation");
    EXPECT_EQ(fs::path(run->dialogs.fileDialogs[0].InitialPath).filename(), "qel_export_file");
    EXPECT_EQ(run->dialogs.fileDialogs[0].Filter, "CSV files(*.csv)|*.csv");
    EXPECT_TRUE(run->prompt.messages.empty()) << "a written export says nothing";
    const std::string written = folder / "out.csv";
    ASSERT_TRUE(fs::exists(written)) << "the extension is added to a name typed without one";
    const QByteArray rows = runProgram(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import csv,sys\n"
                        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                        "    rows = list(csv.reader(f))\n"
                        "print(len(rows)); print(rows[0][1]); print(rows[1][1]); print(rows[2][1])"),
         QString::fromStdString(written)});
    EXPECT_EQ(QString::fromUtf8(rows), QStringLiteral("3\nname\nPlan sprint\nZoë's \"big\" review\n"));

    // A folder that does not exist: said, and no file is left behind.
    run->dialogs.saveFiles = {folder / "no/such/folder/out.csv"};
    ASSERT_TRUE(run->trigger("ActionExportCSV"));
    ASSERT_EQ(run->prompt.messages.size(), 1u);
    EXPECT_EQ(run->prompt.messages[0].kind, EMessageKind::Error);
    EXPECT_FALSE(fs::exists(folder / "no"));
}

} // namespace
} // namespace qel::test
