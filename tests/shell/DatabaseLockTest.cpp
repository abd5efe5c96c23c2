// The lock that holds an open database against other writers, across processes.

#include "shell/DatabaseLock.h"

#include "ShellTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace qel {
namespace {

using test::LockHolder;
using test::TempFolder;
using EResult = TDatabaseLock::EResult;

// LockHolder keeps the lock from outside this TDatabaseLock, and crash() ends that hold without
// any Release.
TEST(DatabaseLock, AnotherProcessCannotTakeItUntilItsHolderEndsEvenByACrash) {
    TempFolder folder;
    const std::string database = folder / "team.qeldb";
    test::writeFile(database, "");
    LockHolder other(database);
    ASSERT_TRUE(other.holds());

    TDatabaseLock lock;
    std::string reason;
    EXPECT_EQ(lock.TryAcquire(database, &reason), EResult::HeldElsewhere);
    // The reason text starts with the database path exactly as it was passed in.
    EXPECT_EQ(reason, database + " is open in another copy of Qeltasks");
    EXPECT_FALSE(lock.IsHeld());

    // After the crash the lock file is still there (checked next), yet TryAcquire succeeds, so a
    // leftover file alone does not block a later open.
    other.crash();
    // The lock file is still there; the lock is not.
    EXPECT_TRUE(std::filesystem::exists(TDatabaseLock::LockFilePath(database)));
    EXPECT_EQ(lock.TryAcquire(database), EResult::Acquired);
    // The exclusion also runs the other way: a new holder fails while this object holds the lock.
    LockHolder late(database);
    EXPECT_FALSE(late.holds());
    lock.Release();
    // Release deletes the lock file that TryAcquire created.
    EXPECT_FALSE(std::filesystem::exists(TDatabaseLock::LockFilePath(database)));
}

// The symlink name and the "./" spelling both resolve to the real file, so the lock file takes its
// name from "team.qeldb" and sits beside it as ".team.qeldb.lock".
TEST(DatabaseLock, EveryNameOfAFileSharesOneLock) {
    TempFolder folder;
    const std::string database = folder / "team.qeldb";
    test::writeFile(database, "");
    std::filesystem::create_symlink(database, folder / "link.qeldb");

    TDatabaseLock lock;
    ASSERT_EQ(lock.TryAcquire(folder / "link.qeldb"), EResult::Acquired);
    EXPECT_EQ(TDatabaseLock::LockFilePath(folder / "link.qeldb"), folder / ".team.qeldb.lock");
    TDatabaseLock second; // also within one process
    // The second object gets HeldElsewhere instead of sharing the first one's hold.
    EXPECT_EQ(second.TryAcquire(folder / "./team.qeldb"), EResult::HeldElsewhere);
}

// A missing folder gives Failed, not HeldElsewhere. The reason joins the database path, the folder
// where the lock file could not be created, and the system's error text.
TEST(DatabaseLock, AMissingFolderFailsWithTheSystemsReason) {
    TempFolder folder;
    TDatabaseLock lock;
    std::string reason;
    EXPECT_EQ(lock.TryAcquire(folder / "missing/team.qeldb", &reason), EResult::Failed);
    EXPECT_EQ(reason, folder / "missing/team.qeldb: cannot create the lock file in " + folder / "missing" +
                          ": No such file or directory");
}

} // namespace
} // namespace qel
