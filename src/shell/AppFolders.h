#pragma once

// The application folder and the folders and side files the program keeps in it: "Data/" for
// database files, "Dsk/" for the settings and layout files, "Sound/" for reminder sounds and
// "Help/" for the help file and the tips. The application folder is the folder of the program file
// when that folder is writable (a portable install or the build tree), otherwise the per-user data
// folder $XDG_DATA_HOME/qeltasks (~/.local/share/qeltasks). An explicit override replaces both; the
// tests use it to keep away from the user's real folders.

#include <string>

namespace qel {

// The product name: help file, file dialogs, auto-run entry.
inline constexpr const char* kProductName = "Qeltasks";

// The full path of the running program file ("" when the system does not tell).
std::string programFilePath();

// The override of the application folder taken from the environment variable QEL_APP_DIR ("" when
// it is not set). The GUI's main passes it to TAppFolders::Resolve.
std::string appFolderOverrideFromEnvironment();

// The per-user data folder: $XDG_DATA_HOME/qeltasks when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/qeltasks ("" when neither is known).
std::string userDataFolder();

// The personal documents folder where the first database is proposed: $XDG_DOCUMENTS_DIR when it is
// an absolute path, else $HOME ("" when unknown). The GUI may pass QStandardPaths' answer instead.
std::string documentsFolder();

// Every folder ends with "/".
struct TAppFolders {
    std::string ProgramPath; // full path of the program file
    std::string ProgramName; // the program file's name without its extension
    std::string AppFolder;
    std::string DataFolder;  // AppFolder + "Data/"
    std::string DskFolder;   // AppFolder + "Dsk/"
    std::string SoundFolder; // AppFolder + "Sound/"
    std::string HelpFolder;  // AppFolder + "Help/", else the one shipped beside the program

    // Chooses the application folder: the override when not empty, else the program's folder when
    // it is writable, else userDataFolder(). The folders are named, not created. Without a "Help/"
    // folder there, the help is the one shipped with the program: "Help/" beside the program file,
    // else "../share/qeltasks/Help/".
    static TAppFolders Resolve(const std::string& programPath, const std::string& overrideFolder = {});
    // The same with every folder below an application folder given outright.
    static TAppFolders InFolder(const std::string& appFolder, const std::string& programName);

    // "Dsk/" + program name + ".dsk"
    std::string SettingsFile() const { return DskFolder + ProgramName + ".dsk"; }
    // "Dsk/" + program name + "_hotkey_pro.dsk"
    std::string HotKeyFile() const { return DskFolder + ProgramName + "_hotkey_pro.dsk"; }
    // "Dsk/BarM" + program name + ".dsk": toolbar and menu layout
    std::string BarLayoutFile() const { return DskFolder + "BarM" + ProgramName + ".dsk"; }
    // "Dsk/Store" + program name + ".dsk": stored control properties
    std::string StoredPropertiesFile() const { return DskFolder + "Store" + ProgramName + ".dsk"; }
    // "Dsk/" + program name + "_dock.dsk"
    std::string DockLayoutFile() const { return DskFolder + ProgramName + "_dock.dsk"; }
    std::string LayoutVersionFile() const { return DskFolder + "ver.dsk"; }
    std::string PrintStyleFile() const { return DskFolder + "print_style.dsk"; }
    std::string RecurrenceRulesFile() const { return DskFolder + "Recurrence.dsk"; }
    // A window's placement file: "Dsk/" + class name + ".dsk".
    std::string WindowPlacementFile(const std::string& className) const {
        return DskFolder + className + ".dsk";
    }
    // "Help/" + product name + ".html": the user manual, opened in the desktop's browser.
    std::string HelpFile() const;
    std::string TipsFile() const { return HelpFolder + "tips.txt"; }
    std::string FtpLogFile() const { return AppFolder + "ftp.log"; }
    std::string SmtpLogFile() const { return AppFolder + "smtp.log"; }
    // "Data/demo.qeldb", opened when no database was used yet.
    std::string DemoDatabase() const { return DataFolder + "demo.qeldb"; }
    // "Data/tm_date.dat", the data file of the earlier program generation.
    std::string OldDataFile() const { return DataFolder + "tm_date.dat"; }
    // "Data/oldversion.qeldb", the copy made of it.
    std::string OldVersionCopy() const { return DataFolder + "oldversion.qeldb"; }
};

// The side files of start-up, in this order: the tips file as an empty file when it is missing
// (only when "Help/" exists; errors ignored), then "Data/" and "Dsk/" when missing (and the
// application folder itself when it is the per-user folder). Failures are ignored: the program
// then runs without them, and what needs them reports its own error.
void createStartupFolders(const TAppFolders& folders);

// When no file of that name exists, creates an empty one; any failure is ignored.
void CreateEmptyFile(const std::string& path);

// Whether path names an existing regular file (symbolic links followed).
bool fileExists(const std::string& path);

} // namespace qel
