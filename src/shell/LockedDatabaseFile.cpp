/*
 * Keeps a database file open under its lock and sends every stream call to one of two targets: the
 * current file or, during a save elsewhere, a new file. Open and Create take the lock before
 * touching the stream and note the file's disk identity. BeginRewrite, CommitRewrite and
 * AbortRewrite bracket one save, and committing a Move target makes it the current file. Before a
 * save over the current file, a changed disk identity lets the guard handler choose to overwrite,
 * save elsewhere or cancel.
 */
#include "shell/LockedDatabaseFile.h"

#include "storage/AtomicFile.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace qel {

TDiskIdentity TDiskIdentity::Of(const std::string& path) {
    TDiskIdentity identity;
    struct stat info {};
    // A path that cannot be stat'ed gives an identity with Exists false and every other field
    // zero.
    if (stat(path.c_str(), &info) != 0)
        return identity;
    identity.Exists = true;
    identity.Device = static_cast<std::uint64_t>(info.st_dev);
    identity.Inode = static_cast<std::uint64_t>(info.st_ino);
    identity.Size = static_cast<std::uint64_t>(info.st_size);
    identity.ModifiedNs =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return identity;
}

std::unique_ptr<TLockedDatabaseFile> TLockedDatabaseFile::Open(const std::string& path) {
    auto target = std::make_unique<TTarget>();
    target->Path = path;
    std::string reason;
    // The lock is taken before the stream opens. If opening then throws, target is destroyed and
    // its lock is released with it.
    if (target->Lock.TryAcquire(path, &reason) != TDatabaseLock::EResult::Acquired)
        throw EReadError(reason);
    target->Stream = std::make_unique<TDatabaseFileStream>(path);
    target->Identity = TDiskIdentity::Of(path);
    std::unique_ptr<TLockedDatabaseFile> file(new TLockedDatabaseFile());
    file->m_readOnly = !mayWriteFile(path);
    file->m_current = std::move(target);
    // What saves killed half-way left beside it goes now that nobody else can be saving it.
    removeStaleSaveFiles(path, true);
    return file;
}

std::unique_ptr<TLockedDatabaseFile> TLockedDatabaseFile::Create(const std::string& path) {
    auto target = std::make_unique<TTarget>();
    target->Path = path;
    std::string reason;
    if (target->Lock.TryAcquire(path, &reason) != TDatabaseLock::EResult::Acquired)
        throw EWriteError(reason);
    target->Stream = TDatabaseFileStream::CreateNew(path);
    // Whatever is there now is what the caller means to replace.
    target->Identity = TDiskIdentity::Of(path);
    std::unique_ptr<TLockedDatabaseFile> file(new TLockedDatabaseFile());
    file->m_current = std::move(target);
    return file;
}

TLockedDatabaseFile::~TLockedDatabaseFile() {
    AbortRewrite();
}

TDatabaseFileStream& TLockedDatabaseFile::active() const {
    // While a save to another target is under way, each read, write and seek goes to the new
    // file's stream.
    return m_writingNext && m_next ? *m_next->Stream : *m_current->Stream;
}

std::size_t TLockedDatabaseFile::Read(void* buffer, std::size_t count) {
    return active().Read(buffer, count);
}

std::size_t TLockedDatabaseFile::Write(const void* buffer, std::size_t count) {
    return active().Write(buffer, count);
}

std::uint64_t TLockedDatabaseFile::Position() const {
    return active().Position();
}

std::uint64_t TLockedDatabaseFile::Size() const {
    return active().Size();
}

void TLockedDatabaseFile::Seek(std::uint64_t position) {
    active().Seek(position);
}

const std::uint8_t* TLockedDatabaseFile::Borrow(std::size_t count) {
    return active().Borrow(count);
}

const std::string& TLockedDatabaseFile::path() const {
    return m_current->Path;
}

