/*
 * Presents the database file as a rewritable stream whose reading and writing never overlap. A
 * TFileStream reads until BeginRewrite creates an atomic writer; while the writer exists, Read
 * gives 0, Borrow gives nullptr, Position and Size count bytes written. CommitRewrite replaces the
 * file and reopens the reader at its end.
 */
#include "storage/DatabaseFileStream.h"

#include "base/Errors.h"

namespace qel {

TDatabaseFileStream::TDatabaseFileStream(std::string path)
    : m_path(std::move(path)), m_reader(std::make_unique<TFileStream>(m_path, TFileStream::Mode::Read)) {}

std::unique_ptr<TDatabaseFileStream> TDatabaseFileStream::CreateNew(std::string path) {
    return std::unique_ptr<TDatabaseFileStream>(new TDatabaseFileStream(std::move(path), NewFile{}));
}

std::size_t TDatabaseFileStream::Read(void* buffer, std::size_t count) {
    return m_writer || !m_reader ? 0 : m_reader->Read(buffer, count);
}

std::size_t TDatabaseFileStream::Write(const void* buffer, std::size_t count) {
    if (!m_writer)
        throw EWriteError(m_path + ": the database is written only as a whole");
    m_writer->Write(buffer, count);
    return count;
}

std::uint64_t TDatabaseFileStream::Position() const {
    if (m_writer)
        return m_writer->Written();
    return m_reader ? m_reader->Position() : 0;
}

std::uint64_t TDatabaseFileStream::Size() const {
    if (m_writer)
        return m_writer->Written();
    return m_reader ? m_reader->Size() : 0;
}

void TDatabaseFileStream::Seek(std::uint64_t position) {
    if (!m_writer && m_reader)
        m_reader->Seek(position);
}

void TDatabaseFileStream::BeginRewrite() {
    // Stale links go first, since a second name would make the writer rewrite the file in place.
    if (m_backups.Count)
        releaseStaleBackupLinks(m_path);
    m_writer = std::make_unique<TAtomicFileWriter>(m_path);
    if (m_backups.Count)
        m_writer->SetBeforeReplace([policy = m_backups](const std::string& target, bool inPlace) {
            backupBeforeReplace(policy, target, inPlace);
        });
}

void TDatabaseFileStream::CommitRewrite() {
    if (!m_writer)
        return;
    // Moved out first: if Commit throws, m_writer is already null and the old reader serves again.
    auto writer = std::move(m_writer);
    writer->Commit();
    auto reader = std::make_unique<TFileStream>(m_path, TFileStream::Mode::Read);
    // Placed at the end, where the writer's position stood after the last write.
    reader->Seek(reader->Size());
    m_reader = std::move(reader);
}

void TDatabaseFileStream::AbortRewrite() noexcept {
    m_writer.reset();
}

} // namespace qel
