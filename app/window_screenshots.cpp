// Takes the documentation's pictures of the main window at work, on a demo database in a private
// application folder: the filter bar with a preset applied, the hits of Find Task(s) in the
// "Search result" panel, the task grid under two style sheets side by side, the print preview and
// every page of the options dialog.
//   qeltasks-window-screenshots FOLDER   writes filter-bar.png, search-result.png,
//                                        style-sheets.png, print-preview.png and options-PAGE.png
//                                        into FOLDER

#include "base/Clock.h"
#include "database/DemoDatabase.h"
#include "database/TMFacade.h"
#include "shell/AppFolders.h"
#include "storage/DatabaseFileStream.h"
#include "views/filterbar/FilterBar.h"
#include "views/filterbar/TMFilterCtrl.h"
#include "views/find/TMSearchResultController.h"
#include "views/find/TaskSearch.h"
#include "views/options/OptionsDialog.h"
#include "views/printing/PrintSettings.h"
#include "views/printing/ReportPrinter.h"
#include "views/taskgrid/TaskGridView.h"
#include "windows/MainWindow.h"
#include "windows/Program.h"
#include "windows/Tdm.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>

using namespace qel;

namespace {

bool save(const QImage& image, const QString& file) {
    if (image.save(file)) {
        std::printf("%s\n", qPrintable(file));
        return true;
    }
    std::fprintf(stderr, "Cannot write %s\n", qPrintable(file));
    return false;
}

void settle() {
    QTest::qWait(300); // let the layout settle and paint
}

// Chooses the style sheet of that caption from View > Style Sheets.
void chooseStyleSheet(TFrmMain& window, const QString& caption) {
    auto* menu = window.findChild<QMenu*>(QStringLiteral("MenuStyleSheets"));
    for (QAction* action : menu ? menu->actions() : QList<QAction*>{})
        if (action->text() == caption)
            action->trigger();
    settle();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qeltasks-window-screenshots FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir work;
    // The program's start-at-log-in entry and other per-user files stay in the private folder.
    qputenv("XDG_CONFIG_HOME", work.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", work.filePath(QStringLiteral("data")).toLocal8Bit());
    const std::string database = work.filePath(QStringLiteral("demo.qeldb")).toStdString();
    {
        TTMFacade facade;
        cli::buildDemoDatabase(facade, 300, 2, now());
        facade.SetStream(TDatabaseFileStream::CreateNew(database));
        facade.Save();
    }
    TQelProgram program(TAppFolders::InFolder(work.filePath(QStringLiteral("app")).toStdString(), "qeltasks"),
                        QCoreApplication::applicationFilePath(), database);
    program.CreateCommandModule();
    Tdm& dm = *program.GetDm();
    dm.GetSettings().SetShowTipsAtStartup(false);
    program.OpenDatabase();
    program.CreateMainWindow();
    TFrmMain& window = *program.GetMainWindow();
    window.resize(1400, 860);
    program.Restore();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "The window was not shown\n");
    settle();
    bool ok = true;

    // The open work of high priority, saved as the preset "Open, important".
    auto* bar = window.findChild<TFilterBar*>(QStringLiteral("FilterBar"));
    if (QDockWidget* filters = window.GetPanel(QStringLiteral("FiltersBar"))) {
        filters->show();
        filters->raise();
    }
    bar->GetCompletionEdit()->setCurrentIndex(2);
    dm.GetFilterController().SetNameAsker([] { return std::optional<std::string>("Open work"); });
    dm.UpdateActions();
    dm.FindAction(QStringLiteral("ActionFilterPresetNew"))->trigger();
    settle();
    ok = save(window.grab().toImage(), folder + QStringLiteral("/filter-bar.png")) && ok;

    // The tasks whose name or note holds the first word of the first task's name.
    ITMTaskManager& tasks = *dm.GetFacade().GetTaskManager();
    std::string word = tasks.GetCount() > 0 ? tasks.GetTask(0).GetName() : "a";
    word = word.substr(0, word.find(' '));
    TTMSearchResultController& finder = dm.GetSearchResultController();
    finder.SetAskParams([word](const std::string&) {
        return std::optional(TFindTaskParam{word, fsAllTasks, true});
    });
    dm.FindAction(QStringLiteral("ActionFindTasks"))->trigger();
    settle();
    ok = save(window.grab().toImage(), folder + QStringLiteral("/search-result.png")) && ok;

    // The task grid under two style sheets, side by side.
    QWidget& grid = *window.GetTaskGrid();
    chooseStyleSheet(window, QStringLiteral("Rainy Day"));
    const QImage left = grid.grab().toImage();
    chooseStyleSheet(window, QStringLiteral("High Contrast Black"));
    const QImage right = grid.grab().toImage();
    QImage both(left.width() + right.width() + 8, std::max(left.height(), right.height()),
                QImage::Format_RGB32);
    both.fill(Qt::white);
    {
        QPainter painter(&both);
        painter.drawImage(0, 0, left);
        painter.drawImage(left.width() + 8, 0, right);
    }
    ok = save(both, folder + QStringLiteral("/style-sheets.png")) && ok;
    chooseStyleSheet(window, QStringLiteral("System"));

    // The print preview of the task list, its first page shown.
    ok = save(RenderPrintPreviewScreenshot(*window.CurrentViewTable(false), TGridReportSettings{},
                                           QSize(1100, 820)),
              folder + QStringLiteral("/print-preview.png")) &&
         ok;

    // Every page of the options dialog.
    {
        TFrmOptions options(&window, dm.GetSettings());
        for (const auto& [page, image] : RenderOptionsPages(options)) {
            QString name = page.toLower();
            name.replace(QLatin1Char(' '), QLatin1Char('-'));
            ok = save(image, folder + QStringLiteral("/options-%1.png").arg(name)) && ok;
        }
    }

    window.close();
    program.DestroyMainWindow();
    program.DestroyCommandModule();
    return ok ? 0 : 1;
}
