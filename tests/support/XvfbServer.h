#pragma once

// A private X server for one test process: Xvfb on a free display number, listening on the local
// socket only, stopped again when the object goes (and by the kernel if the test process dies).

#include <string>
#include <sys/types.h>

namespace qel::test {

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer() { Stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // The Xvfb program found on PATH, "" when there is none.
    static std::string FindProgram();

    // Starts the server and waits until it takes connections; "" on success, else what went wrong
    // (with the server's own output).
    std::string Start(const std::string& program, const std::string& logFile);
    // Ends the server (terminate, then kill after a grace period) and reaps it.
    void Stop();

    // The display name for DISPLAY, e.g. ":3".
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

} // namespace qel::test
