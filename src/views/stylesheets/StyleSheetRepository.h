#pragma once

// The style sheets the program knows: the predefined grid style sheets, the built-in "Print" sheet
// and the user-defined ones, which live in the layout folder ("Dsk"):
//
//   "print_style.dsk"   section "StyleSheets", key "Classes": the class names (comma-separated)
//                       whose files hold user-defined style sheets.
//   <class name>.dsk    one section per style sheet, "StyleSheet1", "StyleSheet2", ... in order:
//                         Caption=<caption>
//                         <Part>.Color=#RRGGBB        background
//                         <Part>.TextColor=#RRGGBB    text
//                         <Part>.Font=<family>        empty: the grid's own font
//                         <Part>.Size=<points>        0: the grid's own size
//                         <Part>.Bold=Y|N
//                       for every part: Content, EvenRow, OddRow, GroupRow, Header, Footer, Preview,
//                       Selection, InactiveSelection.
//
// Reading is forgiving: an unreadable file is skipped, and so is a style sheet with a missing or
// malformed value or a caption that is empty, taken already, "System" or one of the built-in sheets.

#include "views/stylesheets/GridStyleSheet.h"

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace qel {

class TStyleSheetRepository {
public:
    // The file that lists the classes of the user-defined style sheets.
    static constexpr const char* kIndexFileName = "print_style.dsk";

    TStyleSheetRepository() = default;

    const std::vector<TGridStyleSheet>& GetPredefined() const { return PredefinedGridStyleSheets(); }
    const std::vector<TGridStyleSheet>& GetUserDefined() const { return m_userDefined; }
    const TGridStyleSheet& GetPrintStyleSheet() const { return PrintStyleSheet(); }

    // The captions of the "Style Sheets" picker: "System", the predefined ones, the user-defined ones.
    QStringList GetPickerCaptions() const;
    // The grid style sheet with that caption (predefined or user-defined); nullptr for "System" and
    // for any caption it does not know, which both mean the platform's look.
    const TGridStyleSheet* FindByCaption(const QString& caption) const;

    // Adds a user-defined style sheet (a grid or print class); false (and nothing added) when its
    // caption is empty or taken, or its class name is not a plain identifier.
    bool AddUserDefined(TGridStyleSheet sheet);
    bool RemoveUserDefined(const QString& caption);

    // Replaces the user-defined style sheets by those in the folder's files.
    void Load(const std::string& folder);
    // Writes the user-defined style sheets into the folder, each file replaced whole or not at all;
    // raises EWriteError when a file cannot be written.
    void Save(const std::string& folder) const;

private:
    bool isCaptionFree(const QString& caption) const;

    std::vector<TGridStyleSheet> m_userDefined;
    // The classes whose files were read, so that a class that lost its last sheet gets an empty file.
    QStringList m_loadedClasses;
};

} // namespace qel
