/*
 * Implements two byte streams: a memory stream that can swap in new content as a rewrite, and a
 * stdio file stream opened either for reading or for creating. The memory stream keeps its old
 * vector aside from BeginRewrite until CommitRewrite or AbortRewrite. In read mode the file stream
 * reads through its own 256 KiB window. It tracks that window as the file offset of its first byte
 * plus an index into it, so Position, Seek and Borrow mostly work on the window without touching
 * the FILE.
 */
#include "storage/ByteStream.h"

#include "base/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace qel {

TMemoryStream::TMemoryStream(const void* data, std::size_t size)
    : m_data(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size) {}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    // Seek may leave the position past the end; then nothing is available and 0 is returned
    // instead of a wrapped-around size.
    const std::size_t available = m_position < m_data.size() ? m_data.size() - m_position : 0;
    const std::size_t n = count < available ? count : available;
    if (n > 0)
        std::memcpy(buffer, m_data.data() + m_position, n);
    m_position += n;
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0)
        return 0;
    // Writing past the end grows the vector; a gap left by a Seek beyond the end is filled with
    // zero bytes by resize.
    if (m_position + count > m_data.size())
        m_data.resize(m_position + count);
    std::memcpy(m_data.data() + m_position, buffer, count);
    m_position += count;
    return count;
}

void TMemoryStream::Seek(std::uint64_t position) {
    // Any position is accepted, even beyond the end: Read then returns 0 and Write fills the gap.
    m_position = static_cast<std::size_t>(position);
}

void TMemoryStream::BeginRewrite() {
    // The old content is kept whole so AbortRewrite can bring it back; the clear makes the
    // moved-from vector surely empty before new content is written from offset 0.
    m_previous = std::move(m_data);
    m_data.clear();
    m_position = 0;
    m_rewriting = true;
}

void TMemoryStream::CommitRewrite() {
    m_previous.clear();
    m_rewriting = false;
}

void TMemoryStream::AbortRewrite() noexcept {
    if (!m_rewriting)
        return;
    // The position goes back to 0, not to where it was before the rewrite.
    m_data = std::move(m_previous);
    m_previous.clear();
    m_position = 0;
    m_rewriting = false;
}

