#include "storage/AtomicFile.h"

#include "base/Errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace qel {

namespace {

[[noreturn]] void fail(const std::string& path, int error) {
    throw EWriteError(path + ": " + std::strerror(error));
}

std::string folderOf(const std::string& path) {
    const auto parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

} // namespace

TAtomicFileWriter::TAtomicFileWriter(std::string targetPath) : m_target(std::move(targetPath)) {
    std::string pattern = m_target + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        fail(m_target, errno);
    struct stat info {};
    if (stat(m_target.c_str(), &info) == 0) {
        fchmod(fd, info.st_mode & 07777);
    } else {
        // A new file gets the usual permissions for the user's umask, not mkstemp's private 0600.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    m_file = fdopen(fd, "wb");
    if (!m_file) {
        const int error = errno;
        close(fd);
        unlink(pattern.c_str());
        fail(m_target, error);
    }
    m_temporary = pattern;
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
    std::FILE* file = m_file;
    m_file = nullptr;
    int error = 0;
    if (std::fflush(file) != 0 || fsync(fileno(file)) != 0)
        error = errno;
    if (std::fclose(file) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
        fail(m_target, error);
    }
    m_temporary.clear();
    // Make the rename itself durable.
    const int folder = open(folderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
}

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

void writeFileAtomically(const std::string& path, std::string_view content) {
    TAtomicFileWriter writer(path);
    writer.Write(content.data(), content.size());
    writer.Commit();
}

} // namespace qel
