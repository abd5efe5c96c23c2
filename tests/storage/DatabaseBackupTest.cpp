// The backups that saves keep of the database file they replace: their names, how many stay, that
// they are second names of the old file where possible and copies where not, and that a backup that
// cannot be made never stops the save.

#include "storage/DatabaseBackup.h"

#include "base/Clock.h"
#include "base/Errors.h"
#include "storage/AtomicFile.h"
#include "storage/DatabaseFileStream.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qel {
namespace {

namespace fs = std::filesystem;

// Fixture with a process-id-named folder holding team.qeldb with "v0" and a fixed clock installed
// through setClock; TearDown puts back the clock that was there before and removes the folder.
class DatabaseBackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("qel-backup-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = (folder / "team.qeldb").string();
        write(path, "v0");
        // A fixed clock makes backup names predictable; tests move it with advance or set.
        clockNow = std::make_shared<FixedClock>(encodeDateTime(2026, 3, 2, 10, 0, 0));
        previousClock = setClock(clockNow);
    }
    void TearDown() override {
        setClock(previousClock);
        fs::remove_all(folder);
    }

    static void write(const std::string& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static ino_t inodeOf(const std::string& file) {
        struct stat info {};
        EXPECT_EQ(stat(file.c_str(), &info), 0) << file;
        return info.st_ino;
    }
    static nlink_t linksOf(const std::string& file) {
        struct stat info {};
        EXPECT_EQ(stat(file.c_str(), &info), 0) << file;
        return info.st_nlink;
    }
    std::vector<std::string> backupNames() const {
        std::vector<std::string> names;
        // Names keep the order listDatabaseBackups gives, which the tests expect to be newest
        // first.
        for (const TBackupEntry& entry : listDatabaseBackups(path))
            names.push_back(fs::path(entry.Path).filename().string());
        return names;
    }
    // A save as the program makes it: the whole content through the database file stream.
    void save(const std::string& content, int keep, std::vector<std::string>* failures = nullptr) {
        // A missing database is opened with CreateNew, so the save creates the file instead of
        // throwing EReadError.
        auto opened = fs::exists(path) ? std::make_unique<TDatabaseFileStream>(path)
                                       : TDatabaseFileStream::CreateNew(path);
        TDatabaseFileStream& stream = *opened;
        // The first callable gives how many backups to keep; the second receives each backup error
        // as text and records it only when a vector was passed.
        stream.SetBackupPolicy({[keep] { return keep; },
                                [failures](const std::string& error) {
                                    if (failures)
                                        failures->push_back(error);
                                }});
        stream.BeginRewrite();
        stream.Write(content.data(), content.size());
        stream.CommitRewrite();
    }

    fs::path folder;
    std::string path;
    std::shared_ptr<FixedClock> clockNow;
    std::shared_ptr<const IClock> previousClock;
};

// The name is stem, time and, from sequence 2 on, "-n": sequence 1 has no suffix, sequence 2 at
// 09:05:07 ends in 090507-2.
TEST_F(DatabaseBackupTest, NamesCarryTheStemTheTimeAndASequenceNumber) {
    const struct {
        TDateTime time;
        int sequence;
        const char* name;
    } cases[] = {
        {encodeDateTime(2026, 3, 2, 10, 0, 0), 1, "team-20260302-100000.qeldb"},
        {encodeDateTime(2026, 12, 31, 23, 59, 59), 1, "team-20261231-235959.qeldb"},
        {encodeDateTime(2026, 3, 2, 9, 5, 7), 2, "team-20260302-090507-2.qeldb"},
        {encodeDateTime(2026, 3, 2, 9, 5, 7) + 0.4 / 86400, 12, "team-20260302-090507-12.qeldb"},
    };
    // A fraction of a second added to the time is dropped, so the last case still shows 090507
    // with sequence 12.
    for (const auto& c : cases)
        EXPECT_EQ(backupFileName("team", c.time, c.sequence), c.name);
    // Backups live in a folder named Backup beside the database.
    EXPECT_EQ(backupFolderOf(path), (folder / "Backup").string());
}

TEST_F(DatabaseBackupTest, TenSavesKeepTheLastFivePreviousVersions) {
    // Two saves in each second: the second one of a second gets the suffix "-2".
    for (int n = 1; n <= 10; ++n) {
        save("v" + std::to_string(n), 5);
        if (n % 2 == 0)
            clockNow->advance(encodeTime(0, 0, 1));
    }
    EXPECT_EQ(read(path), "v10");
    EXPECT_EQ(backupNames(),
              (std::vector<std::string>{"team-20260302-100004-2.qeldb", "team-20260302-100004.qeldb",
                                        "team-20260302-100003-2.qeldb", "team-20260302-100003.qeldb",
                                        "team-20260302-100002-2.qeldb"}));
    // Newest first: each backup is the complete file that its save replaced.
    const auto backups = listDatabaseBackups(path);
    for (std::size_t i = 0; i < backups.size(); ++i)
        EXPECT_EQ(read(backups[i].Path), "v" + std::to_string(9 - i)) << backups[i].Path;
    // Only backups are in the folder: the saves' temporary files are gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "Backup"), fs::directory_iterator()), 5);
}

TEST_F(DatabaseBackupTest, ABackupIsTheOldFileUnderASecondNameUntilTheSaveReplacesIt) {
    const ino_t old = inodeOf(path);
    save("v1", 5);
    const auto backups = listDatabaseBackups(path);
    ASSERT_EQ(backups.size(), 1u);
    // The backup is the old inode under a new name, and path now has a new inode, so each has one
    // link.
    EXPECT_EQ(inodeOf(backups[0].Path), old);
    EXPECT_NE(inodeOf(path), old);
    EXPECT_EQ(linksOf(path), 1u);
    EXPECT_EQ(linksOf(backups[0].Path), 1u);
    EXPECT_EQ(read(backups[0].Path), "v0");
    // The next save replaces the file again rather than rewriting it in place.
    save("v2", 5);
    EXPECT_EQ(read(listDatabaseBackups(path)[0].Path), "v1");
    EXPECT_EQ(read(backups[0].Path), "v0");
}

TEST_F(DatabaseBackupTest, ASaveKilledAfterItsBackupLinkLeavesNoSecondNameToTheNextSave) {
    fs::create_directories(folder / "Backup");
    const std::string stale = (folder / "Backup" / "team-20260302-095900.qeldb").string();
    // A stale hard link like one a killed save could leave gives path a second name; the save is
    // expected to drop it and still replace the file, backing up v0 once.
    ASSERT_EQ(link(path.c_str(), stale.c_str()), 0);
    const ino_t old = inodeOf(path);
    save("v1", 5);
    EXPECT_NE(inodeOf(path), old); // replaced, not rewritten in place
    EXPECT_FALSE(fs::exists(stale));
    const auto backups = listDatabaseBackups(path);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(read(backups[0].Path), "v0");
}

TEST_F(DatabaseBackupTest, AFileRewrittenInPlaceIsCopied) {
    // A file with a second name of its own is rewritten in place: a link would change with it.
    const std::string other = (folder / "other-name.qeldb").string();
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    save("v1", 5);
    EXPECT_EQ(read(path), "v1");
    EXPECT_EQ(read(other), "v1");
    const auto backups = listDatabaseBackups(path);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(read(backups[0].Path), "v0");
    EXPECT_EQ(linksOf(backups[0].Path), 1u);

    // Called directly with keep 5 the backup here is a copy; with the third argument true it is a
    // hard link.
    const TBackupMade copy = makeDatabaseBackup(path, 5);
    EXPECT_EQ(copy.Method, EBackupMethod::Copy);
    EXPECT_EQ(read(copy.Path), "v1");
    EXPECT_NE(inodeOf(copy.Path), inodeOf(path));
    // The suffix is -2 because the save's backup already took the plain name at the same fixed
    // second.
    EXPECT_EQ(fs::path(copy.Path).filename(), "team-20260302-100000-2.qeldb");
    EXPECT_EQ(makeDatabaseBackup(path, 5, true).Method, EBackupMethod::HardLink);
}

TEST_F(DatabaseBackupTest, ABackupThatCannotBeMadeIsReportedAndTheSaveGoesOn) {
    // A regular file named Backup makes creating the backup folder fail with ENOTDIR, yet the save
    // commits and reports the error once.
    write((folder / "Backup").string(), "a file where the folder should be");
    std::vector<std::string> failures;
    save("v1", 5, &failures);
    EXPECT_EQ(read(path), "v1");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("Not a directory"), std::string::npos) << failures[0];
    // Called directly, both methods throw EWriteError instead of reporting.
    EXPECT_THROW(makeDatabaseBackup(path, 5, true), EWriteError);
    EXPECT_THROW(makeDatabaseBackup(path, 5), EWriteError);
}

