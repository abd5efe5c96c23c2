// qeltasks: the desktop to-do list manager.
//
//   qeltasks [DATABASE] [--resources] [--screenshot PNG] [--report-startup]
//   qeltasks --help | --version
//
// DATABASE is opened instead of the last database; --resources opens the window on the resource
// grid instead of the task list; --screenshot saves a picture of the main window
// once it is shown and ends the program; --report-startup prints how long the program took from its
// start to the first painting of the main window.

#include "shell/AppFolders.h"
#include "windows/Program.h"

#include <QElapsedTimer>
#include <cstdio>
#include <cstring>

#ifndef QEL_VERSION
#define QEL_VERSION "0"
#endif

namespace {

constexpr const char* kUsage =
    "Usage: qeltasks [DATABASE] [--resources] [--screenshot PNG] [--report-startup]\n"
    "The to-do list manager of a small team: opens DATABASE (a .qeldb file), or the last one.\n"
    "\n"
    "  --resources         open the window on the resource grid instead of the task list\n"
    "  --screenshot PNG    save a picture of the main window once it is shown, then end\n"
    "  --report-startup    print how long the program took to paint its main window\n"
    "  --help              print this help and end\n"
    "  --version           print the version and end\n";

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    // Help and version need no display: they are answered before the application starts.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("qeltasks " QEL_VERSION "\n", stdout);
            return 0;
        }
    }
    qel::TQelApplication app(argc, argv);

    QString screenshot;
    bool reportStartup = false;
    bool resources = false;
    std::string database;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--screenshot") && i + 1 < arguments.size())
            screenshot = arguments[++i];
        else if (arguments[i] == QLatin1String("--report-startup"))
            reportStartup = true;
        else if (arguments[i] == QLatin1String("--resources"))
            resources = true;
        else if (database.empty() && !arguments[i].startsWith(QLatin1String("--")))
            database = arguments[i].toStdString();
    }

    std::string programPath = qel::programFilePath();
    if (programPath.empty())
        programPath = QCoreApplication::applicationFilePath().toStdString();
    qel::TQelProgram program(qel::TAppFolders::Resolve(programPath, qel::appFolderOverrideFromEnvironment()),
                             QString::fromStdString(programPath), database);
    program.SetScreenshotFile(screenshot);
    program.SetStartWithResources(resources);
    if (reportStartup)
        program.ReportFirstPaint(sinceStart);
    return qel::runProgram(program);
}
