#pragma once

// The lock that holds an open database file against other writers: another copy of the program
// (on this machine, or on another one reaching the file over a shared folder) and qeltasks-cli's
// writing commands. Others may still read the file.
//
// It is an advisory lock (flock) on a lock file beside the database, "." + the file's name +
// ".lock": the database file itself is replaced by a new file on every save, so a lock on it would
// not survive the first save. The kernel drops the lock when its holder ends in any way, so a
// crashed copy leaves nothing that blocks a later start; the file itself is removed when the lock
// is released in good order. Symbolic links are resolved first, so every name of a database shares
// one lock.

#include <cstdint>
#include <string>

namespace qel {

class TDatabaseLock {
public:
    enum class EResult { Acquired, HeldElsewhere, Failed };

    TDatabaseLock() = default;
    ~TDatabaseLock() { Release(); }
    TDatabaseLock(TDatabaseLock&& other) noexcept;
    TDatabaseLock& operator=(TDatabaseLock&& other) noexcept;
    TDatabaseLock(const TDatabaseLock&) = delete;
    TDatabaseLock& operator=(const TDatabaseLock&) = delete;

    // Tries once, without waiting. On HeldElsewhere or Failed the lock holds nothing and reason (when
    // given) receives a text naming the file and the cause.
    EResult TryAcquire(const std::string& databasePath, std::string* reason = nullptr);
    // Drops the lock (and its file); nothing when none is held.
    void Release() noexcept;
    bool IsHeld() const { return m_fd >= 0; }

    // The lock file of a database path.
    static std::string LockFilePath(const std::string& databasePath);

private:
    int m_fd = -1;
    std::string m_lockPath;
};

} // namespace qel