TEST_F(DatabaseBackupTest, CountZeroMakesNoBackupAndANewFileHasNothingToKeep) {
    // With keep 0 not even the Backup folder is created; after the file is removed the next save
    // goes through CreateNew and finds nothing to back up.
    save("v1", 0);
    EXPECT_FALSE(fs::exists(folder / "Backup"));
    fs::remove(path);
    save("v2", 5);
    EXPECT_EQ(read(path), "v2");
    EXPECT_TRUE(listDatabaseBackups(path).empty());
}

TEST_F(DatabaseBackupTest, ListingAndPruningLeaveOtherFilesAlone) {
    fs::create_directories(folder / "Backup");
    // Only stem-YYYYMMDD-HHMMSS with an optional -n and .qeldb is a backup: teamwork is another
    // stem, a seven-digit date and an impossible month are rejected, and the qel-save leftover and
    // notes.txt are ignored.
    for (const char* name :
         {"team-20260302-100000.qeldb", "team-20260301-235959.qeldb", "team-20260302-100000-3.qeldb",
          "team-20260302-100000-2.qeldb", "teamwork-20260302-100000.qeldb", "team-2026030-100000.qeldb",
          "team-20261332-100000.qeldb", "team-20260302-100000.qeldb.qel-save-abcdef", "notes.txt"})
        write((folder / "Backup" / name).string(), name);
    // The four backups sort newest first, with the higher sequence number first within the same
    // second.
    EXPECT_EQ(backupNames(),
              (std::vector<std::string>{"team-20260302-100000-3.qeldb", "team-20260302-100000-2.qeldb",
                                        "team-20260302-100000.qeldb", "team-20260301-235959.qeldb"}));
    // Pruning to 2 deletes the two oldest and returns 2; the nine files drop to seven.
    EXPECT_EQ(pruneDatabaseBackups(path, 2), 2);
    EXPECT_EQ(backupNames(),
              (std::vector<std::string>{"team-20260302-100000-3.qeldb", "team-20260302-100000-2.qeldb"}));
    EXPECT_TRUE(fs::exists(folder / "Backup" / "teamwork-20260302-100000.qeldb"));
    EXPECT_TRUE(fs::exists(folder / "Backup" / "notes.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "Backup"), fs::directory_iterator()), 7);
}

TEST_F(DatabaseBackupTest, ARestoredCopyGetsANewNameBesideTheDatabase) {
    const TBackupMade made = makeDatabaseBackup(path, 5);
    write(path, "v1"); // the backup is a copy: it does not change with the file
    clockNow->set(encodeDateTime(2026, 3, 4, 8, 7, 30));
    const std::string first = restoreDatabaseBackup(made.Path, path);
    // The restored copy is named after the stem and the clock to the minute; a second restore
    // within that minute gets " (2)".
    EXPECT_EQ(first, (folder / "team (restored 2026-03-04 08-07).qeldb").string());
    EXPECT_EQ(read(first), "v0");
    const std::string second = restoreDatabaseBackup(made.Path, path);
    EXPECT_EQ(second, (folder / "team (restored 2026-03-04 08-07) (2).qeldb").string());
    EXPECT_EQ(read(path), "v1");
    // A backup path that does not exist is a read error.
    EXPECT_THROW(restoreDatabaseBackup((folder / "missing.qeldb").string(), path), EReadError);
}

} // namespace
} // namespace qel
