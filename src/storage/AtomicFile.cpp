/*
 * Carries out the save rules: a TAtomicFileWriter resolves links, refuses read-only targets,
 * clears stale temporaries and creates a locked mkostemp file beside the target with the target's
 * ownership, mode and attributes. Callers then Write and finally Commit, which either renames the
 * temporary over the target or, when m_inPlace is set, hands over to commitInPlace. m_temporary
 * always names the file that Abort, also called by the destructor, would delete. It is cleared
 * once that file has become the target or is deliberately kept as a backup.
 */
#include "storage/AtomicFile.h"

#include "base/Errors.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace qel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSaveInfix = ".qel-save-";
constexpr const char* kBackupInfix = ".qel-backup-";
// filesBeside matches exactly this many characters after the infix, and commitInPlace reuses the
// same suffix for the backup name.
constexpr std::size_t kSuffixLength = 6; // mkstemp's XXXXXX
// A temporary file younger than this may belong to a save that has not locked it yet.
constexpr std::time_t kStaleAfterSeconds = 60;

// Builds "path: system text" plus the remark, such as "a.txt: Permission denied (the file is
// read-only)".
[[noreturn]] void fail(const std::string& path, int error, const std::string& remark = {}) {
    throw EWriteError(path + ": " + std::strerror(error) + remark);
}

std::string folderOf(const std::string& path) {
    const auto parent = fs::path(path).parent_path();
    // A bare file name has an empty parent, so "." keeps opendir and open working in the current
    // folder.
    return parent.empty() ? std::string(".") : parent.string();
}

void syncFolder(const std::string& path) {
    const int folder = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        // Errors from opening or syncing the folder are ignored; only the file data sync can fail
        // a save.
        fsync(folder);
        close(folder);
    }
}

// Whether the user may write the file itself. The superuser may write anything, so for it a file
// without any write permission counts as read-only, as editors treat it.
bool mayWrite(const std::string& path, const struct stat& info) {
    // 0222 tests every write bit: a mode of 0444 makes even the superuser count the file as
    // read-only.
    if (geteuid() == 0)
        return (info.st_mode & 0222) != 0;
    // AT_EACCESS checks with the effective ids, the ones open would use.
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Copies every extended attribute of the file at source to the open file fd (with them its ACLs);
// false when one of them could not be copied.
bool copyExtendedAttributes(const std::string& source, int fd) {
    const ssize_t listSize = listxattr(source.c_str(), nullptr, 0);
    // A file system without extended attributes has none to lose, so ENOTSUP counts as copied;
    // other errors send the caller to an in-place rewrite.
    if (listSize < 0)
        return errno == ENOTSUP;
    if (listSize == 0)
        return true;
    std::vector<char> names(static_cast<std::size_t>(listSize));
    const ssize_t listed = listxattr(source.c_str(), names.data(), names.size());
    if (listed < 0)
        return false;
    // The list holds NUL-terminated names back to back; at steps past each name and its
    // terminator.
    for (std::size_t at = 0; at < static_cast<std::size_t>(listed);) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        const ssize_t size = getxattr(source.c_str(), name, nullptr, 0);
        if (size < 0)
            return false;
        std::vector<char> value(static_cast<std::size_t>(size));
        if (getxattr(source.c_str(), name, value.data(), value.size()) != size ||
            fsetxattr(fd, name, value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

// The names beside the target that start with its name and the infix and end in the suffix.
std::vector<std::string> filesBeside(const std::string& target, const char* infix) {
    std::vector<std::string> found;
    const std::string prefix = fs::path(target).filename().string() + infix;
    const std::string folder = folderOf(target);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return found;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // Only the prefix and the length are checked: for target "a.txt", "a.txt.qel-save-" plus
        // any six characters matches.
        if (name.size() == prefix.size() + kSuffixLength && name.compare(0, prefix.size(), prefix) == 0)
            found.push_back((fs::path(folder) / name).string());
    }
    closedir(dir);
    return found;
}

} // namespace

std::string resolveLinks(const std::string& path) {
    fs::path current(path);
    // After 40 hops the chain counts as a loop and fails with ELOOP.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current.string();
        std::error_code error;
        const fs::path link = fs::read_symlink(current, error);
        if (error)
            fail(current.string(), error.value());
        // A relative link is resolved against the folder holding the link.
        const fs::path next = link.is_absolute() ? link : current.parent_path() / link;
        struct stat target {};
        // Fails only when nothing at all exists at next; a dangling link there is still followed
        // on the next hop, and other stat errors let the walk go on.
        if (stat(next.c_str(), &target) != 0 && errno == ENOENT && lstat(next.c_str(), &target) != 0)
            throw EWriteError(path + ": the symbolic link leads to " + next.string() +
                              ", which does not exist");
        current = next.lexically_normal();
    }
    fail(path, ELOOP);
}

bool mayWriteFile(const std::string& path) {
    std::string target;
    try {
        // A link that cannot be resolved counts as not writable.
        target = resolveLinks(path);
    } catch (const EWriteError&) {
        return false;
    }
    struct stat info {};
    // A target that cannot be stat'ed, usually one that does not exist yet, counts as writable.
    return stat(target.c_str(), &info) != 0 || mayWrite(target, info);
}

int removeStaleSaveFiles(const std::string& targetPath, bool lockHeld) {
    int removed = 0;
    const std::time_t now = std::time(nullptr);
    for (const std::string& path : filesBeside(resolveLinks(targetPath), kSaveInfix)) {
        // O_NOFOLLOW keeps a symbolic link that carries a temporary's name from being opened
        // through.
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        // Stale: old enough, still the file of that name, and not locked by a live writer.
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            (lockHeld || now - held.st_mtime >= kStaleAfterSeconds) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev &&
            unlink(path.c_str()) == 0)
            ++removed;
        // Closing drops any lock taken above, whether the file was removed or not.
        close(fd);
    }
    return removed;
}

