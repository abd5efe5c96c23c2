#include "platform/AutoRun.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cstdlib>

namespace qel {

namespace {

constexpr char kEntryName[] = "qeltasks.desktop";

} // namespace

std::string AutoStartFolder() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    QString base = configHome ? QString::fromLocal8Bit(configHome) : QString();
    // The XDG base-directory rules ignore a relative path.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return (base + QStringLiteral("/autostart")).toStdString();
}

std::string AutoRunFileName() {
    return AutoStartFolder() + "/" + kEntryName;
}

std::string DesktopEntryQuotedArgument(const std::string& programPath) {
    // The quoting rules of an Exec argument: double quotes around it, and a backslash before each
    // double quote, backquote, dollar sign and backslash inside.
    std::string quoted = "\"";
    for (const char c : programPath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // Then the escapes of every string value (a backslash is written twice, line breaks and tabs
    // as escapes) and of the field codes ("%" is written twice).
    std::string value;
    for (const char c : quoted) {
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\r':
            value += "\\r";
            break;
        case '\t':
            value += "\\t";
            break;
        case '%':
            value += "%%";
            break;
        default:
            value += c;
        }
    }
    return value;
}

std::string AutoRunDesktopEntry(const std::string& programPath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=Qeltasks\n"
           "Comment=Team to-do list manager\n"
           "Exec=" +
           DesktopEntryQuotedArgument(programPath) +
           "\n"
           "Icon=qeltasks\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool AddAutoRun(const std::string& programPath) {
    const QString folder = QString::fromStdString(AutoStartFolder());
    if (!QDir().mkpath(folder))
        return false;
    QSaveFile file(QString::fromStdString(AutoRunFileName()));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::string text = AutoRunDesktopEntry(programPath);
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool RemoveAutoRun() {
    const QString path = QString::fromStdString(AutoRunFileName());
    return !QFile::exists(path) || QFile::remove(path);
}

void ApplyAutoRun(bool autoRun, const std::string& programPath) {
    RemoveAutoRun();
    if (autoRun)
        AddAutoRun(programPath);
}

} // namespace qel
