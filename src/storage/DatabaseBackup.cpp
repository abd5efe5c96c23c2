/*
 * Manages the backups of a database file in a folder beside its resolved path: naming, listing
 * newest first, pruning the oldest, making new ones and restoring one as a fresh copy.
 * makeDatabaseBackup ties these together. It resolves links, creates the folder and picks a
 * sequence number after the newest backup of the same second. It then makes a hard link or a copy
 * and prunes down to keep. listDatabaseBackups is the only reader of the folder; pruning and
 * stale-link release both work from its newest-first list. backupBeforeReplace wraps a backup in a
 * call that never throws.
 */
#include "storage/DatabaseBackup.h"

#include "base/Clock.h"
#include "base/Errors.h"
#include "storage/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kExtension = ".qeldb";
// More backups of one second than this means something is wrong; give up rather than loop.
constexpr int kMaxSequence = 1000;

[[noreturn]] void fail(const std::string& path, int error) {
    throw EWriteError(path + ": " + std::strerror(error));
}

// The extension is stripped only when something is left before it: "Notes.qeldb" gives "Notes",
// while a file named just ".qeldb" keeps its name.
std::string stemOf(const std::string& databasePath) {
    std::string name = fs::path(databasePath).filename().string();
    if (name.size() > std::strlen(kExtension) && name.ends_with(kExtension))
        name.resize(name.size() - std::strlen(kExtension));
    return name;
}

// The time of a serial rounded to the second, as its parts.
struct TStamp {
    DateParts Date;
    TimeParts Time;
};

TStamp stampOf(TDateTime time) {
    // Rounded to the second first, so that 10:59:59.9995 does not print as 10:59:59 and a half.
    const TDateTime seconds = std::round(time * 86400.0) / 86400.0;
    return {decodeDate(seconds), decodeTime(seconds)};
}

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number(std::string_view digits) {
    int value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// Reads "YYYYMMDD-HHMMSS[-n].qeldb" (what follows "<stem>-"); false for anything else.
bool parseBackupName(std::string_view rest, TBackupEntry& entry) {
    const std::size_t extension = std::strlen(kExtension);
    // At least 8 date digits, a dash and 6 time digits must come before the extension; this check
    // also keeps the substr calls and rest[8] in range.
    if (rest.size() < 15 + extension || !rest.ends_with(kExtension))
        return false;
    rest.remove_suffix(extension);
    const std::string_view date = rest.substr(0, 8);
    const std::string_view time = rest.substr(9, 6);
    if (!allDigits(date) || rest[8] != '-' || !allDigits(time))
        return false;
    int sequence = 1;
    if (rest.size() > 15) {
        // The suffix is a dash and 1 to 4 digits; allDigits rejects an empty suffix, so a trailing
        // "-" fails.
        if (rest[15] != '-' || !allDigits(rest.substr(16)) || rest.size() > 16 + 4)
            return false;
        sequence = number(rest.substr(16));
        // Sequence 1 is written without a suffix, so "-1" or "-01" would be a second name for the
        // same slot and is rejected; "-02" parses as 2 and is accepted.
        if (sequence < 2)
            return false;
    }
    const int year = number(date.substr(0, 4));
    const int month = number(date.substr(4, 2));
    const int day = number(date.substr(6, 2));
    const int hour = number(time.substr(0, 2));
    const int minute = number(time.substr(2, 2));
    const int second = number(time.substr(4, 2));
    // The date and time must exist, so day 31 of a 30-day month is rejected and such a file is not
    // listed.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return false;
    entry.Time = encodeDateTime(year, month, day, hour, minute, second);
    entry.Sequence = sequence;
    return true;
}

bool exists(const std::string& path) {
    struct stat info {};
    // lstat counts a symbolic link as existing, so a link at a target name is never written
    // through.
    return lstat(path.c_str(), &info) == 0;
}

// Copies a file whole into a new file, which appears only once complete (an atomic write).
void copyFile(const std::string& source, const std::string& target) {
    std::ifstream in(source, std::ios::binary);
    if (!in)
        throw EReadError(source + ": " + std::strerror(errno));
    struct stat info {};
    // A source without group or other permission bits gets a private target, so a copy never opens
    // the database to more readers.
    const bool isPrivate = stat(source.c_str(), &info) == 0 && (info.st_mode & 077) == 0;
    TAtomicFileWriter writer(target, isPrivate ? TAtomicFileWriter::EAccess::Private
                                               : TAtomicFileWriter::EAccess::Shared);
    char buffer[64 * 1024];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last, short read sets eof but still reports its bytes through gcount, so they are
        // written before the loop ends.
        if (in.gcount() > 0)
            writer.Write(buffer, static_cast<std::size_t>(in.gcount()));
    }
    // bad marks a read error rather than the end of the file; the target is committed only after
    // everything was read.
    if (in.bad())
        throw EReadError(source + ": the file could not be read to its end");
    writer.Commit();
}

} // namespace