namespace {

std::string systemError(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

} // namespace

TFileStream::TFileStream(const std::string& path, Mode mode) : m_path(path), m_mode(mode) {
    // "wb" creates the file or truncates an existing one.
    m_file = std::fopen(path.c_str(), mode == Mode::Read ? "rb" : "wb");
    if (!m_file) {
        if (mode == Mode::Read)
            throw EReadError(systemError(path));
        throw EWriteError(systemError(path));
    }
    struct stat info {};
    // The size is known only when reading; a created file starts at 0 and grows in Write.
    if (mode == Mode::Read && fstat(fileno(m_file), &info) == 0)
        m_size = static_cast<std::uint64_t>(info.st_size);
}

TFileStream::~TFileStream() {
    if (m_file)
        std::fclose(m_file);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    constexpr std::size_t kBufferSize = 256 * 1024;
    auto* out = static_cast<std::uint8_t*>(buffer);
    // Fast path: the request fits in what is left of the window; m_bufferPosition never exceeds
    // the window size, so the subtraction cannot wrap.
    if (count <= m_buffer.size() - m_bufferPosition) {
        std::memcpy(out, m_buffer.data() + m_bufferPosition, count);
        m_bufferPosition += count;
        return count;
    }
    std::size_t done = 0;
    while (done < count) {
        if (m_bufferPosition == m_buffer.size()) {
            const std::uint64_t start = m_bufferStart + m_buffer.size();
            // Large reads skip the buffer.
            if (count - done >= kBufferSize) {
                // The caller's memory is filled directly and the window restarts empty right after
                // it, so Position stays correct. Example: a consumed 256 KiB window at 0 and a 1
                // MiB request give a window starting at 256 KiB + n.
                const std::size_t n = std::fread(out + done, 1, count - done, m_file);
                m_bufferStart = start + n;
                m_buffer.clear();
                m_bufferPosition = 0;
                return done + n;
            }
            m_buffer.resize(kBufferSize);
            const std::size_t n = std::fread(m_buffer.data(), 1, kBufferSize, m_file);
            m_buffer.resize(n);
            m_bufferStart = start;
            m_bufferPosition = 0;
            // A fill of 0 bytes means end of file; what was copied so far is returned.
            if (n == 0)
                break;
        }
        const std::size_t n = std::min(count - done, m_buffer.size() - m_bufferPosition);
        std::memcpy(out + done, m_buffer.data() + m_bufferPosition, n);
        m_bufferPosition += n;
        done += n;
    }
    return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    const std::size_t n = std::fwrite(buffer, 1, count, m_file);
    // A short fwrite is raised as an error, never returned as a partial count.
    if (n != count)
        throw EWriteError(systemError(m_path));
    const auto end = Position();
    if (end > m_size)
        m_size = end;
    return n;
}

const std::uint8_t* TFileStream::Borrow(std::size_t count) {
    constexpr std::size_t kBufferSize = 256 * 1024;
    if (m_mode != Mode::Read)
        return nullptr;
    // Example: 10 bytes unread and a request for 16. The 10 move to the front, the window start
    // advances past the consumed part, and up to 256 KiB − 10 bytes are read behind them, so all
    // 16 lie together.
    if (count > m_buffer.size() - m_bufferPosition) {
        if (count > kBufferSize)
            return nullptr;
        // Keep the unread rest and fill the buffer up behind it.
        const std::size_t rest = m_buffer.size() - m_bufferPosition;
        if (rest > 0)
            std::memmove(m_buffer.data(), m_buffer.data() + m_bufferPosition, rest);
        m_bufferStart += m_bufferPosition;
        m_bufferPosition = 0;
        m_buffer.resize(kBufferSize);
        const std::size_t n = std::fread(m_buffer.data() + rest, 1, kBufferSize - rest, m_file);
        m_buffer.resize(rest + n);
        // End of file came before count bytes; the compacted window stays and the position is
        // unchanged.
        if (count > m_buffer.size())
            return nullptr;
    }
    const std::uint8_t* p = m_buffer.data() + m_bufferPosition;
    m_bufferPosition += count;
    return p;
}

std::uint64_t TFileStream::Position() const {
    if (m_mode == Mode::Read)
        return m_bufferStart + m_bufferPosition;
    // Create mode uses no window, so the stdio position is the answer; an ftell failure reads as
    // 0.
    const long pos = std::ftell(m_file);
    return pos < 0 ? 0 : static_cast<std::uint64_t>(pos);
}

std::uint64_t TFileStream::Size() const {
    return m_size;
}

void TFileStream::Seek(std::uint64_t position) {
    if (m_mode == Mode::Read) {
        // A target inside the window, its end included, only moves the index, with no I/O.
        if (position >= m_bufferStart && position <= m_bufferStart + m_buffer.size()) {
            m_bufferPosition = static_cast<std::size_t>(position - m_bufferStart);
            return;
        }
        m_buffer.clear();
        m_bufferPosition = 0;
        m_bufferStart = position;
    }
    // Reached for a target outside the window in read mode and for every seek in create mode.
    std::fseek(m_file, static_cast<long>(position), SEEK_SET);
}

void TFileStream::Flush() {
    // fflush hands stdio's buffer to the system; fsync then asks for it to reach the disk.
    if (std::fflush(m_file) != 0 || fsync(fileno(m_file)) != 0)
        throw EWriteError(systemError(m_path));
}

void TFileStream::Close() {
    if (!m_file)
        return;
    if (m_mode == Mode::Create)
        Flush();
    std::FILE* file = m_file;
    // Cleared before fclose so the destructor never closes the handle again, even when fclose
    // fails and this throws.
    m_file = nullptr;
    if (std::fclose(file) != 0)
        throw EWriteError(systemError(m_path));
}

} // namespace qel
