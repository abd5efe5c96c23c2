#pragma once

// At most one network operation (a mail send, an upload, the test message) runs at a time. The
// user interface keeps handling commands while one blocks, so a command may try to start another
// one meanwhile: the guard turns it away instead of nesting a second connection inside the first.

namespace qel {

class TTransferGuard {
public:
    // Takes the guard when no operation is running.
    TTransferGuard();
    ~TTransferGuard();
    TTransferGuard(const TTransferGuard&) = delete;
    TTransferGuard& operator=(const TTransferGuard&) = delete;

    // Whether this guard holds the right to run.
    bool Acquired() const { return m_acquired; }
    // Whether some operation is running.
    static bool Busy();

private:
    bool m_acquired = false;
};

} // namespace qel
