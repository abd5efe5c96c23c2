/*
 * Builds the predefined grid style sheets from a compact colour table, the built-in print sheet,
 * and the names used as key prefixes for each style kind. Each table row becomes one
 * TGridStyleSheet through makeSheet, which spreads a few colours over all nine styles. The list is
 * built once, on its first use, and kept for the program's life, so pointers into it stay valid.
 * The print sheet is built the same lazy way but by hand, starting from white backgrounds and
 * black text in every style.
 */
#include "views/stylesheets/GridStyleSheet.h"

namespace qel {

namespace {

// One predefined sheet in a few colours: the rows share the content's text colour, the footer looks
// like the header and the note row lies on the row's background.
struct TSheetColours {
    // The caption shown in the picker, which is also the key that sheets are looked up by.
    const char* Caption;
    // Colours are 0xRRGGBB integers that rgb turns into opaque QColors. An OddRow equal to Content
    // means the rows do not alternate.
    unsigned Content, ContentText, OddRow;
    unsigned Group, GroupText;
    unsigned Header, HeaderText;
    unsigned PreviewText;
    unsigned Selection, SelectionText;
    unsigned Inactive, InactiveText;
    // 0 keeps the grid's own font size; the large variants give every style the same fixed size.
    int PointSize;
};

// The point size shared by every style of the large sheets.
constexpr int kLarge = 12;

// Every text colour stands out from its background by a contrast ratio of at least 4.5:1.
// clang-format off
constexpr TSheetColours kSheets[] = {
    // caption                       content   text      odd       group     text      header    text      preview   select    text      inactive  text      size
    {"Default",                      0xFFFFFF, 0x000000, 0xFFFFFF, 0xD4D0C8, 0x000000, 0xD4D0C8, 0x000000, 0x1F3F7F, 0x0A246A, 0xFFFFFF, 0xD4D0C8, 0x000000, 0},
    {"UserFormat1",                  0xFFFFFF, 0x000000, 0xEEF3FA, 0xC5D5EA, 0x000000, 0xA9BFD6, 0x000000, 0x003399, 0x2A5CAA, 0xFFFFFF, 0xC5D5EA, 0x000000, 0},
    {"UserFormat2",                  0xFFFFF0, 0x000000, 0xF5F0DC, 0xE6D9B0, 0x000000, 0xC8B47C, 0x000000, 0x6B4000, 0x6B4E16, 0xFFFFFF, 0xE6D9B0, 0x000000, 0},
    {"UserFormat3",                  0xF4FFF4, 0x000000, 0xE2F4E2, 0xBFE3BF, 0x000000, 0x8FC98F, 0x000000, 0x1E5A1E, 0x2E6B2E, 0xFFFFFF, 0xBFE3BF, 0x000000, 0},
    {"UserFormat4",                  0xF8F4FF, 0x000000, 0xECE4FA, 0xD6C8F0, 0x000000, 0xB4A0DC, 0x000000, 0x4B2A8A, 0x5A3A9A, 0xFFFFFF, 0xD6C8F0, 0x000000, 0},
    {"Brick",                        0xFFF5F0, 0x000000, 0xF6E0D8, 0xA8403A, 0xFFFFFF, 0x8B2500, 0xFFFFFF, 0x8B2500, 0x9A3228, 0xFFFFFF, 0xE8C0B8, 0x000000, 0},
    {"Desert",                       0xFAF3E0, 0x000000, 0xF0E3C0, 0xD2B48C, 0x000000, 0x7A5A30, 0xFFFFFF, 0x6B4A1E, 0x8A6434, 0xFFFFFF, 0xE6D2A8, 0x000000, 0},
    {"Eggplant",                     0xF6F0F6, 0x000000, 0xE8DCE8, 0x5B2C5B, 0xFFFFFF, 0x4A2040, 0xFFFFFF, 0x5B2C5B, 0x6E3A6E, 0xFFFFFF, 0xD8C8D8, 0x000000, 0},
    {"Lilac",                        0xFAF5FF, 0x000000, 0xEDE3F8, 0xC8A2C8, 0x000000, 0xA98FCB, 0x000000, 0x5A3C8A, 0x6A4C9C, 0xFFFFFF, 0xDCCCEC, 0x000000, 0},
    {"Maple",                        0xFFF8E8, 0x000000, 0xF8E8C8, 0xD9A441, 0x000000, 0xA0522D, 0xFFFFFF, 0x7B3F00, 0x8B4513, 0xFFFFFF, 0xF0D8A8, 0x000000, 0},
    {"Marine (high color)",          0xF0F8FF, 0x000000, 0xDDEEFA, 0x2F6690, 0xFFFFFF, 0x1B3F66, 0xFFFFFF, 0x1B3F66, 0x1E5A8C, 0xFFFFFF, 0xC6DCEF, 0x000000, 0},
    {"Plum (high color)",            0xFDF5FA, 0x000000, 0xF3E1EC, 0x8E4585, 0xFFFFFF, 0x6B2D5C, 0xFFFFFF, 0x6B2D5C, 0x7D3C74, 0xFFFFFF, 0xE6CCDD, 0x000000, 0},
    {"Pumpkin (large)",              0xFFF7EE, 0x000000, 0xFFE8CC, 0xFF9A3C, 0x000000, 0xA84A00, 0xFFFFFF, 0x8A3B00, 0x9A4300, 0xFFFFFF, 0xFFD8A8, 0x000000, kLarge},
    {"Rainy Day",                    0xF4F6F8, 0x000000, 0xE4E9EE, 0x8C9BAA, 0x000000, 0x5F6F7F, 0xFFFFFF, 0x3A4A5A, 0x4A5A6A, 0xFFFFFF, 0xD0D8E0, 0x000000, 0},
    {"Red, White, and Blue (VGA)",   0xFFFFFF, 0x000080, 0xFFFFFF, 0x800000, 0xFFFFFF, 0x000080, 0xFFFFFF, 0x800000, 0x000080, 0xFFFFFF, 0xC0C0C0, 0x000000, 0},
    {"Rose",                         0xFFF5F7, 0x000000, 0xFBE4EA, 0xE8A0B4, 0x000000, 0xA04060, 0xFFFFFF, 0x8A2846, 0x9C3456, 0xFFFFFF, 0xF2CCD8, 0x000000, 0},
    {"Rose (large)",                 0xFFF5F7, 0x000000, 0xFBE4EA, 0xE8A0B4, 0x000000, 0xA04060, 0xFFFFFF, 0x8A2846, 0x9C3456, 0xFFFFFF, 0xF2CCD8, 0x000000, kLarge},
    {"Slate",                        0xF2F4F5, 0x000000, 0xE1E5E8, 0x5A6878, 0xFFFFFF, 0x2F3E4E, 0xFFFFFF, 0x2F3E4E, 0x405060, 0xFFFFFF, 0xCDD4DA, 0x000000, 0},
    {"Spruce",                       0xF2F8F4, 0x000000, 0xDFEEE4, 0x6B9A7B, 0x000000, 0x2E5940, 0xFFFFFF, 0x2E5940, 0x3A6B4E, 0xFFFFFF, 0xC8E0D0, 0x000000, 0},
    {"Storm (VGA)",                  0xC0C0C0, 0x000000, 0xC0C0C0, 0x808080, 0x000000, 0x000080, 0xFFFFFF, 0x000080, 0x000080, 0xFFFFFF, 0x808080, 0x000000, 0},
    {"Teal (VGA)",                   0xFFFFFF, 0x000000, 0xFFFFFF, 0x008080, 0xFFFFFF, 0x008080, 0xFFFFFF, 0x006060, 0x000080, 0xFFFFFF, 0xC0C0C0, 0x000000, 0},
    {"Wheat",                        0xFFFBF0, 0x000000, 0xF5EBD0, 0xF5DEB3, 0x000000, 0xC8A870, 0x000000, 0x6B5020, 0x7A5C28, 0xFFFFFF, 0xEADBB8, 0x000000, 0},
    {"Windows Classic",              0xFFFFFF, 0x000000, 0xFFFFFF, 0xD4D0C8, 0x000000, 0xD4D0C8, 0x000000, 0x0000FF, 0x0A246A, 0xFFFFFF, 0xD4D0C8, 0x000000, 0},
    {"Windows Classic (large)",      0xFFFFFF, 0x000000, 0xFFFFFF, 0xD4D0C8, 0x000000, 0xD4D0C8, 0x000000, 0x0000FF, 0x0A246A, 0xFFFFFF, 0xD4D0C8, 0x000000, kLarge},
    {"Windows Standard",             0xFFFFFF, 0x000000, 0xFFFFFF, 0xECE9D8, 0x000000, 0xECE9D8, 0x000000, 0x0000FF, 0x2A5CAA, 0xFFFFFF, 0xECE9D8, 0x000000, 0},
    {"Windows Standard (large)",     0xFFFFFF, 0x000000, 0xFFFFFF, 0xECE9D8, 0x000000, 0xECE9D8, 0x000000, 0x0000FF, 0x2A5CAA, 0xFFFFFF, 0xECE9D8, 0x000000, kLarge},
    {"High Contrast #1",             0x000000, 0xFFFF00, 0x000000, 0x00FFFF, 0x000000, 0x000000, 0xFFFF00, 0x00FFFF, 0x0000FF, 0xFFFFFF, 0xFFFF00, 0x000000, 0},
    {"High Contrast #1 (large)",     0x000000, 0xFFFF00, 0x000000, 0x00FFFF, 0x000000, 0x000000, 0xFFFF00, 0x00FFFF, 0x0000FF, 0xFFFFFF, 0xFFFF00, 0x000000, kLarge},
    {"High Contrast #2",             0x000000, 0x00FF00, 0x000000, 0x00FF00, 0x000000, 0x000000, 0x00FF00, 0xFFFFFF, 0x0000FF, 0xFFFFFF, 0x00FF00, 0x000000, 0},
    {"High Contrast #2 (large)",     0x000000, 0x00FF00, 0x000000, 0x00FF00, 0x000000, 0x000000, 0x00FF00, 0xFFFFFF, 0x0000FF, 0xFFFFFF, 0x00FF00, 0x000000, kLarge},
    {"High Contrast Black",          0x000000, 0xFFFFFF, 0x000000, 0x3FF23F, 0x000000, 0x000000, 0xFFFFFF, 0x1AEBFF, 0x1AEBFF, 0x000000, 0x808080, 0x000000, 0},
    {"High Contrast Black (large)",  0x000000, 0xFFFFFF, 0x000000, 0x3FF23F, 0x000000, 0x000000, 0xFFFFFF, 0x1AEBFF, 0x1AEBFF, 0x000000, 0x808080, 0x000000, kLarge},
    {"High Contrast White",          0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x600000, 0x37006E, 0xFFFFFF, 0xC0C0C0, 0x000000, 0},
    {"High Contrast White (large)",  0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x600000, 0x37006E, 0xFFFFFF, 0xC0C0C0, 0x000000, kLarge},
};
// clang-format on

QColor rgb(unsigned value) {
    // QColor::fromRgb with a QRgb ignores the alpha byte, so table values without an alpha byte
    // still give opaque colours.
    return QColor::fromRgb(static_cast<QRgb>(value));
}

// The font family stays empty, so every predefined style uses the grid's platform family; bold is
// off unless it is asked for.
TGridStyle style(unsigned background, unsigned text, int pointSize, bool bold = false) {
    TGridStyle result;
    result.Background = rgb(background);
    result.TextColor = rgb(text);
    result.PointSize = pointSize;
    result.Bold = bold;
    return result;
}

// Content and even rows get the same colours, and odd rows reuse the content text colour on their
// own background. The footer copies the header, and the preview row puts its own text colour on
// the content background. Only group rows are bold, and every style gets the row's point size.
TGridStyleSheet makeSheet(const TSheetColours& colours) {
    TGridStyleSheet sheet;
    sheet.Caption = QString::fromLatin1(colours.Caption);
    const int size = colours.PointSize;
    sheet.Style(gsContent) = style(colours.Content, colours.ContentText, size);
    sheet.Style(gsEvenRow) = style(colours.Content, colours.ContentText, size);
    sheet.Style(gsOddRow) = style(colours.OddRow, colours.ContentText, size);
    sheet.Style(gsGroupRow) = style(colours.Group, colours.GroupText, size, true);
    sheet.Style(gsHeader) = style(colours.Header, colours.HeaderText, size);
    sheet.Style(gsFooter) = style(colours.Header, colours.HeaderText, size);
    sheet.Style(gsPreview) = style(colours.Content, colours.PreviewText, size);
    sheet.Style(gsSelection) = style(colours.Selection, colours.SelectionText, size);
    sheet.Style(gsInactiveSelection) = style(colours.Inactive, colours.InactiveText, size);
    return sheet;
}

} // namespace

// The names are indexed by the enum's value, so their order must follow TGridStyleKind exactly.
// The repository builds file keys from them, such as "Content" + ".Color" = "Content.Color", so
// renaming one stops existing files from being read.
QString GridStyleKindName(TGridStyleKind kind) {
    static const char* const names[kGridStyleKindCount] = {"Content",  "EvenRow",   "OddRow",
                                                           "GroupRow", "Header",    "Footer",
                                                           "Preview",  "Selection", "InactiveSelection"};
    return QString::fromLatin1(names[static_cast<std::size_t>(kind)]);
}

// Only backgrounds count: odd and even rows with the same background but different text colours do
// not alternate.
bool TGridStyleSheet::HasAlternatingRows() const {
    return Style(gsOddRow).Background != Style(gsEvenRow).Background;
}

const std::vector<TGridStyleSheet>& PredefinedGridStyleSheets() {
    // The lambda runs once, on the first call, and C++ makes that first initialisation
    // thread-safe. The vector is const and never resized, so pointers to its sheets stay valid.
    static const std::vector<TGridStyleSheet> sheets = [] {
        std::vector<TGridStyleSheet> result;
        // The table's order becomes the vector's order.
        for (const TSheetColours& colours : kSheets)
            result.push_back(makeSheet(colours));
        return result;
    }();
    return sheets;
}

const TGridStyleSheet& PrintStyleSheet() {
    static const TGridStyleSheet sheet = [] {
        TGridStyleSheet result;
        result.Caption = QStringLiteral("Print");
        // The print class sets this sheet apart from grid sheets. GetPickerCaptions and
        // FindByCaption filter user-defined sheets by class.
        result.ClassName = QString::fromLatin1(kPrintStyleSheetClass);
        // Every style starts white with black text at the grid's size, so each kind not overridden
        // below prints plainly.
        for (TGridStyle& each : result.Styles)
            each = style(0xFFFFFF, 0x000000, 0);
        // The selection is not printed; it keeps a visible look on screen previews.
        result.Style(gsSelection) = style(0x0A246A, 0xFFFFFF, 0);
        result.Style(gsInactiveSelection) = style(0xD4D0C8, 0x000000, 0);
        // Group rows keep their bold look in print.
        result.Style(gsGroupRow).Bold = true;
        TGridStyle& header = result.Style(gsHeader);
        // The header and preview get a fixed family at 8 points; StyleFont falls back to the
        // platform's general family where that family is not installed.
        header.FontFamily = QStringLiteral("MS Sans Serif");
        header.PointSize = 8;
        header.Bold = true;
        TGridStyle& preview = result.Style(gsPreview);
        preview.FontFamily = QStringLiteral("MS Sans Serif");
        preview.PointSize = 8;
        return result;
    }();
    return sheet;
}

// isCaptionFree rejects this caption for user-defined sheets, and no predefined sheet uses it, so
// FindByCaption returns nullptr for it, which stands for the platform look.
QString SystemStyleSheetCaption() {
    return QStringLiteral("System");
}

} // namespace qel
