#include "shell/DatabaseLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace qel {

namespace fs = std::filesystem;

TDatabaseLock::TDatabaseLock(TDatabaseLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_lockPath(std::move(other.m_lockPath)) {}

TDatabaseLock& TDatabaseLock::operator=(TDatabaseLock&& other) noexcept {
    if (this != &other) {
        Release();
        m_fd = std::exchange(other.m_fd, -1);
        m_lockPath = std::move(other.m_lockPath);
    }
    return *this;
}

std::string TDatabaseLock::LockFilePath(const std::string& databasePath) {
    std::error_code error;
    fs::path path = fs::weakly_canonical(fs::path(databasePath), error);
    if (error || path.empty())
        path = fs::absolute(fs::path(databasePath), error);
    if (error)
        path = fs::path(databasePath);
    return (path.parent_path() / ("." + path.filename().string() + ".lock")).string();
}

TDatabaseLock::EResult TDatabaseLock::TryAcquire(const std::string& databasePath, std::string* reason) {
    Release();
    const std::string lockPath = LockFilePath(databasePath);
    auto failed = [&](EResult result, const std::string& cause) {
        if (reason)
            *reason = databasePath + (result == EResult::HeldElsewhere ? " " : ": ") + cause;
        return result;
    };
    // The holder removes the lock file when it lets go; whoever locked the removed file in that
    // moment sees that the name now leads elsewhere and tries again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        const int openError = errno;
        // A lock file left by another user after a crash may be read-only for us: a local lock on
        // it still works.
        if (fd < 0 && openError == EACCES)
            fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            // The lock file lives beside the database: a folder the user may not write to is the
            // usual cause, and the one to name.
            return failed(EResult::Failed, "cannot create the lock file in " +
                                               fs::path(lockPath).parent_path().string() + ": " +
                                               std::strerror(openError));
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(fd);
            if (error == EWOULDBLOCK)
                return failed(EResult::HeldElsewhere, "is open in another copy of Qeltasks");
            return failed(EResult::Failed, std::strerror(error));
        }
        struct stat held {};
        struct stat named {};
        if (fstat(fd, &held) == 0 && stat(lockPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            m_fd = fd;
            m_lockPath = lockPath;
            return EResult::Acquired;
        }
        close(fd);
    }
    return failed(EResult::Failed, "the lock file keeps changing");
}

void TDatabaseLock::Release() noexcept {
    if (m_fd < 0)
        return;
    // Removed while still locked, so nobody can take the name over before it is gone.
    unlink(m_lockPath.c_str());
    close(m_fd);
    m_fd = -1;
    m_lockPath.clear();
}

} // namespace qel
