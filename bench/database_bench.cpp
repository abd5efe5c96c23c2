// Loads and saves sample databases of 1,000 / 10,000 / 100,000 tasks and prints the time, the
// throughput, the file size and the peak resident memory of the load. Each size runs in its own
// child process, so each peak is its own.

#include "database/DemoDatabase.h"
#include "database/TMFacade.h"
#include "storage/DatabaseFileStream.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace qel;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The process's own CPU time: on a machine busy with other work it shows what the wall time hides.
double cpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return 0;
}

std::string pathFor(int tasks, const std::string& folder) {
    return folder + "/bench-" + std::to_string(tasks) + ".qeldb";
}

void makeDatabase(int tasks, const std::string& folder) {
    TTMFacade facade;
    facade.SetStream(TDatabaseFileStream::CreateNew(pathFor(tasks, folder)));
    cli::buildDemoDatabase(facade, tasks, 42, encodeDateTime(2026, 1, 5, 9, 0));
    facade.Save();
}

void runSize(int tasks, const std::string& folder) {
    const std::string path = pathFor(tasks, folder);
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    const long baseline = statusKilobytes("VmRSS:");

    TTMFacade facade;
    auto start = Clock::now();
    double cpuStart = cpuMilliseconds();
    facade.SetStream(std::make_unique<TDatabaseFileStream>(path));
    const bool loaded = facade.Load(false);
    const double loadMs = millisecondsSince(start);
    const double loadCpuMs = cpuMilliseconds() - cpuStart;
    const long peak = statusKilobytes("VmHWM:");

    start = Clock::now();
    cpuStart = cpuMilliseconds();
    facade.Save();
    const double saveMs = millisecondsSince(start);
    const double saveCpuMs = cpuMilliseconds() - cpuStart;

    const double modelMegabytes = static_cast<double>(peak - baseline) / 1024.0;
    std::printf(
        "%8d tasks  file %7.2f MB  load %7.1f ms (cpu %7.1f ms, %6.1f MB/s)  save %7.1f ms (cpu %7.1f ms)  "
        "load peak %6.1f MB above start (%.2f x file)%s\n",
        tasks, megabytes, loadMs, loadCpuMs, megabytes / (loadMs / 1000.0), saveMs, saveCpuMs, modelMegabytes,
        modelMegabytes / megabytes, loaded ? "" : "  LOAD FAILED");
    std::filesystem::remove(path);
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    // Making the file and measuring its load run in separate processes, so that the peak memory of
    // the load is the load's own.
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
    for (int tasks : {1000, 10000, 100000}) {
        inChild([&] { makeDatabase(tasks, folder); });
        inChild([&] { runSize(tasks, folder); });
    }
    return 0;
}
