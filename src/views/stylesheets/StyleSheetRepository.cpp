/*
 * Keeps the user-defined style sheets and reads and writes them as INI files in a layout folder.
 * An index file lists class names, and each class has its own file with sections StyleSheet1,
 * StyleSheet2 and so on. Load reads the index, then each class file, and passes every well-formed
 * sheet through AddUserDefined, which enforces unique captions and plain class names. Save writes
 * each class back, including loaded classes that have no sheets now, then rewrites the index.
 * Caption lookups search the predefined sheets before the user-defined ones and skip user sheets
 * of other classes.
 */
#include "views/stylesheets/StyleSheetRepository.h"

#include "shell/IniFile.h"

#include <QRegularExpression>
#include <exception>
#include <optional>

namespace qel {

namespace {

constexpr const char* kIndexSection = "StyleSheets";
constexpr const char* kIndexClassesKey = "Classes";
constexpr const char* kSheetSectionPrefix = "StyleSheet";
// A file names no more sheets than this; the rest is ignored.
constexpr int kMaxSheetsPerFile = 1000;

std::string utf8(const QString& text) {
    return text.toStdString();
}

QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// Class names become file names: letters, digits and underscores only.
bool isPlainIdentifier(const QString& name) {
    // A class name is one leading letter or underscore and up to 63 more word characters, so at
    // most 64 characters. Dots, slashes and spaces are rejected, so a class name cannot hold a
    // path separator.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return pattern.match(name).hasMatch();
}

std::string joinPath(const std::string& folder, const std::string& name) {
    // An empty folder yields the bare name; a trailing slash is not doubled.
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + '/' + name;
}

std::optional<QColor> readColour(const TIniFile& file, const std::string& section, const QString& key) {
    const std::optional<std::string> text = file.Find(section, utf8(key));
    if (!text)
        return std::nullopt;
    // Only exactly #RRGGBB after trimming is accepted; short forms, colour names and alpha forms
    // make the whole sheet unreadable.
    static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    const QString value = fromUtf8(*text).trimmed();
    if (!pattern.match(value).hasMatch())
        return std::nullopt;
    return QColor::fromString(value);
}

std::optional<int> readPointSize(const TIniFile& file, const std::string& section, const QString& key) {
    const std::optional<std::string> text = file.Find(section, utf8(key));
    // A missing size means 0, the grid's own size, and is not an error. A present size that is
    // malformed or outside 0 to 96 rejects the sheet: "12" gives 12, while "-1" or "120" give
    // nothing.
    if (!text)
        return 0;
    bool ok = false;
    const int value = fromUtf8(*text).trimmed().toInt(&ok);
    if (!ok || value < 0 || value > 96)
        return std::nullopt;
    return value;
}

// The style sheet of the section, or nothing when a value is missing or malformed.
std::optional<TGridStyleSheet> readSheet(const TIniFile& file, const std::string& section,
                                         const QString& className) {
    TGridStyleSheet sheet;
    sheet.ClassName = className;
    sheet.Caption = fromUtf8(file.ReadString(section, "Caption", "")).trimmed();
    // A blank caption rejects the sheet, since sheets are identified by their captions.
    if (sheet.Caption.isEmpty())
        return std::nullopt;
    // Keys are the part name plus a suffix. Colours and size decide whether the sheet is valid,
    // while a missing font or bold value simply defaults to empty or false.
    for (std::size_t index = 0; index < kGridStyleKindCount; ++index) {
        const QString part = GridStyleKindName(static_cast<TGridStyleKind>(index));
        TGridStyle& style = sheet.Styles[index];
        const std::optional<QColor> background = readColour(file, section, part + QStringLiteral(".Color"));
        const std::optional<QColor> text = readColour(file, section, part + QStringLiteral(".TextColor"));
        const std::optional<int> size = readPointSize(file, section, part + QStringLiteral(".Size"));
        if (!background || !text || !size)
            return std::nullopt;
        style.Background = *background;
        style.TextColor = *text;
        style.PointSize = *size;
        style.FontFamily =
            fromUtf8(file.ReadString(section, utf8(part + QStringLiteral(".Font")), "")).trimmed();
        style.Bold = file.ReadBool(section, utf8(part + QStringLiteral(".Bold")), false);
    }
    return sheet;
}

// Colours are written as uppercase #RRGGBB, which readColour accepts back. Every key is written,
// even when it is empty or zero.
void writeSheet(TIniFile& file, const std::string& section, const TGridStyleSheet& sheet) {
    file.WriteString(section, "Caption", utf8(sheet.Caption));
    for (std::size_t index = 0; index < kGridStyleKindCount; ++index) {
        const QString part = GridStyleKindName(static_cast<TGridStyleKind>(index));
        const TGridStyle& style = sheet.Styles[index];
        file.WriteString(section, utf8(part + QStringLiteral(".Color")),
                         utf8(style.Background.name(QColor::HexRgb).toUpper()));
        file.WriteString(section, utf8(part + QStringLiteral(".TextColor")),
                         utf8(style.TextColor.name(QColor::HexRgb).toUpper()));
        file.WriteString(section, utf8(part + QStringLiteral(".Font")), utf8(style.FontFamily));
        file.WriteInteger(section, utf8(part + QStringLiteral(".Size")), style.PointSize);
        file.WriteBool(section, utf8(part + QStringLiteral(".Bold")), style.Bold);
    }
}

} // namespace

QStringList TStyleSheetRepository::GetPickerCaptions() const {
    // "System" comes first. Only user sheets of the grid class appear, so sheets of the print
    // class stay out of the picker.
    QStringList captions{SystemStyleSheetCaption()};
    for (const TGridStyleSheet& sheet : GetPredefined())
        captions.append(sheet.Caption);
    for (const TGridStyleSheet& sheet : m_userDefined)
        if (sheet.ClassName == QLatin1String(kGridStyleSheetClass))
            captions.append(sheet.Caption);
    return captions;
}

const TGridStyleSheet* TStyleSheetRepository::FindByCaption(const QString& caption) const {
    // Predefined captions are searched first, and AddUserDefined refuses user sheets that repeat
    // one.
    for (const TGridStyleSheet& sheet : GetPredefined())
        if (sheet.Caption == caption)
            return &sheet;
    for (const TGridStyleSheet& sheet : m_userDefined)
        if (sheet.Caption == caption && sheet.ClassName == QLatin1String(kGridStyleSheetClass))
            return &sheet;
    return nullptr;
}

bool TStyleSheetRepository::isCaptionFree(const QString& caption) const {
    // Blank captions, "System" and the print sheet's caption are reserved. User sheets of every
    // class are checked, so captions stay unique across all files. Comparisons are exact and
    // case-sensitive.
    if (caption.trimmed().isEmpty() || caption == SystemStyleSheetCaption() ||
        caption == GetPrintStyleSheet().Caption)
        return false;
    for (const TGridStyleSheet& sheet : GetPredefined())
        if (sheet.Caption == caption)
            return false;
    for (const TGridStyleSheet& sheet : m_userDefined)
        if (sheet.Caption == caption)
            return false;
    return true;
}

bool TStyleSheetRepository::AddUserDefined(TGridStyleSheet sheet) {
    if (!isCaptionFree(sheet.Caption) || !isPlainIdentifier(sheet.ClassName))
        return false;
    m_userDefined.push_back(std::move(sheet));
    return true;
}

bool TStyleSheetRepository::RemoveUserDefined(const QString& caption) {
    // Only the first user sheet with that caption is removed, whatever its class.
    for (auto it = m_userDefined.begin(); it != m_userDefined.end(); ++it)
        if (it->Caption == caption) {
            m_userDefined.erase(it);
            return true;
        }
    return false;
}

void TStyleSheetRepository::Load(const std::string& folder) {
    // Load replaces the held sheets rather than merging with them.
    m_userDefined.clear();
    m_loadedClasses.clear();
    QStringList classes;
    try {
        const TIniFile index = TIniFile::Load(joinPath(folder, kIndexFileName));
        const QString listed = fromUtf8(index.ReadString(kIndexSection, kIndexClassesKey, ""));
        // Names are trimmed, filtered and deduplicated in index order. An index that lists nothing
        // usable, or cannot be read, falls back to the grid class alone.
        for (const QString& name : listed.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (isPlainIdentifier(name.trimmed()) && !classes.contains(name.trimmed()))
                classes.append(name.trimmed());
    } catch (const std::exception&) {
        // An unreadable index: look for the grid style sheets' own file anyway.
    }
    if (classes.isEmpty())
        classes.append(QString::fromLatin1(kGridStyleSheetClass));
    for (const QString& className : classes) {
        TIniFile file;
        try {
            file = TIniFile::Load(joinPath(folder, utf8(className) + ".dsk"));
        } catch (const std::exception&) {
            continue; // an unreadable file is skipped
        }
        // A class whose file has any section is remembered, so Save rewrites it even after all its
        // sheets are removed.
        if (!file.GetSections().empty())
            m_loadedClasses.append(className);
        // Sections are read from 1 upward, and reading stops at the first missing number or after
        // 1000. A malformed or duplicate sheet is dropped without ending the loop. For example,
        // StyleSheet1 and StyleSheet3 with no StyleSheet2 loads only the first.
        for (int number = 1; number <= kMaxSheetsPerFile; ++number) {
            const std::string section = kSheetSectionPrefix + std::to_string(number);
            if (!file.HasSection(section))
                break;
            if (std::optional<TGridStyleSheet> sheet = readSheet(file, section, className))
                AddUserDefined(std::move(*sheet));
        }
    }
}

void TStyleSheetRepository::Save(const std::string& folder) const {
    QStringList classes;
    // Classes are collected in the order their first sheet appears, and only these go into the
    // index.
    for (const TGridStyleSheet& sheet : m_userDefined)
        if (!classes.contains(sheet.ClassName))
            classes.append(sheet.ClassName);
    QStringList written = classes;
    // Loaded classes with no sheets left are written as empty files, so their old sheets do not
    // come back on the next Load.
    for (const QString& className : m_loadedClasses)
        if (!written.contains(className))
            written.append(className);
    for (const QString& className : written) {
        TIniFile file;
        int number = 0;
        for (const TGridStyleSheet& sheet : m_userDefined)
            if (sheet.ClassName == className)
                writeSheet(file, kSheetSectionPrefix + std::to_string(++number), sheet);
        file.Save(joinPath(folder, utf8(className) + ".dsk"));
    }
    TIniFile index;
    index.WriteString(kIndexSection, kIndexClassesKey, utf8(classes.join(QLatin1Char(','))));
    index.Save(joinPath(folder, kIndexFileName));
}

} // namespace qel
