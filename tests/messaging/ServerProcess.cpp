/*
 * Implements the test-server helpers. TServerProcess starts a Python script with posix_spawn and
 * reads its standard output through a pipe until the first full line arrives. It takes the port
 * from that "PORT <n>" line. stop() ends the child with SIGTERM, falls back to SIGKILL after about
 * five seconds, and reaps it. closedPort, TTempFolder and the folder readers give tests a port
 * nobody listens on, a self-removing folder, and the sorted contents or parsed JSON mails of a
 * folder.
 */
#include "ServerProcess.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawn so that the server inherits this process's environment, including the
// TMPDIR the fixture set.
extern char** environ;

namespace qel::test {

namespace fs = std::filesystem;

TServerProcess::TServerProcess(const std::string& script, const std::vector<std::string>& arguments) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> args = {"/usr/bin/python3", std::string(QEL_MESSAGING_TEST_DIR) + "/" + script};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // The pointers point into args, so args must stay unchanged until posix_spawn has run.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the pipe's write end becomes stdout and both original descriptors are closed,
    // so stdout is the only holder of the write end there.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end at once; otherwise read would never see end-of-file when the
    // child exits early.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        m_pid = -1;
        throw std::runtime_error("cannot start " + script);
    }

    // Wait for "PORT <n>".
    std::string output;
    // There is one deadline for the whole wait, and each poll gets only the time left, so output
    // that arrives in small pieces cannot stretch the wait past 30 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (output.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{pipeFds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[256];
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        // Zero means the child closed stdout before finishing a line; the loop ends and the parse
        // below fails.
        if (got <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeFds[0]);
    // For "PORT 8025\n", sscanf stores 8025. Any other text, or a port of zero or less, stops the
    // running child before throwing, because a throwing constructor does not run the destructor.
    if (std::sscanf(output.c_str(), "PORT %d", &m_port) != 1 || m_port <= 0) {
        stop();
        throw std::runtime_error(script + " did not start: '" + output + "'");
    }
}

TServerProcess::~TServerProcess() {
    stop();
}

void TServerProcess::stop() noexcept {
    // m_pid is -1 after a failed spawn or an earlier stop, so later calls do nothing.
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // Up to 100 checks 50 ms apart, about five seconds in all, for the child to exit after
    // SIGTERM.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(m_pid, SIGKILL);
    // The blocking wait reaps the killed child so that no zombie is left.
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

// Binding to port 0 lets the kernel pick a free port; getsockname reads it back, and the socket is
// closed before the number is returned.
int closedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free port");
    close(fd);
    return ntohs(address.sin_port);
}

TTempFolder::TTempFolder() {
    std::string pattern = (fs::temp_directory_path() / "qel-messaging-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, hence the writable buffer from data().
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TTempFolder::~TTempFolder() {
    // With the error_code overload, a failed removal is ignored instead of throwing from the
    // destructor.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<nlohmann::json> receivedMails(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // A missing folder sets error and yields no entries, so the result is empty rather than an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".json")
            names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    std::vector<nlohmann::json> mails;
    for (const std::string& name : names)
        mails.push_back(nlohmann::json::parse(readFile(name)));
    return mails;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace qel::test