std::string backupFolderOf(const std::string& databasePath) {
    const fs::path parent = fs::path(resolveLinks(databasePath)).parent_path();
    // A bare file name has an empty parent, so the folder goes under the current directory.
    return ((parent.empty() ? fs::path(".") : parent) / kBackupFolderName).string();
}

std::string backupFileName(const std::string& stem, TDateTime time, int sequence) {
    const TStamp stamp = stampOf(time);
    char text[64];
    // year % 10000 keeps the field at four digits, matching the fixed layout the parser expects.
    std::snprintf(text, sizeof text, "-%04d%02d%02d-%02d%02d%02d", stamp.Date.year % 10000, stamp.Date.month,
                  stamp.Date.day, stamp.Time.hour, stamp.Time.minute, stamp.Time.second);
    std::string name = stem + text;
    if (sequence > 1)
        name += "-" + std::to_string(sequence);
    return name + kExtension;
}

std::vector<TBackupEntry> listDatabaseBackups(const std::string& databasePath) {
    std::vector<TBackupEntry> found;
    std::string folder;
    try {
        folder = backupFolderOf(databasePath);
    } catch (const EQelError&) {
        return found;
    }
    const std::string prefix = stemOf(resolveLinks(databasePath)) + "-";
    std::error_code error;
    // Errors opening or stepping the folder end the scan quietly, so a missing folder gives an
    // empty list.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The prefix includes the dash, yet a database "A" still meets files of "A-B";
        // parseBackupName rejects those because "B" is not date digits.
        if (!name.starts_with(prefix))
            continue;
        TBackupEntry entry;
        std::error_code typeError;
        if (parseBackupName(std::string_view(name).substr(prefix.size()), entry) &&
            it->is_regular_file(typeError)) {
            entry.Path = it->path().string();
            found.push_back(std::move(entry));
        }
    }
    // Newest first, and within one second the higher sequence first; pruning relies on this order.
    std::sort(found.begin(), found.end(), [](const TBackupEntry& a, const TBackupEntry& b) {
        if (a.Time != b.Time)
            return a.Time > b.Time;
        return a.Sequence > b.Sequence;
    });
    return found;
}

int pruneDatabaseBackups(const std::string& databasePath, int keep) {
    const auto backups = listDatabaseBackups(databasePath);
    int removed = 0;
    // Entries from index keep onwards are the oldest; a negative keep counts as 0, and only
    // successful unlinks are counted.
    for (std::size_t i = static_cast<std::size_t>(std::max(keep, 0)); i < backups.size(); ++i)
        if (unlink(backups[i].Path.c_str()) == 0)
            ++removed;
    return removed;
}