std::vector<std::string> findSaveBackups(const std::string& targetPath) {
    std::vector<std::string> backups;
    try {
        backups = filesBeside(resolveLinks(targetPath), kBackupInfix);
    } catch (const EWriteError&) {
    }
    return backups;
}

TAtomicFileWriter::TAtomicFileWriter(std::string targetPath, EAccess access)
    : m_target(resolveLinks(targetPath)) {
    struct stat info {};
    const bool exists = stat(m_target.c_str(), &info) == 0;
    if (exists && !mayWrite(m_target, info))
        fail(m_target, EACCES, " (the file is read-only)");
    // Runs before this writer's own temporary exists, so that file can never be among those
    // removed.
    removeStaleSaveFiles(m_target);

    std::string pattern = m_target + kSaveInfix + "XXXXXX";
    // mkostemp replaces the XXXXXX in pattern, which then holds the temporary's path.
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        throw EWriteError(m_target + ": cannot create a file in " + folderOf(m_target) + ": " +
                          std::strerror(errno));
    // Held until the file is renamed or removed: a save that finds it locked leaves it alone.
    flock(fd, LOCK_EX | LOCK_NB);
    m_temporary = pattern;
    // Closes and deletes the temporary and then throws through fail, so it never returns.
    const auto dropTemporary = [&](int error) {
        close(fd);
        unlink(m_temporary.c_str());
        m_temporary.clear();
        fail(m_target, error);
    };
    if (exists) {
        // Rule 4: a file with several names, or whose owner, group or attributes the new file
        // cannot take over, is rewritten in place.
        struct stat created {};
        if (fstat(fd, &created) != 0)
            dropTemporary(errno);
        // With several hard links, a rename would split the other names off the new content.
        m_inPlace = info.st_nlink > 1;
        // fchown is tried only when the ids differ; if it fails, for instance for a file owned by
        // someone else, the target is rewritten in place.
        if (!m_inPlace && (created.st_uid != info.st_uid || created.st_gid != info.st_gid) &&
            fchown(fd, info.st_uid, info.st_gid) != 0)
            m_inPlace = true;
        if (!m_inPlace && !copyExtendedAttributes(m_target, fd))
            m_inPlace = true;
        fchmod(fd, access == EAccess::Private ? 0600 : info.st_mode & 07777);
    } else {
        // A new file gets the usual permissions for the user's umask, not mkstemp's private 0600.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, access == EAccess::Private ? 0600 : 0666 & ~mask);
    }
    // Opened for reading too: commitInPlace reads the content back with pread.
    m_file = fdopen(fd, "w+b");
    if (!m_file)
        dropTemporary(errno);
}

