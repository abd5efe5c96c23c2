#pragma once

// A grid style sheet: a named set of styles, one per part of a grid that the user sees (content,
// even and odd rows, group rows, column header, footer, the note (preview) row, the selection with
// and without the focus). Each style is a background colour, a text colour and a font.

#include <QColor>
#include <QString>
#include <array>
#include <cstddef>
#include <vector>

namespace qel {

// The parts of a grid a style sheet colours, in the order of the style sheet files.
enum TGridStyleKind : int {
    gsContent,
    gsEvenRow,
    gsOddRow,
    gsGroupRow,
    gsHeader,
    gsFooter,
    gsPreview,
    gsSelection,
    gsInactiveSelection,
};
inline constexpr std::size_t kGridStyleKindCount = 9;

// The key prefix of each part in the style sheet files ("Content", "EvenRow", ...).
QString GridStyleKindName(TGridStyleKind kind);

struct TGridStyle {
    QColor Background;
    QColor TextColor;
    // Empty: the grid's own (platform) font family.
    QString FontFamily;
    // 0: the grid's own font size.
    int PointSize = 0;
    bool Bold = false;

    bool operator==(const TGridStyle&) const = default;
};

// Class names of the style sheets, which name their files in the layout folder.
inline constexpr const char* kGridStyleSheetClass = "TGridStyleSheet";
inline constexpr const char* kPrintStyleSheetClass = "TPrintStyleSheet";

class TGridStyleSheet {
public:
    QString Caption;
    QString ClassName = QString::fromLatin1(kGridStyleSheetClass);
    std::array<TGridStyle, kGridStyleKindCount> Styles{};

    TGridStyle& Style(TGridStyleKind kind) { return Styles[static_cast<std::size_t>(kind)]; }
    const TGridStyle& Style(TGridStyleKind kind) const { return Styles[static_cast<std::size_t>(kind)]; }
    // Rows alternate their background when the odd rows differ from the even ones.
    bool HasAlternatingRows() const;

    bool operator==(const TGridStyleSheet&) const = default;
};

// The predefined grid style sheets in the order of the "Style Sheets" picker (after "System").
const std::vector<TGridStyleSheet>& PredefinedGridStyleSheets();
// The built-in print style sheet "Print": white backgrounds, 8-point bold "MS Sans Serif" column
// headers and 8-point note rows. It is never saved as a user-defined style sheet.
const TGridStyleSheet& PrintStyleSheet();

// The caption of the picker's first entry, which means no style sheet (the platform's look).
QString SystemStyleSheetCaption();

} // namespace qel
