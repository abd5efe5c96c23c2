/*
 * Exercises TDatabaseFileStream's rewrite cycle: bytes written between BeginRewrite and
 * CommitRewrite stay out of the database file until the commit, while AbortRewrite or the
 * destructor drops them and leaves no extra file. Writes outside a rewrite throw EWriteError, and
 * a process file-size limit shows a failing write surfacing as EWriteError with the system's text
 * while the old file stays intact. TArch serialises values onto the stream, CreateNew defers the
 * file until its first commit, and TMemoryStream follows the same begin and abort calls in memory.
 */
#include "base/Errors.h"
#include "storage/DatabaseFileStream.h"
#include "storage/TMArch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace qel {
namespace {

namespace fs = std::filesystem;

class DatabaseFileStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("qel-dbstream-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = (folder / "tasks.qeldb").string();
        std::ofstream(path, std::ios::binary) << "old content";
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string contents() const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::size_t filesInFolder() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    fs::path folder;
    std::string path;
};

TEST_F(DatabaseFileStreamTest, CommittedRewriteReplacesTheFile) {
    TDatabaseFileStream stream(path);
    // 11 is the length of "old content".
    EXPECT_EQ(stream.Size(), 11u);
    stream.BeginRewrite();
    TArch arch(stream);
    arch.WriteString("new");
    EXPECT_EQ(contents(), "old content"); // nothing reaches the database before the commit
    stream.CommitRewrite();
    // WriteString puts a four-byte length, 3 here, before the bytes, so "new" takes seven bytes.
    EXPECT_EQ(contents(), std::string("\x03\0\0\0new", 7));
    // Only the database remains; the rewrite left no temporary file behind.
    EXPECT_EQ(filesInFolder(), 1u);
    stream.Seek(0);
    EXPECT_EQ(arch.ReadString(), "new");
}

TEST_F(DatabaseFileStreamTest, AbortedRewriteLeavesTheFileAndNoLeftovers) {
    {
        TDatabaseFileStream stream(path);
        stream.BeginRewrite();
        TArch(stream).WriteString("half");
        stream.AbortRewrite();
        stream.BeginRewrite();
        // This rewrite is never ended: leaving the scope destroys the stream, which must discard
        // it.
        TArch(stream).WriteString("dropped by the destructor");
    }
    EXPECT_EQ(contents(), "old content");
    EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(DatabaseFileStreamTest, WritesOutsideARewriteAreRefused) {
    TDatabaseFileStream stream(path);
    TArch arch(stream);
    EXPECT_THROW(arch.WriteInt32(1), EWriteError);
    EXPECT_EQ(contents(), "old content");
}

// A real file-system limit: the process may not write files larger than 64 KiB, so the new content
// cannot be completed. The save fails with the system's text and the old file survives.
TEST_F(DatabaseFileStreamTest, FileSizeLimitFailsTheSaveAndKeepsTheOldFile) {
    struct rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the test
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = previous;
    // The loop writes 64 blocks of 4096 bytes plus their length prefixes, more than the 64 KiB
    // allowed.
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    std::string message;
    {
        TDatabaseFileStream stream(path);
        try {
            stream.BeginRewrite();
            TArch arch(stream);
            const std::string block(4096, 'x');
            for (int i = 0; i < 64; ++i)
                arch.WriteString(block);
            stream.CommitRewrite();
        } catch (const EWriteError& e) {
            message = e.what();
            // Aborting in the handler must remove the partly written new content.
            stream.AbortRewrite();
        }
    }
    // The old limit and handler are restored before any check, so later tests can write large
    // files again.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    EXPECT_EQ(contents(), "old content");
    EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(DatabaseFileStreamTest, NewFileAppearsWithItsFirstSave) {
    const std::string fresh = (folder / "fresh.qeldb").string();
    auto stream = TDatabaseFileStream::CreateNew(fresh);
    EXPECT_EQ(stream->Size(), 0u);
    // The file does not exist until the first commit.
    EXPECT_FALSE(fs::exists(fresh));
    stream->BeginRewrite();
    TArch(*stream).WriteInt32(22);
    stream->CommitRewrite();
    // Four bytes: one int32.
    EXPECT_EQ(fs::file_size(fresh), 4u);
}

TEST_F(DatabaseFileStreamTest, MissingFileIsAReadError) {
    EXPECT_THROW(TDatabaseFileStream((folder / "none.qeldb").string()), EReadError);
}

TEST(MemoryStreamRewrite, AbortRestoresTheOldBlock) {
    TMemoryStream stream;
    // The int32 7 takes four bytes; the aborted string write must leave exactly those behind.
    TArch(stream).WriteInt32(7);
    stream.BeginRewrite();
    TArch(stream).WriteString("partial");
    stream.AbortRewrite();
    stream.Seek(0);
    EXPECT_EQ(stream.Size(), 4u);
    EXPECT_EQ(TArch(stream).ReadInt32(), 7);
}

} // namespace
} // namespace qel
