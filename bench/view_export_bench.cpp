// Exports the task list of a sample database of 100,000 tasks (all columns the grid shows at start,
// grouped by "Status" and not) as a spreadsheet, a web page, a text file and an XML file, and prints
// for each the time, the file size and the peak resident memory: the process's peak above what the
// loaded database already held, and the whole process's peak (getrusage). Each export runs in its own
// child process, so each peak is its own.

#include "arrangement/TaskArrangement.h"
#include "database/DemoDatabase.h"
#include "database/TMFacade.h"
#include "exchange/ViewExport.h"
#include "exchange/ViewTables.h"
#include "storage/DatabaseFileStream.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace qel;
using Clock = std::chrono::steady_clock;

long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return 0;
}

void makeDatabase(const std::string& path, int tasks) {
    TTMFacade facade;
    facade.SetStream(TDatabaseFileStream::CreateNew(path));
    cli::buildDemoDatabase(facade, tasks, 42, encodeDateTime(2026, 1, 5, 9, 0));
    facade.Save();
}

void runExport(const std::string& database, const std::string& folder, EViewExportFormat format,
               bool grouped) {
    TTMFacade facade;
    facade.SetStream(std::make_unique<TDatabaseFileStream>(database));
    if (!facade.Load(false)) {
        std::printf("load failed\n");
        return;
    }
    TTMTaskDataSource source(&facade);
    TTaskArrangement arrangement(source);
    TTaskViewSetup setup = defaultTaskViewSetup();
    if (grouped)
        setup.Grouping = {{tcStatus, false}};
    applyTaskViewSetup(setup, arrangement);
    const long baseline = statusKilobytes("VmHWM:");

    const std::string path = folder + "/view-export-bench." + viewExportExtension(format);
    const auto start = Clock::now();
    const TTaskViewTable view(arrangement, setup.Columns);
    const TViewExportNotes notes = WriteView(format, view.Table(), path);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    std::printf("%-4s %-9s %6d rows  %8.1f ms  file %7.2f MB  peak %7.1f MB above the loaded database, "
                "process peak %7.1f MB%s\n",
                viewExportExtension(format), grouped ? "grouped" : "flat", view.Table().Rows->RowCount(), ms,
                megabytes, static_cast<double>(statusKilobytes("VmHWM:") - baseline) / 1024.0,
                static_cast<double>(usage.ru_maxrss) / 1024.0, notes.Empty() ? "" : "  (notes)");
    std::filesystem::remove(path);
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    const int tasks = argc > 2 ? std::stoi(argv[2]) : 100000;
    const std::string database = folder + "/view-export-bench.qeldb";
    auto inChild = [](auto&& work) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            work();
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
    };
    inChild([&] { makeDatabase(database, tasks); });
    std::printf("%d tasks\n", tasks);
    for (const bool grouped : {false, true})
        for (const EViewExportFormat format : {EViewExportFormat::Xls, EViewExportFormat::Html,
                                               EViewExportFormat::Text, EViewExportFormat::Xml})
            inChild([&] { runExport(database, folder, format, grouped); });
    std::filesystem::remove(database);
    return 0;
}
