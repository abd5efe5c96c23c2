#pragma once

// Numbered backups of a database file. Before a save replaces the database, the file it replaces is
// kept in a "Backup" folder beside it, named after the database and the time of the save:
// "<stem>-YYYYMMDD-HHMMSS.qeldb", or "<stem>-YYYYMMDD-HHMMSS-n.qeldb" (n = 2, 3, ...) when several
// saves fall into one second. Only the newest N backups are kept.
//
// A backup never puts the only good copy at risk: it is a second name of the old file (a hard link)
// made just before the new content is renamed over the database, so the old content lives on under
// the backup's name; where a link cannot be made (another file system, no hard links, the file is
// rewritten in place) the old file is copied instead. A failed backup is reported by its caller and
// never stops the save.

#include "base/DateTime.h"

#include <functional>
#include <string>
#include <vector>

namespace qel {

inline constexpr int kDefaultBackupCount = 5;
inline constexpr int kMaxBackupCount = 99;
inline constexpr const char* kBackupFolderName = "Backup";

// How the backups of a database file are made: how many to keep (read at each save, so that a
// changed setting applies to the next save) and whom to tell when one could not be made.
struct TBackupPolicy {
    std::function<int()> Count;                     // none, or 0: no backups
    std::function<void(const std::string&)> Failed; // told the system's error text
};

enum class EBackupMethod { None, HardLink, Copy };

struct TBackupMade {
    std::string Path; // empty when no backup was made (count 0, or no file yet)
    EBackupMethod Method = EBackupMethod::None;
};

struct TBackupEntry {
    std::string Path;
    TDateTime Time = 0; // the time in its name (to the second)
    int Sequence = 1;   // 1 for the first backup of that second, then 2, 3, ...
};

// The "Backup" folder beside the database file (symbolic links to it followed).
std::string backupFolderOf(const std::string& databasePath);

// "<stem>-YYYYMMDD-HHMMSS[-n].qeldb" for a time and a sequence number (1 gives no suffix).
std::string backupFileName(const std::string& stem, TDateTime time, int sequence = 1);

// Keeps the current content of the database file as a new backup named after now() and prunes the
// folder to the newest `keep` backups. With replacedNext (the caller renames a new file over the
// database right after) the backup is a hard link to the file, else, or when no link can be made, a
// copy: a link to a file that then stays would change with it (and give it a second name, which
// makes the next save rewrite it in place). Nothing happens when keep is 0 or less or the file does
// not exist. EWriteError with the system's error text on failure.
TBackupMade makeDatabaseBackup(const std::string& databasePath, int keep, bool replacedNext = false);

// Removes all but the newest `keep` backups of the database; returns how many went.
int pruneDatabaseBackups(const std::string& databasePath, int keep);

// The backups of the database file, newest first.
std::vector<TBackupEntry> listDatabaseBackups(const std::string& databasePath);

// A save killed between making its backup link and replacing the file leaves the database with a
// second name in the backup folder, which would make the next save rewrite it in place (and the
// backup with it). Such a backup holds exactly the database as it is: its name is removed (the next
// save keeps that content again). Returns how many went; called before a save starts.
int releaseStaleBackupLinks(const std::string& databasePath) noexcept;

// What a save calls just before it replaces the target: makes the backup the policy asks for and
// tells a failure to the policy's Failed; never raises.
void backupBeforeReplace(const TBackupPolicy& policy, const std::string& target, bool inPlace) noexcept;

// "<stem> (restored YYYY-MM-DD HH-MM).qeldb" beside the database for the time given; " (2)", " (3)"
// ... before the extension when that file exists already.
std::string restoredCopyPath(const std::string& databasePath, TDateTime time);

// Copies the backup to restoredCopyPath(databasePath, now()) and returns that path; EWriteError
// (or EReadError for an unreadable backup) on failure.
std::string restoreDatabaseBackup(const std::string& backupPath, const std::string& databasePath);

} // namespace qel
