#include "storage/DatabaseFileStream.h"

#include "base/Errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace qel {

namespace {

[[noreturn]] void failWrite(const std::string& path, int error) {
    throw EWriteError(path + ": " + std::strerror(error));
}

std::string folderOf(const std::string& path) {
    const auto parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

} // namespace

TDatabaseFileStream::TDatabaseFileStream(std::string path)
    : m_path(std::move(path)), m_reader(std::make_unique<TFileStream>(m_path, TFileStream::Mode::Read)) {}

TDatabaseFileStream::~TDatabaseFileStream() {
    AbortRewrite();
}

std::size_t TDatabaseFileStream::Read(void* buffer, std::size_t count) {
    return m_writer ? 0 : m_reader->Read(buffer, count);
}

std::size_t TDatabaseFileStream::Write(const void* buffer, std::size_t count) {
    // Writing is only possible inside a rewrite: the database file itself is never patched.
    if (!m_writer)
        return 0;
    const std::size_t n = std::fwrite(buffer, 1, count, m_writer);
    m_written += n;
    if (n != count)
        failWrite(m_path, errno);
    return n;
}

std::uint64_t TDatabaseFileStream::Position() const {
    return m_writer ? m_written : m_reader->Position();
}

std::uint64_t TDatabaseFileStream::Size() const {
    return m_writer ? m_written : m_reader->Size();
}

void TDatabaseFileStream::Seek(std::uint64_t position) {
    if (!m_writer)
        m_reader->Seek(position);
}

void TDatabaseFileStream::BeginRewrite() {
    AbortRewrite();
    std::string pattern = m_path + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        failWrite(m_path, errno);
    // The new file gets the permissions of the one it replaces.
    struct stat info {};
    if (stat(m_path.c_str(), &info) == 0)
        fchmod(fd, info.st_mode & 07777);
    m_writer = fdopen(fd, "wb");
    if (!m_writer) {
        const int error = errno;
        close(fd);
        unlink(pattern.c_str());
        failWrite(m_path, error);
    }
    m_temporaryPath = pattern;
    m_written = 0;
}

void TDatabaseFileStream::CommitRewrite() {
    if (!m_writer)
        return;
    std::FILE* writer = m_writer;
    m_writer = nullptr;
    int error = 0;
    if (std::fflush(writer) != 0 || fsync(fileno(writer)) != 0)
        error = errno;
    if (std::fclose(writer) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
        failWrite(m_path, error);
    }
    m_temporaryPath.clear();
    // Make the rename itself durable.
    const int folder = open(folderOf(m_path).c_str(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    auto reader = std::make_unique<TFileStream>(m_path, TFileStream::Mode::Read);
    reader->Seek(reader->Size());
    m_reader = std::move(reader);
}

void TDatabaseFileStream::AbortRewrite() noexcept {
    if (!m_writer)
        return;
    std::fclose(m_writer);
    m_writer = nullptr;
    unlink(m_temporaryPath.c_str());
    m_temporaryPath.clear();
}

} // namespace qel