TBackupMade makeDatabaseBackup(const std::string& databasePath, int keep, bool replacedNext) {
    TBackupMade made;
    const std::string source = resolveLinks(databasePath);
    if (keep <= 0 || !exists(source))
        return made;
    const std::string folder = backupFolderOf(source);
    // An existing folder is simply reused.
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        fail(folder, errno);
    const std::string stem = stemOf(source);
    const TDateTime time = now();
    // After the newest backup of the same second, also when older ones of it were pruned already.
    const std::string first = backupFileName(stem, time);
    int sequence = 1;
    // Names are compared rather than times, so both sides are rounded to the second the same way.
    // Example: sequences 1 and 3 of this second exist, 2 was pruned: numbering starts at 4.
    for (const TBackupEntry& entry : listDatabaseBackups(source))
        if (backupFileName(stem, entry.Time) == first)
            sequence = std::max(sequence, entry.Sequence + 1);
    // At most kMaxSequence names are tried; break leaves the loop before ++sequence, so the
    // numbers stay consistent.
    for (const int last = sequence + kMaxSequence; sequence < last && made.Path.empty(); ++sequence) {
        const std::string target = (fs::path(folder) / backupFileName(stem, time, sequence)).string();
        if (replacedNext) {
            if (link(source.c_str(), target.c_str()) == 0) {
                made = {target, EBackupMethod::HardLink};
                break;
            }
            // The name is taken, possibly by a concurrent save; the next sequence is tried.
            if (errno == EEXIST)
                continue;
            // These errors mean the file system cannot give this file a second name, so it is
            // copied; any other error ends the backup.
            if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != ENOTSUP &&
                errno != EOPNOTSUPP && errno != ENOSYS)
                fail(target, errno);
            // This file system gives no second name to the file: copy it.
        }
        if (exists(target))
            continue;
        copyFile(source, target);
        made = {target, EBackupMethod::Copy};
    }
    // Every name tried was taken.
    if (made.Path.empty())
        fail(folder, EEXIST);
    // Pruning comes after the new backup exists, so keep counts it.
    pruneDatabaseBackups(source, keep);
    return made;
}

int releaseStaleBackupLinks(const std::string& databasePath) noexcept {
    int released = 0;
    try {
        struct stat database {};
        // A single name means no backup can be a link to the database.
        if (stat(databasePath.c_str(), &database) != 0 || database.st_nlink < 2)
            return 0;
        for (const TBackupEntry& entry : listDatabaseBackups(databasePath)) {
            struct stat backup {};
            // The same inode on the same device means this backup is the database file itself, not
            // a copy.
            if (lstat(entry.Path.c_str(), &backup) == 0 && backup.st_ino == database.st_ino &&
                backup.st_dev == database.st_dev && unlink(entry.Path.c_str()) == 0)
                ++released;
        }
    } catch (...) {
    }
    return released;
}

void backupBeforeReplace(const TBackupPolicy& policy, const std::string& target, bool inPlace) noexcept {
    try {
        // An unset Count means no backups; any returned value is clamped to 0..kMaxBackupCount.
        const int count = policy.Count ? std::clamp(policy.Count(), 0, kMaxBackupCount) : 0;
        // A file rewritten in place keeps its inode: a link to it would change with it.
        makeDatabaseBackup(target, count, !inPlace);
    } catch (const std::exception& e) {
        if (policy.Failed) {
            try {
                // The failure text goes to the policy and the save goes on.
                policy.Failed(e.what());
            } catch (...) {
                // The report failed too; the save goes on all the same.
            }
        }
    } catch (...) {
    }
}

std::string restoredCopyPath(const std::string& databasePath, TDateTime time) {
    const TStamp stamp = stampOf(time);
    char text[64];
    std::snprintf(text, sizeof text, " (restored %04d-%02d-%02d %02d-%02d)", stamp.Date.year % 10000,
                  stamp.Date.month, stamp.Date.day, stamp.Time.hour, stamp.Time.minute);
    // Unlike backups, the restored copy goes beside the path as given, without resolving links.
    const fs::path folder = fs::path(databasePath).parent_path();
    const std::string base = stemOf(databasePath) + text;
    std::string path = (folder / (base + kExtension)).string();
    // " (2)", " (3)" and so on are tried until a free name is found, so no existing file is
    // replaced.
    for (int n = 2; exists(path); ++n)
        path = (folder / (base + " (" + std::to_string(n) + ")" + kExtension)).string();
    return path;
}

std::string restoreDatabaseBackup(const std::string& backupPath, const std::string& databasePath) {
    const std::string target = restoredCopyPath(databasePath, now());
    // The database itself is left alone; a new file beside it gets the backup's content.
    copyFile(backupPath, target);
    return target;
}

} // namespace qel
