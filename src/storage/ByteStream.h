#pragma once

// Seekable byte streams under the archive: a memory block and a file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qel {

class IByteStream {
public:
    virtual ~IByteStream() = default;
    // Reads up to count bytes; returns how many were read (fewer only at the end of the stream).
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes count bytes; returns how many were accepted (fewer means failure). File streams raise
    // EWriteError with the system's error text instead.
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    virtual std::uint64_t Position() const = 0;
    virtual std::uint64_t Size() const = 0;
    virtual void Seek(std::uint64_t position) = 0;
    // The next count bytes in place, when the stream holds them in memory already: the position
    // moves past them and the pointer stays valid until the next call. nullptr otherwise (then Read
    // is the way); streams without memory of their own always answer nullptr.
    virtual const std::uint8_t* Borrow(std::size_t count) {
        (void)count;
        return nullptr;
    }

    // The file behind the stream, for messages; "" for a stream in memory.
    virtual std::string FileName() const { return {}; }

    std::uint64_t Remaining() const {
        const auto size = Size();
        const auto pos = Position();
        return pos < size ? size - pos : 0;
    }
};

// A stream that can be rewritten whole as one transaction: after BeginRewrite every write goes to
// the new content, which replaces the old only when CommitRewrite succeeds. AbortRewrite drops it
// and leaves the old content as it was.
class IRewritableStream : public IByteStream {
public:
    // A stream whose file the user may not write: it is read, never rewritten.
    virtual bool IsReadOnly() const { return false; }
    virtual void BeginRewrite() = 0;
    virtual void CommitRewrite() = 0;
    virtual void AbortRewrite() noexcept = 0;
};

// A growable block of memory.
class TMemoryStream final : public IRewritableStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> data) : m_data(std::move(data)) {}
    TMemoryStream(const void* data, std::size_t size);

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::uint64_t Position() const override { return m_position; }
    std::uint64_t Size() const override { return m_data.size(); }
    void Seek(std::uint64_t position) override;
    const std::uint8_t* Borrow(std::size_t count) override {
        if (m_position > m_data.size() || count > m_data.size() - m_position)
            return nullptr;
        const std::uint8_t* p = m_data.data() + m_position;
        m_position += count;
        return p;
    }

    void BeginRewrite() override;
    void CommitRewrite() override;
    void AbortRewrite() noexcept override;

    const std::vector<std::uint8_t>& data() const { return m_data; }
    std::vector<std::uint8_t> takeData() { return std::move(m_data); }

private:
    std::vector<std::uint8_t> m_data;
    std::size_t m_position = 0;
    std::vector<std::uint8_t> m_previous; // the content before a rewrite, until it is committed
    bool m_rewriting = false;
};

// A file opened for reading or for writing (created or truncated). Opening failures raise
// EReadError or EWriteError with the system's error text.
class TFileStream final : public IByteStream {
public:
    enum class Mode { Read, Create };
    TFileStream(const std::string& path, Mode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::uint64_t Position() const override;
    std::uint64_t Size() const override;
    void Seek(std::uint64_t position) override;
    const std::uint8_t* Borrow(std::size_t count) override;

    // Flushes buffered data to the operating system and the disk; raises EWriteError on failure.
    void Flush();
    // Flushes and closes; raises EWriteError when the data could not be written.
    void Close();

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
    Mode m_mode;
    std::uint64_t m_size = 0;
    // Reading goes through a buffer of our own: the archive asks for a few bytes at a time, and a
    // library call per value costs more than the value.
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_bufferPosition = 0; // next unread byte in the buffer
    std::uint64_t m_bufferStart = 0;  // file offset of the buffer's first byte
};

} // namespace qel
