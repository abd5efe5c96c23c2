// What a save keeps of the file it replaces: links, owner, group, mode, extended attributes; what
// it refuses (a read-only file, a link that leads nowhere); and the temporary files of killed saves.

#include "storage/AtomicFile.h"

#include "base/Errors.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

namespace qel {
namespace {

namespace fs = std::filesystem;

// Fixture that gives each test a folder in the system temp directory, named after the process id
// and wiped first, holding tasks.qeldb with "old content"; TearDown restores the folder's
// permissions and removes it.
class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel test processes apart, and the remove_all before
        // create_directories clears anything a previous run with the same id left behind.
        folder = fs::temp_directory_path() / ("qel-atomic-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = (folder / "tasks.qeldb").string();
        write(path, "old content");
    }
    void TearDown() override {
        // Some tests change the folder's mode, so full permissions are restored before remove_all
        // has to delete the entries inside.
        fs::permissions(folder, fs::perms::all);
        fs::remove_all(folder);
    }

    static void write(const std::string& file, const std::string& text) {
        // The temporary ofstream is destroyed at the end of the statement, so the text is flushed
        // and closed before write returns.
        std::ofstream(file, std::ios::binary) << text;
    }
    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        // Reads every byte; a file that cannot be opened gives an empty string because the stream
        // buffer reports end of file at once.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        // Sorted so comparisons do not depend on the order the directory returns entries in.
        std::sort(found.begin(), found.end());
        return found;
    }
    static struct stat statOf(const std::string& file) {
        // The result of ::stat is not checked, so a path that cannot be stat'ed comes back as the
        // zero-initialised struct.
        struct stat info {};
        ::stat(file.c_str(), &info);
        return info;
    }
    // Runs save in a child process as an ordinary user; its exit status (0: saved, 1: refused).
    static int saveAsOtherUser(const std::function<void()>& save) {
        // fork gives the child a copy of this process, so the lambda's captures such as path are
        // still valid there; the parent only waits.
        const pid_t child = fork();
        if (child == 0) {
            // The group is set before the user because once setuid gives up root, setgid is no
            // longer allowed; status 3 means the switch itself failed.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            try {
                save();
                // _exit ends the child without running exit handlers or static destructors it
                // inherited from the test runner; status 2 marks any exception other than
                // EWriteError.
                _exit(0);
            } catch (const EWriteError&) {
                _exit(1);
            } catch (...) {
                _exit(2);
            }
        }
        int status = 0;
        waitpid(child, &status, 0);
        // -1 means the child did not exit normally, for example it was killed by a signal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // folder is removed entirely in TearDown; path is the database file every test saves to.
    fs::path folder;
    std::string path;
};

// path becomes a relative link to real/tasks.qeldb and link-to-link.qeldb an absolute link to
// path, so the saves must follow one and then two hops and write the final target.
TEST_F(AtomicFileTest, ASymbolicLinkStaysALinkAndItsTargetIsWritten) {
    fs::create_directories(folder / "real");
    const std::string target = (folder / "real/tasks.qeldb").string();
    fs::rename(path, target);
    fs::create_symlink("real/tasks.qeldb", path);
    fs::create_symlink(path, folder / "link-to-link.qeldb");

    writeFileAtomically(path, "through the link");
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(contents(target), "through the link");
    writeFileAtomically((folder / "link-to-link.qeldb").string(), "through two links");
    EXPECT_TRUE(fs::is_symlink(folder / "link-to-link.qeldb"));
    EXPECT_EQ(contents(target), "through two links");

    // A link that leads nowhere is not quietly replaced by a file.
    fs::create_symlink("gone.qeldb", folder / "dangling.qeldb");
    try {
        writeFileAtomically((folder / "dangling.qeldb").string(), "lost");
        FAIL() << "saved through a dangling link";
    } catch (const EWriteError& e) {
        // The relative target gone.qeldb is reported resolved against the link's own folder,
        // giving folder/gone.qeldb.
        EXPECT_EQ(std::string(e.what()), (folder / "dangling.qeldb").string() +
                                             ": the symbolic link leads to " +
                                             (folder / "gone.qeldb").string() + ", which does not exist");
    }
    EXPECT_TRUE(fs::is_symlink(folder / "dangling.qeldb"));
}

// The second hard link makes the writer rewrite in place, since a new file renamed over path would
// leave other-name.qeldb with the old content.
TEST_F(AtomicFileTest, AHardLinkedFileIsRewrittenInPlaceSoEveryNameSeesTheSave) {
    const std::string other = (folder / "other-name.qeldb").string();
    fs::create_hard_link(path, other);
    TAtomicFileWriter writer(path);
    EXPECT_TRUE(writer.inPlace());
    // 22 is the byte length of "new and longer content".
    writer.Write("new and longer content", 22);
    writer.Commit();
    EXPECT_EQ(contents(other), "new and longer content");
    // A link count of 2 shows path is still the same inode shared with other-name.qeldb.
    EXPECT_EQ(statOf(path).st_nlink, 2u);
    // A shorter text through the other name checks that an in-place save also drops the old,
    // longer tail.
    writeFileAtomically(other, "short");
    EXPECT_EQ(contents(path), "short");
    EXPECT_EQ(names(), (std::vector<std::string>{"other-name.qeldb", "tasks.qeldb"})) << "no backup left";
}

