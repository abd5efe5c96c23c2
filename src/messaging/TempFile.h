#pragma once

// Temporary files for mail attachments and pages to upload: made in the system's temporary folder
// under a fresh name that starts with "qel" and carries the file's real extension.

#include <string>
#include <string_view>

namespace qel {

inline constexpr std::string_view kTempFilePrefix = "qel";

// Creates a new, empty file (readable by the user only) named prefix + six random characters +
// extension in the temporary folder and returns its path. Raises EWriteError on failure.
std::string createTempFile(std::string_view extension);

// Removes the file; a missing file or a failure is ignored (the path may already be gone).
void removeFileQuietly(const std::string& path) noexcept;

} // namespace qel
