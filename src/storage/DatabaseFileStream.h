#pragma once

// The open database file. It is read sequentially when the database loads, and rewritten whole on
// every save: the new content goes to a temporary file beside the database, which is flushed to
// the disk and then renamed over the old file. A save that fails at any step leaves the old file
// exactly as it was and reports the system's error text.

#include "storage/ByteStream.h"

#include <memory>
#include <string>

namespace qel {

class TDatabaseFileStream final : public IRewritableStream {
public:
    // Opens an existing file for reading; EReadError with the system's error text when it cannot.
    explicit TDatabaseFileStream(std::string path);
    ~TDatabaseFileStream() override;
    TDatabaseFileStream(const TDatabaseFileStream&) = delete;
    TDatabaseFileStream& operator=(const TDatabaseFileStream&) = delete;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::uint64_t Position() const override;
    std::uint64_t Size() const override;
    void Seek(std::uint64_t position) override;

    void BeginRewrite() override;
    void CommitRewrite() override;
    void AbortRewrite() noexcept override;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::unique_ptr<TFileStream> m_reader;
    // While rewriting: the temporary file and its name.
    std::FILE* m_writer = nullptr;
    std::string m_temporaryPath;
    std::uint64_t m_written = 0;
};

} // namespace qel
