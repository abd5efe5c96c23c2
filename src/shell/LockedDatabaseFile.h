#pragma once

// The open database file as the facade's stream: the database file held under its lock
// (DatabaseLock.h) for as long as it is open, read when the database loads and rewritten whole on
// every save (each save replaces the file only once the new content is complete).
//
// It also notices when somebody else changed the file since it was loaded or last saved: a program
// that ignores the lock, a file synchroniser, a copy made by hand. Before such a file is
// overwritten the installed guard decides: overwrite, save under another name instead, or do not
// save. A save can also be sent to another file on purpose (Save As, Save Copy As).

#include "base/Errors.h"
#include "shell/DatabaseLock.h"
#include "storage/ByteStream.h"
#include "storage/DatabaseFileStream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qel {

// What the file system tells about a file: enough to notice that it was replaced or rewritten.
struct TDiskIdentity {
    bool Exists = false;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Size = 0;
    std::int64_t ModifiedNs = 0;

    static TDiskIdentity Of(const std::string& path);
    bool operator==(const TDiskIdentity&) const = default;
};

// A save the user called off (the file was changed by someone else and is not to be overwritten).
class ESaveCancelled : public EQelError {
public:
    using EQelError::EQelError;
};

enum class EChangedFileDecision { Overwrite, SaveElsewhere, Cancel };

struct TChangedFileAnswer {
    EChangedFileDecision Decision = EChangedFileDecision::Cancel;
    std::string Path; // for SaveElsewhere: the file to write instead
};

class TLockedDatabaseFile final : public IRewritableStream {
public:
    // Opens an existing database file under its lock; EReadError naming the cause when the lock is
    // held elsewhere or the file cannot be opened.
    static std::unique_ptr<TLockedDatabaseFile> Open(const std::string& path);
    // A database file that its first save makes (replacing a file of that name), under its lock;
    // EWriteError when the lock cannot be taken.
    static std::unique_ptr<TLockedDatabaseFile> Create(const std::string& path);
    ~TLockedDatabaseFile() override;
    TLockedDatabaseFile(const TLockedDatabaseFile&) = delete;
    TLockedDatabaseFile& operator=(const TLockedDatabaseFile&) = delete;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::uint64_t Position() const override;
    std::uint64_t Size() const override;
    void Seek(std::uint64_t position) override;
    const std::uint8_t* Borrow(std::size_t count) override;

    // Starts the rewrite of the open file, or of the next save's target when one is set. When the
    // open file changed on disk, the guard is asked first; Cancel raises ESaveCancelled,
    // SaveElsewhere turns this save into a save under the answer's path (as Save As).
    void BeginRewrite() override;
    void CommitRewrite() override;
    void AbortRewrite() noexcept override;

    const std::string& path() const;
    // The user may not write the file itself: it was opened to be read only.
    bool IsReadOnly() const override { return m_readOnly; }
    std::string FileName() const override { return path(); }
    // Whether the file on disk is no longer the one last loaded or saved here.
    bool ChangedOnDisk() const;
    TDiskIdentity DiskIdentity() const { return TDiskIdentity::Of(path()); }

    // Asked with the open file's path before a changed file would be overwritten; without a guard
    // the file is overwritten.
    using TChangedFileGuard = std::function<TChangedFileAnswer(const std::string& path)>;
    void SetChangedFileGuard(TChangedFileGuard guard) { m_guard = std::move(guard); }
    // Told the new path after a save made another file the open database (it must not raise).
    using TPathChanged = std::function<void(const std::string& path)>;
    void SetPathChangedHandler(TPathChanged handler) { m_pathChanged = std::move(handler); }

    // The backups every save of the open file makes of the file it replaces (DatabaseBackup.h).
    void SetBackupPolicy(TBackupPolicy policy) { m_backups = std::move(policy); }

    // Sends the next save to another file, whose lock is taken now (EWriteError naming the cause
    // when it cannot be, or when path names the open file itself). Move: once written, that file
    // is the open database and the old one is let go. Copy: once written, it is closed again and the
    // open database stays. A failed save leaves the open database as it was, and the target file
    // too.
    enum class ETargetMode { Move, Copy };
    void SetNextSaveTarget(const std::string& path, ETargetMode mode);
    void ClearNextSaveTarget() noexcept;
    bool HasNextSaveTarget() const { return m_next != nullptr; }
    // Whether path names the open file (the same file, under any name).
    bool IsSameFile(const std::string& path) const;

private:
    struct TTarget {
        std::string Path;
        TDatabaseLock Lock;
        std::unique_ptr<TDatabaseFileStream> Stream;
        TDiskIdentity Identity;
    };
    TLockedDatabaseFile() = default;
    TDatabaseFileStream& active() const;

    std::unique_ptr<TTarget> m_current;
    std::unique_ptr<TTarget> m_next;
    ETargetMode m_nextMode = ETargetMode::Move;
    bool m_writingNext = false;
    bool m_readOnly = false;
    TChangedFileGuard m_guard;
    TPathChanged m_pathChanged;
    TBackupPolicy m_backups;
};

} // namespace qel