bool TLockedDatabaseFile::ChangedOnDisk() const {
    return TDiskIdentity::Of(m_current->Path) != m_current->Identity;
}

bool TLockedDatabaseFile::IsSameFile(const std::string& path) const {
    // Equal lock file paths, in which symbolic links are resolved, mean the same file. Otherwise
    // filesystem::equivalent decides, and any error it reports counts as a different file.
    if (TDatabaseLock::LockFilePath(path) == TDatabaseLock::LockFilePath(m_current->Path))
        return true;
    std::error_code error;
    return std::filesystem::equivalent(path, m_current->Path, error) && !error;
}

void TLockedDatabaseFile::SetNextSaveTarget(const std::string& path, ETargetMode mode) {
    // An earlier target and its lock are dropped first. The new target is locked now and stays
    // locked until it is committed or cleared.
    ClearNextSaveTarget();
    if (IsSameFile(path))
        throw EWriteError(path + ": this is the open database file");
    auto target = std::make_unique<TTarget>();
    target->Path = path;
    std::string reason;
    if (target->Lock.TryAcquire(path, &reason) != TDatabaseLock::EResult::Acquired)
        throw EWriteError(reason);
    m_next = std::move(target);
    m_nextMode = mode;
}

void TLockedDatabaseFile::ClearNextSaveTarget() noexcept {
    if (m_writingNext && m_next)
        m_next->Stream->AbortRewrite();
    m_writingNext = false;
    m_next.reset();
}

void TLockedDatabaseFile::BeginRewrite() {
    AbortRewrite();
    // The guard is asked only when no other target is chosen and the file's identity differs from
    // the one noted at open or at the last commit. SaveElsewhere turns the save into a Move to the
    // returned path.
    if (!m_next && m_guard && ChangedOnDisk()) {
        const TChangedFileAnswer answer = m_guard(m_current->Path);
        switch (answer.Decision) {
        case EChangedFileDecision::Overwrite:
            break;
        case EChangedFileDecision::SaveElsewhere:
            SetNextSaveTarget(answer.Path, ETargetMode::Move);
            break;
        case EChangedFileDecision::Cancel:
            throw ESaveCancelled(m_current->Path +
                                 ": the file was changed by another program and was not saved");
        }
    }
    if (m_next) {
        m_next->Stream = TDatabaseFileStream::CreateNew(m_next->Path);
        m_next->Stream->BeginRewrite();
        m_writingNext = true;
    } else {
        m_current->Stream->SetBackupPolicy(m_backups);
        m_current->Stream->BeginRewrite();
    }
}

void TLockedDatabaseFile::CommitRewrite() {
    if (!m_writingNext) {
        m_current->Stream->CommitRewrite();
        // Refreshing the identity keeps this program's own save from looking like an outside
        // change at the next save.
        m_current->Identity = TDiskIdentity::Of(m_current->Path);
        return;
    }
    m_next->Stream->CommitRewrite();
    m_writingNext = false;
    m_next->Identity = TDiskIdentity::Of(m_next->Path);
    // A Copy leaves the open file as it was: the copy's lock is released and the current target
    // stays.
    if (m_nextMode == ETargetMode::Copy) {
        m_next.reset();
        return;
    }
    // Replacing m_current destroys the old target and so releases the old file's lock.
    m_current = std::move(m_next);
    m_readOnly = !mayWriteFile(m_current->Path);
    if (m_pathChanged) {
        try {
            m_pathChanged(m_current->Path);
        } catch (...) {
            // The file is written and open; what the handler failed to note is its own business.
        }
    }
}

void TLockedDatabaseFile::AbortRewrite() noexcept {
    // Aborting a save elsewhere also forgets that target, so the next BeginRewrite writes to the
    // current file unless a target is set again.
    if (m_writingNext) {
        ClearNextSaveTarget();
        return;
    }
    if (m_current && m_current->Stream)
        m_current->Stream->AbortRewrite();
}

} // namespace qel
