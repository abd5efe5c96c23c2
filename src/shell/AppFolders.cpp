#include "shell/AppFolders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace qel {

namespace fs = std::filesystem;

namespace {

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool isWritableFolder(const std::string& folder) {
    std::error_code error;
    return !folder.empty() && fs::is_directory(folder, error) && access(folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace

std::string programFilePath() {
    std::error_code error;
    const fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string appFolderOverrideFromEnvironment() {
    return environment("QEL_APP_DIR");
}

std::string userDataFolder() {
    const std::string xdg = environment("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.front() == '/')
        return withSlash(xdg) + "qeltasks/";
    const std::string home = environment("HOME");
    if (!home.empty())
        return withSlash(home) + ".local/share/qeltasks/";
    return {};
}

std::string documentsFolder() {
    const std::string documents = environment("XDG_DOCUMENTS_DIR");
    if (!documents.empty() && documents.front() == '/')
        return withSlash(documents);
    const std::string home = environment("HOME");
    return home.empty() ? std::string() : withSlash(home);
}

TAppFolders TAppFolders::Resolve(const std::string& programPath, const std::string& overrideFolder) {
    const fs::path program(programPath);
    const std::string programName = program.stem().string();
    std::string folder = overrideFolder;
    if (folder.empty()) {
        const std::string programFolder = program.parent_path().string();
        // A program installed into the system's folders keeps its files per user, even when it
        // runs as root (who may write there).
        const bool installed = programFolder.rfind("/usr/", 0) == 0 || programFolder == "/bin";
        folder = !installed && isWritableFolder(programFolder) ? programFolder : userDataFolder();
    }
    TAppFolders result = InFolder(folder, programName);
    result.ProgramPath = programPath;
    // The manual and the tips ship beside the program (or in the data folder of an installed one);
    // a "Help/" folder of the application folder itself comes first.
    std::error_code error;
    if (!fs::is_directory(result.HelpFolder, error)) {
        const fs::path programFolder = program.parent_path();
        for (const fs::path& shipped :
             {programFolder / "Help", programFolder.parent_path() / "share/qeltasks/Help"})
            if (!programFolder.empty() && fs::is_directory(shipped, error)) {
                result.HelpFolder = withSlash(shipped.lexically_normal().string());
                break;
            }
    }
    return result;
}

TAppFolders TAppFolders::InFolder(const std::string& appFolder, const std::string& programName) {
    TAppFolders folders;
    folders.ProgramName = programName;
    folders.AppFolder = withSlash(appFolder);
    folders.DataFolder = folders.AppFolder + "Data/";
    folders.DskFolder = folders.AppFolder + "Dsk/";
    folders.SoundFolder = folders.AppFolder + "Sound/";
    folders.HelpFolder = folders.AppFolder + "Help/";
    return folders;
}

std::string TAppFolders::HelpFile() const {
    return HelpFolder + kProductName + ".html";
}

bool fileExists(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

void CreateEmptyFile(const std::string& path) {
    // O_EXCL: an existing file, even one made a moment ago by someone else, is left alone.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0)
        close(fd);
}

void createStartupFolders(const TAppFolders& folders) {
    std::error_code error;
    fs::create_directories(folders.AppFolder, error);
    // The "Help/" folder itself is not made: without it there are no tips to show.
    if (fs::is_directory(folders.HelpFolder, error))
        CreateEmptyFile(folders.TipsFile());
    fs::create_directory(folders.DataFolder, error);
    fs::create_directory(folders.DskFolder, error);
}

} // namespace qel
