#pragma once

// The open database file. It is read sequentially when the database loads, and rewritten whole on
// every save through an atomic file writer: a save that fails at any step leaves the old file
// exactly as it was and reports the system's error text.

#include "storage/AtomicFile.h"
#include "storage/ByteStream.h"
#include "storage/DatabaseBackup.h"

#include <memory>
#include <string>

namespace qel {

class TDatabaseFileStream final : public IRewritableStream {
public:
    // Opens an existing file for reading; EReadError with the system's error text when it cannot.
    explicit TDatabaseFileStream(std::string path);
    // A database file that does not exist yet: empty until the first save creates it.
    static std::unique_ptr<TDatabaseFileStream> CreateNew(std::string path);
    ~TDatabaseFileStream() override = default;
    TDatabaseFileStream(const TDatabaseFileStream&) = delete;
    TDatabaseFileStream& operator=(const TDatabaseFileStream&) = delete;

    std::size_t Read(void* buffer, std::size_t count) override;
    // Only inside a rewrite: the database file itself is never patched in place.
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::uint64_t Position() const override;
    std::uint64_t Size() const override;
    void Seek(std::uint64_t position) override;
    const std::uint8_t* Borrow(std::size_t count) override {
        return m_writer || !m_reader ? nullptr : m_reader->Borrow(count);
    }

    void BeginRewrite() override;
    void CommitRewrite() override;
    void AbortRewrite() noexcept override;

    // The backups each save makes of the file it replaces (DatabaseBackup.h); none by default.
    void SetBackupPolicy(TBackupPolicy policy) { m_backups = std::move(policy); }

    const std::string& path() const { return m_path; }
    std::string FileName() const override { return m_path; }

private:
    struct NewFile {};
    TDatabaseFileStream(std::string path, NewFile) : m_path(std::move(path)) {}

    std::string m_path;
    std::unique_ptr<TFileStream> m_reader; // none until a new file was first saved
    std::unique_ptr<TAtomicFileWriter> m_writer;
    TBackupPolicy m_backups;
};

} // namespace qel
