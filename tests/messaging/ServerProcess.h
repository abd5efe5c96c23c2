#pragma once

// Test servers: a Python script (tests/messaging/*.py, run with Debian's /usr/bin/python3) started
// as a child process; it binds 127.0.0.1 on a free port and prints "PORT <n>", which the fixture
// waits for (bounded). The destructor stops the server (SIGTERM, then SIGKILL) and reaps it, so a
// failing test never leaves a server behind.

#include <nlohmann/json.hpp>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qel::test {

class TServerProcess {
public:
    // script: a file name in the messaging test folder. Raises std::runtime_error when the server
    // does not come up within 30 seconds.
    TServerProcess(const std::string& script, const std::vector<std::string>& arguments);
    ~TServerProcess();
    TServerProcess(const TServerProcess&) = delete;
    TServerProcess& operator=(const TServerProcess&) = delete;

    int port() const { return m_port; }

private:
    void stop() noexcept;

    pid_t m_pid = -1;
    int m_port = 0;
};

// A port on 127.0.0.1 where nothing listens (bound and released at once).
int closedPort();

// A fresh folder under the temporary folder, removed with everything in it by the destructor.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string readFile(const std::string& path);
// The messages the SMTP test server wrote into the folder, in arrival order.
std::vector<nlohmann::json> receivedMails(const std::string& folder);
// The names of the files in the folder, sorted.
std::vector<std::string> filesIn(const std::string& folder);

} // namespace qel::test