TAtomicFileWriter::~TAtomicFileWriter() {
    Abort();
}

void TAtomicFileWriter::Write(const void* data, std::size_t size) {
    if (!m_file)
        fail(m_target, EBADF);
    if (size > 0 && std::fwrite(data, 1, size, m_file) != size)
        fail(m_target, errno);
    m_written += size;
}

void TAtomicFileWriter::Commit() {
    if (!m_file)
        fail(m_target, EBADF);
    int error = 0;
    // The data reaches the disk before any name points at it.
    if (std::fflush(m_file) != 0 || fsync(fileno(m_file)) != 0)
        error = errno;
    // The hook runs only after a successful sync.
    if (error == 0 && m_beforeReplace) {
        try {
            m_beforeReplace(m_target, m_inPlace);
        } catch (...) {
        }
    }
    if (error == 0 && m_inPlace) {
        // commitInPlace takes over m_file and raises its own errors.
        commitInPlace(fileno(m_file));
        return;
    }
    std::FILE* file = m_file;
    // Cleared before fclose so that Abort, or the destructor, never closes the stream twice.
    m_file = nullptr;
    if (std::fclose(file) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        error = errno;
    // On failure the temporary goes, and the target was not renamed over.
    if (error != 0) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
        fail(m_target, error);
    }
    m_temporary.clear();
    // Make the rename itself durable.
    syncFolder(m_target);
}

void TAtomicFileWriter::commitInPlace(int fd) {
    // The complete new content becomes the backup before the target is touched.
    const std::string backup =
        m_temporary.substr(0, m_temporary.size() - kSuffixLength - std::strlen(kSaveInfix)) + kBackupInfix +
        m_temporary.substr(m_temporary.size() - kSuffixLength);
    if (std::rename(m_temporary.c_str(), backup.c_str()) != 0) {
        const int error = errno;
        Abort();
        fail(m_target, error);
    }
    m_temporary = backup;
    // The backup's name is made durable before the target is changed.
    syncFolder(m_target);
    std::FILE* file = m_file;
    m_file = nullptr;
    // Closes the backup; when the target was never opened or all went well, deletes it, otherwise
    // keeps it and names it in the error, which fail throws.
    const auto finish = [&](int error, bool targetTouched) {
        std::fclose(file);
        if (error == 0 || !targetTouched) {
            unlink(backup.c_str());
            m_temporary.clear();
            syncFolder(m_target);
        }
        if (error != 0) {
            m_temporary.clear(); // the backup stays for the user
            fail(m_target, error,
                 targetTouched ? " (the complete new content is kept in " + backup + ")" : std::string());
        }
    };
    // Without O_TRUNC the old content stays until it is overwritten; the truncation comes only
    // after the copy.
    const int target = open(m_target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (target < 0)
        return finish(errno, false);
    int error = 0;
    char buffer[64 * 1024];
    off_t offset = 0;
    while (error == 0) {
        // Reads from the still open backup file, which holds the complete new content.
        const ssize_t got = pread(fd, buffer, sizeof buffer, offset);
        if (got < 0) {
            error = errno;
            break;
        }
        if (got == 0)
            break;
        // pwrite may write fewer bytes than asked, so it loops until the whole chunk is written or
        // an error occurs.
        for (ssize_t done = 0; done < got && error == 0;) {
            const ssize_t put =
                pwrite(target, buffer + done, static_cast<std::size_t>(got - done), offset + done);
            if (put < 0)
                error = errno;
            else
                done += put;
        }
        offset += got;
    }
    // Cuts the old tail when the new content is shorter: 10 000 old bytes and 6 000 new ones leave
    // 6 000.
    if (error == 0 && (ftruncate(target, offset) != 0 || fsync(target) != 0))
        error = errno;
    if (close(target) != 0 && error == 0)
        error = errno;
    finish(error, true);
}

// Each member is cleared after use, so a second call, such as from the destructor after a failed
// Commit, does nothing.
void TAtomicFileWriter::Abort() noexcept {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temporary.empty()) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

void writeFileAtomically(const std::string& path, std::string_view content,
                         TAtomicFileWriter::EAccess access) {
    // If Write or Commit throws, the destructor's Abort removes the temporary.
    TAtomicFileWriter writer(path, access);
    writer.Write(content.data(), content.size());
    writer.Commit();
}

} // namespace qel
