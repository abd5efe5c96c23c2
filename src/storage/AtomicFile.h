#pragma once

// Writing a file so that it is either replaced whole or not at all, and stays the file it was. The
// rules of every save of the program, in one place:
//
// 1. A symbolic link is followed: the file it leads to is written and the link stays a link. A link
//    that leads to no file is an error.
// 2. A file the user may not write is not written, even where its folder would allow replacing it
//    ("...: Permission denied (the file is read-only)").
// 3. The content goes to a temporary file beside the target, named after it: TARGET +
//    ".qel-save-" + six characters, locked (flock) by its writer for as long as it is written. It is
//    flushed to the disk, then renamed over the target. The new file gets the target's mode,
//    owner, group and extended attributes (and with them its ACLs); a new file gets the usual
//    permissions for the user's umask, or 0600 when it is private.
// 4. Where a rename would change what the file is (the file has more than one name, or the new
//    file cannot get the old one's owner, group or an extended attribute) the target is rewritten
//    in place instead: the complete temporary file becomes the backup TARGET + ".qel-backup-" + six
//    characters, its content is copied over the target, which is cut to size and synced, and the
//    backup goes. A failure in between leaves the backup, and the error names it.
// 5. A save first removes the temporary files of its target that no writer holds any more (a save
//    killed half-way); no other file is ever touched.
//
// Any failure leaves the target as it was (rule 4: or its backup complete beside it), removes the
// temporary file and raises EWriteError with the system's error text.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class TAtomicFileWriter {
public:
    enum class EAccess {
        Shared, // a new file gets the permissions of the user's umask
        Private // the file is readable by its owner only (0600), also when it existed before
    };

    // Creates the temporary file beside the target (the file a symbolic link leads to).
    explicit TAtomicFileWriter(std::string targetPath, EAccess access = EAccess::Shared);
    // Drops the temporary file unless committed.
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    void Write(const void* data, std::size_t size);
    std::uint64_t Written() const { return m_written; }
    // Flushes, syncs and renames over the target (or rewrites it in place, rule 4).
    void Commit();
    void Abort() noexcept;

    // The file written: the target path with symbolic links followed.
    const std::string& targetPath() const { return m_target; }
    // Whether the target is rewritten in place rather than replaced.
    bool inPlace() const { return m_inPlace; }

    // Called with the target once the new content is complete and synced, just before the target is
    // replaced (or rewritten in place, then with inPlace true): the moment to keep the old content
    // (DatabaseBackup.h). What it raises is ignored: it never stops the save.
    using TBeforeReplace = std::function<void(const std::string& target, bool inPlace)>;
    void SetBeforeReplace(TBeforeReplace hook) { m_beforeReplace = std::move(hook); }

private:
    void commitInPlace(int fd);

    std::string m_target;
    std::string m_temporary;
    std::FILE* m_file = nullptr;
    std::uint64_t m_written = 0;
    bool m_inPlace = false;
    TBeforeReplace m_beforeReplace;
};

// The whole content at once.
void writeFileAtomically(const std::string& path, std::string_view content,
                         TAtomicFileWriter::EAccess access = TAtomicFileWriter::EAccess::Shared);

// Whether the user may write the existing file a path leads to (rule 2); true for a file that does
// not exist yet.
bool mayWriteFile(const std::string& path);

// The file a path leads to: symbolic links followed (also in a chain); the path itself when it is
// not a link or does not exist. EWriteError when a link leads to no file or loops.
std::string resolveLinks(const std::string& path);

// Removes the temporary files of saves of that target that no writer holds (rule 5); returns how
// many went. Without a lock of its own on the target, a save leaves alone the ones younger than a
// minute (a writer may not have locked its new file yet); the holder of the target's lock passes
// lockHeld, since nobody else may be saving it then.
int removeStaleSaveFiles(const std::string& targetPath, bool lockHeld = false);

// The backups that an interrupted in-place rewrite of that target left (rule 4).
std::vector<std::string> findSaveBackups(const std::string& targetPath);

} // namespace qel
