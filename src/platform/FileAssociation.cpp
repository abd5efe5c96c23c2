#include "platform/FileAssociation.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qel {

namespace {

namespace fs = std::filesystem;

std::string userDataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return xdg;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share";
    return {};
}

// Quotes a path for the Exec key of a desktop entry.
std::string quotedForExec(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes the file when its content differs; false on any failure.
bool ensureFile(const fs::path& path, const std::string& content, bool& written) {
    std::error_code error;
    if (fs::exists(path, error) && readAll(path) == content)
        return true;
    fs::create_directories(path.parent_path(), error);
    if (error)
        return false;
    const fs::path temporary = path.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out.flush())
            return false;
    }
    fs::rename(temporary, path, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    written = true;
    return true;
}

// Whether the program was installed with its own desktop entry: an entry named
// "org.brenmoor.Qeltasks.desktop" in the "applications" folder of a system data folder whose
// prefix also holds the program (PREFIX/share/applications beside PREFIX/bin/qeltasks).
bool installedWithDesktopEntry(const std::string& programPath) {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    const fs::path programPrefix = fs::path(programPath).parent_path().parent_path();
    std::istringstream folders(list);
    std::string folder;
    std::error_code error;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty())
            continue;
        const fs::path data(folder);
        const fs::path prefix = (data.filename().empty() ? data.parent_path() : data).parent_path();
        if (prefix == programPrefix && fs::exists(data / "applications" / "org.brenmoor.Qeltasks.desktop", error))
            return true;
    }
    return false;
}

} // namespace

TFileAssociationResult RegisterFileAssociation(const std::string& programPath, const std::string& dataHome) {
    TFileAssociationResult result;
    const std::string home = dataHome.empty() ? userDataHome() : dataHome;
    if (home.empty() || programPath.empty())
        return result;
    // An installed program's file type and opening command came with its package.
    if (installedWithDesktopEntry(programPath)) {
        result.succeeded = true;
        return result;
    }
    try {
        const fs::path base(home);
        const std::string mimePackage = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                    "<mime-info xmlns=\"http://www.freedesktop.org/standards/"
                                                    "shared-mime-info\">\n  <mime-type type=\"") +
                                        kDatabaseMimeType +
                                        "\">\n    <comment>Qeltasks database</comment>\n"
                                        "    <glob pattern=\"*.qeldb\"/>\n  </mime-type>\n</mime-info>\n";
        const std::string desktopEntry = "[Desktop Entry]\nType=Application\nName=Qeltasks\n"
                                         "Comment=To-do lists of a team\nExec=" +
                                         quotedForExec(programPath) + " %f\nIcon=qeltasks\nMimeType=" +
                                         kDatabaseMimeType + ";\nCategories=Office;ProjectManagement;\n"
                                         "Terminal=false\n";
        bool mimeWritten = false;
        bool desktopWritten = false;
        const bool mimeOk = ensureFile(base / "mime" / "packages" / "qeltasks.xml", mimePackage, mimeWritten);
        // As with the registry keys, the opening command is written only when the type is in place.
        const bool desktopOk =
            mimeOk && ensureFile(base / "applications" / "qeltasks.desktop", desktopEntry, desktopWritten);
        result.written = mimeWritten || desktopWritten;
        result.succeeded = mimeOk && desktopOk;
        // The desktop's caches follow the new files; tools that are missing simply leave them stale.
        if (mimeWritten) {
            const std::string command = "update-mime-database '" + (base / "mime").string() + "' >/dev/null 2>&1";
            [[maybe_unused]] const int ignored = std::system(command.c_str());
        }
    } catch (...) {
        result.succeeded = false;
    }
    return result;
}

} // namespace qel
