#include "messaging/TempFile.h"

#include "base/Errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdlib.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace qel {

std::string createTempFile(std::string_view extension) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        throw EWriteError("No temporary folder: " + error.message());
    std::string pattern = (folder / (std::string(kTempFilePrefix) + "XXXXXX")).string();
    pattern += extension;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemps creates the file exclusively with mode 0600, so no other user can slip in a file of
    // the same name or read what is written into it.
    const int fd = mkstemps(name.data(), static_cast<int>(extension.size()));
    if (fd < 0)
        throw EWriteError("Cannot create a temporary file in '" + folder.string() +
                          "': " + std::strerror(errno));
    ::close(fd);
    return std::string(name.data());
}

void removeFileQuietly(const std::string& path) noexcept {
    if (!path.empty())
        std::remove(path.c_str());
}

} // namespace qel