TEST_F(AtomicFileTest, ModeOwnerGroupAndExtendedAttributesAreKept) {
    // Mode 0660 with group write checks that the old file's mode is carried over to the saved
    // file.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 12345, 23456), 0);
    }
    // If the file system refuses user extended attributes, the attribute check below is skipped
    // instead of failing.
    const bool attributes = ::setxattr(path.c_str(), "user.qel.note", "kept", 4, 0) == 0;

    writeFileAtomically(path, "new content");
    const struct stat info = statOf(path);
    EXPECT_EQ(info.st_mode & 07777, 0660u);
    if (root) {
        EXPECT_EQ(info.st_uid, 12345u);
        EXPECT_EQ(info.st_gid, 23456u);
    }
    if (attributes) {
        char value[16] = {};
        // getxattr returns the value's length, 4 for "kept".
        EXPECT_EQ(::getxattr(path.c_str(), "user.qel.note", value, sizeof value), 4);
        EXPECT_EQ(std::string(value), "kept");
    }
    EXPECT_EQ(contents(path), "new content");

    // Private files are the owner's alone, also when they were not before.
    writeFileAtomically(path, "secret", TAtomicFileWriter::EAccess::Private);
    // Private gives 0600 even though the file was 0660 just before.
    EXPECT_EQ(statOf(path).st_mode & 07777, 0600u);
}

TEST_F(AtomicFileTest, AFileOfAnotherOwnerIsRewrittenInPlaceKeepingItsOwner) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to play two users";
    // The folder is writable by everybody, so the child could create a new file there; it must
    // still choose in-place writing, since a replacement could not keep owner 12345.
    fs::permissions(folder, fs::perms::all);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    ASSERT_EQ(::chown(path.c_str(), 12345, 23456), 0);
    EXPECT_EQ(saveAsOtherUser([this] {
                  TAtomicFileWriter writer(path);
                  // Exit status 4 tells the parent that the writer chose replacement instead.
                  if (!writer.inPlace())
                      _exit(4);
                  writer.Write("saved by another user", 21);
                  writer.Commit();
              }),
              0);
    EXPECT_EQ(contents(path), "saved by another user");
    EXPECT_EQ(statOf(path).st_uid, 12345u);
    EXPECT_EQ(statOf(path).st_gid, 23456u);
}

TEST_F(AtomicFileTest, AFileTheUserMayNotWriteIsNotReplaced) {
    // Only read bits: the save must refuse with the exact message and leave neither new content
    // nor a temporary file.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    try {
        writeFileAtomically(path, "new content");
        FAIL() << "a read-only file was replaced";
    } catch (const EWriteError& e) {
        EXPECT_EQ(std::string(e.what()), path + ": Permission denied (the file is read-only)");
    }
    EXPECT_EQ(contents(path), "old content");
    EXPECT_EQ(names(), std::vector<std::string>{"tasks.qeldb"});

    if (geteuid() == 0) {
        // Someone else's file, writable only by its owner, in a folder everybody may write.
        fs::permissions(folder, fs::perms::all);
        // The file was created by this root process, so it stays root's, writable by its owner
        // only; the child may create files in the folder but the save must still refuse, status 1.
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
        EXPECT_EQ(saveAsOtherUser([this] { writeFileAtomically(path, "taken over"); }), 1);
        EXPECT_EQ(contents(path), "old content");
    }
}

// Seven leftovers each test one rule: only a file named after this database with a save suffix of
// the program's length, ten minutes old and not locked by a writer is removed.
TEST_F(AtomicFileTest, TheTemporaryFilesOfKilledSavesGoWithTheNextSaveAndNothingElse) {
    const auto make = [&](const std::string& name, bool old) {
        const std::string file = (folder / name).string();
        write(file, "left behind");
        if (old) {
            // Both access and modification time are set ten minutes into the past; a file made
            // with old false keeps the current time.
            const utimbuf times{std::time(nullptr) - 600, std::time(nullptr) - 600};
            ::utime(file.c_str(), &times);
        }
        return file;
    };
    make("tasks.qeldb.qel-save-a1B2c3", true);                          // a killed save: goes
    make("tasks.qeldb.qel-save-justnw", false);                         // may be a save that starts right now
    const std::string held = make("tasks.qeldb.qel-save-helD00", true); // a live writer holds it
    make("tasks.qeldb.qel-save-toolong1", true);                        // not a name the program makes
    make("other.qeldb.qel-save-a1B2c3", true);                          // another file's
    make("tasks.qeldb.backup", true);                                   // the user's own
    const std::string backup = make("tasks.qeldb.qel-backup-x9Y8z7", true);

    // A lock on its own open of the file counts as another writer's.
    const int fd = ::open(held.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    writeFileAtomically(path, "new content");
    ::close(fd);

    EXPECT_EQ(names(),
              (std::vector<std::string>{"other.qeldb.qel-save-a1B2c3", "tasks.qeldb", "tasks.qeldb.backup",
                                        "tasks.qeldb.qel-backup-x9Y8z7", "tasks.qeldb.qel-save-helD00",
                                        "tasks.qeldb.qel-save-justnw", "tasks.qeldb.qel-save-toolong1"}));
    // Only the qel-backup name counts as a save backup; tasks.qeldb.backup is the user's own file.
    EXPECT_EQ(findSaveBackups(path), std::vector<std::string>{backup});
}

} // namespace
} // namespace qel
