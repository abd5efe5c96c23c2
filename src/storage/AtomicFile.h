#pragma once

// Writing a file so that it is either replaced whole or not at all: the content goes to a
// temporary file in the same folder, which is flushed to the disk and renamed over the target only
// when everything was written. Any failure removes the temporary file, leaves the target as it was
// and raises EWriteError with the system's error text.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace qel {

class TAtomicFileWriter {
public:
    // Creates the temporary file beside the target; the new file gets the target's permissions.
    explicit TAtomicFileWriter(std::string targetPath);
    // Drops the temporary file unless committed.
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    void Write(const void* data, std::size_t size);
    std::uint64_t Written() const { return m_written; }
    // Flushes, syncs and renames over the target.
    void Commit();
    void Abort() noexcept;

    const std::string& targetPath() const { return m_target; }

private:
    std::string m_target;
    std::string m_temporary;
    std::FILE* m_file = nullptr;
    std::uint64_t m_written = 0;
};

// The whole content at once.
void writeFileAtomically(const std::string& path, std::string_view content);

} // namespace qel
