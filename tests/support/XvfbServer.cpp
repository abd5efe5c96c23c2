/*
 * Starts and stops a private Xvfb display server for GUI tests. FindProgram searches PATH for an
 * executable Xvfb. Start stops any running server, forks and execs the program with its output
 * sent to a log file, and reads the display number the server writes to a pipe through -displayfd,
 * giving up after ten seconds. Stop sends SIGTERM, waits a grace period, then uses SIGKILL. m_pid
 * and m_display describe the running server and are cleared together. Start returns an empty
 * string on success or an error text.
 */
#include "support/XvfbServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qel::test {

namespace {

constexpr int kStartTimeoutMs = 10'000;
constexpr auto kStopGrace = std::chrono::seconds(5);

// Gives empty text if the log cannot be opened.
std::string readLog(const std::string& logFile) {
    std::ifstream in(logFile);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits up to the grace period for the process to end; true when it was reaped.
bool reapWithin(pid_t pid, std::chrono::steady_clock::duration grace) {
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        // WNOHANG gives 0 while the child still runs; any error other than EINTR, such as ECHILD
        // for a process already reaped, also counts as reaped, so the loop cannot wait on a
        // process that is gone.
        const pid_t done = waitpid(pid, nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

std::string XvfbServer::FindProgram() {
    const char* path = std::getenv("PATH");
    // Without PATH, the usual system folders are searched.
    std::istringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty PATH entry means the current folder, as in the shell's lookup.
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/Xvfb";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::string XvfbServer::Start(const std::string& program, const std::string& logFile) {
    Stop();
    int ready[2];
    // O_CLOEXEC keeps both ends out of any exec; the child clears it on the write end only.
    if (pipe2(ready, O_CLOEXEC) != 0)
        return std::string("pipe: ") + std::strerror(errno);
    const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log < 0) {
        close(ready[0]);
        close(ready[1]);
        return "cannot write " + logFile + ": " + std::strerror(errno);
    }
    // Everything the child needs is made before fork: it only redirects and executes.
    const std::string displayFd = std::to_string(ready[1]);
    // The child inherits the write end under the same number, so the decimal text of ready[1]
    // names the right descriptor inside Xvfb.
    std::vector<std::string> args = {program, "-displayfd", displayFd, "-nolisten",
                                     "tcp",   "-screen",    "0",       "800x600x24"};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Taken before fork so the child can tell whether its parent already died before the death
    // signal was armed.
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0) {
        close(ready[0]);
        close(ready[1]);
        close(log);
        return std::string("fork: ") + std::strerror(errno);
    }
    if (pid == 0) {
        // The server goes with the test process, even when that one is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // PR_SET_PDEATHSIG only covers a parent death after the call; if the parent is already
        // gone, the child exits at once.
        if (getppid() != parent)
            _exit(127);
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0)
            dup2(devNull, STDIN_FILENO);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        fcntl(ready[1], F_SETFD, 0); // the server writes its display number here
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit skips the atexit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    m_pid = pid;
    // The parent closes its write end so that read returns 0 once the server exits without
    // writing.
    close(ready[1]);
    close(log);

    // The server writes the display number and a line break once it takes connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    bool complete = false;
    while (!complete) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            break;
        pollfd wait = {ready[0], POLLIN, 0};
        // Each poll waits only for the time left until the single overall deadline.
        const int polled = poll(&wait, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            break;
        char buffer[32];
        const ssize_t got = read(ready[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // the server ended without a display
        // Digits may arrive over several reads; anything after the line break is ignored.
        for (ssize_t i = 0; i < got && !complete; ++i) {
            if (buffer[i] == '\n')
                complete = true;
            else
                number += buffer[i];
        }
    }
    close(ready[0]);
    if (!complete || number.empty()) {
        // Kills and reaps the child if it is still running, and clears the state.
        Stop();
        return "Xvfb did not start within " + std::to_string(kStartTimeoutMs / 1000) + " s:\n" +
               readLog(logFile);
    }
    // For example, "99\n" read from the pipe gives ":99".
    m_display = ":" + number;
    return {};
}

void XvfbServer::Stop() {
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // SIGKILL only after the grace period runs out; the blocking waitpid then reaps the process.
    if (!reapWithin(m_pid, kStopGrace)) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    // Reset so that a repeated Stop, or the Stop at the start of Start, does nothing.
    m_pid = -1;
    m_display.clear();
}

} // namespace qel::test
