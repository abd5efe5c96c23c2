// qeltasks: the desktop to-do list manager.
//
//   qeltasks [DATABASE] [--screenshot PNG]
//
// DATABASE is opened instead of the last database; --screenshot saves a picture of the main window
// once it is shown and ends the program.

#include "shell/AppFolders.h"
#include "shell/windows/Program.h"

#include <cstdio>

int main(int argc, char** argv) {
    qel::TQelApplication app(argc, argv);

    QString screenshot;
    std::string database;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--screenshot") && i + 1 < arguments.size())
            screenshot = arguments[++i];
        else if (database.empty() && !arguments[i].startsWith(QLatin1String("--")))
            database = arguments[i].toStdString();
    }

    std::string programPath = qel::programFilePath();
    if (programPath.empty())
        programPath = QCoreApplication::applicationFilePath().toStdString();
    qel::TQelProgram program(qel::TAppFolders::Resolve(programPath, qel::appFolderOverrideFromEnvironment()),
                             QString::fromStdString(programPath), database);
    program.SetScreenshotFile(screenshot);
    return qel::runProgram(program);
}
