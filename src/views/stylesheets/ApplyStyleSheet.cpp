/*
 * Turns a grid style sheet into the palette, font and row alternation of an item view and of a
 * tree view's header, plus dynamic properties for group and preview rows. The first sheet applied
 * records, as dynamic properties on the view and header, what they had set themselves. Every later
 * sheet is built on top of that record, and a null sheet puts the record back and deletes it.
 * Every font choice goes through StyleFont, so an empty family or a zero size keeps the base
 * font's.
 */
#include "views/stylesheets/ApplyStyleSheet.h"

#include "views/stylesheets/GridStyleProperties.h"
#include "views/stylesheets/GridStyleSheet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QHeaderView>
#include <QPalette>
#include <QTreeView>
#include <QVariant>

namespace qel {

namespace {

// What the view looked like before the first style sheet, kept on the view itself.
constexpr const char* kOriginalPalette = "qelOriginalPalette";
constexpr const char* kOriginalFont = "qelOriginalFont";
constexpr const char* kOriginalAlternating = "qelOriginalAlternating";
constexpr const char* kOriginalHeaderPalette = "qelOriginalHeaderPalette";
constexpr const char* kOriginalHeaderFont = "qelOriginalHeaderFont";

// Only tree views expose a header here; any other view gets nullptr and every header step is
// skipped.
QHeaderView* headerOf(QAbstractItemView& view) {
    if (auto* tree = qobject_cast<QTreeView*>(&view))
        return tree->header();
    return nullptr;
}

// Writing all three colour groups keeps a role's colour the same whether the window is active or
// inactive, or the view is disabled.
void setBoth(QPalette& palette, QPalette::ColorRole role, const QColor& colour) {
    palette.setColor(QPalette::Active, role, colour);
    palette.setColor(QPalette::Inactive, role, colour);
    palette.setColor(QPalette::Disabled, role, colour);
}

void rememberOriginal(QAbstractItemView& view, QHeaderView* header) {
    // Recording happens once: while a sheet is applied the view's palette is that sheet's, so
    // recording again for a second sheet would store the sheet instead of the view's own look.
    if (view.property(kOriginalPalette).isValid())
        return;
    // Only what the view set itself; the rest keeps following the application's palette and font.
    view.setProperty(
        kOriginalPalette,
        QVariant::fromValue(view.testAttribute(Qt::WA_SetPalette) ? view.palette() : QPalette()));
    view.setProperty(kOriginalFont,
                     QVariant::fromValue(view.testAttribute(Qt::WA_SetFont) ? view.font() : QFont()));
    view.setProperty(kOriginalAlternating, view.alternatingRowColors());
    if (header) {
        header->setProperty(
            kOriginalHeaderPalette,
            QVariant::fromValue(header->testAttribute(Qt::WA_SetPalette) ? header->palette() : QPalette()));
        header->setProperty(
            kOriginalHeaderFont,
            QVariant::fromValue(header->testAttribute(Qt::WA_SetFont) ? header->font() : QFont()));
    }
}

void restoreOriginal(QAbstractItemView& view, QHeaderView* header) {
    // Nothing recorded means no sheet is in effect, so a repeated null sheet changes nothing.
    if (!view.property(kOriginalPalette).isValid())
        return;
    view.setPalette(view.property(kOriginalPalette).value<QPalette>());
    view.setFont(view.property(kOriginalFont).value<QFont>());
    view.setAlternatingRowColors(view.property(kOriginalAlternating).toBool());
    // Deleting the record lets the next sheet record the view's look afresh.
    view.setProperty(kOriginalPalette, QVariant());
    view.setProperty(kOriginalFont, QVariant());
    view.setProperty(kOriginalAlternating, QVariant());
    // The header's record is checked on its own, because it exists only if a header was there when
    // the view's look was recorded.
    if (header && header->property(kOriginalHeaderPalette).isValid()) {
        header->setPalette(header->property(kOriginalHeaderPalette).value<QPalette>());
        header->setFont(header->property(kOriginalHeaderFont).value<QFont>());
        header->setProperty(kOriginalHeaderPalette, QVariant());
        header->setProperty(kOriginalHeaderFont, QVariant());
    }
}

void setStyleProperties(QAbstractItemView& view, const TGridStyleSheet* sheet, const QFont& base) {
    // A null sheet removes all five properties, so grids that draw these rows fall back to their
    // palette.
    if (!sheet) {
        for (const char* name : {kGroupRowBackgroundProperty, kGroupRowTextProperty, kGroupRowFontProperty,
                                 kPreviewTextProperty, kPreviewFontProperty})
            view.setProperty(name, QVariant());
        return;
    }
    const TGridStyle& group = sheet->Style(gsGroupRow);
    view.setProperty(kGroupRowBackgroundProperty, group.Background);
    view.setProperty(kGroupRowTextProperty, group.TextColor);
    view.setProperty(kGroupRowFontProperty, StyleFont(group, base));
    const TGridStyle& preview = sheet->Style(gsPreview);
    view.setProperty(kPreviewTextProperty, preview.TextColor);
    view.setProperty(kPreviewFontProperty, StyleFont(preview, base));
}

} // namespace

// Example: an empty family and size 0 give the base font with only boldness changed, and a family
// that is set but not installed gives the platform's general family. Bold is always written, so a
// bold base turns regular for a style whose Bold is false.
QFont StyleFont(const TGridStyle& style, const QFont& base) {
    QFont font = base;
    if (!style.FontFamily.isEmpty())
        font.setFamily(QFontDatabase::hasFamily(style.FontFamily)
                           ? style.FontFamily
                           : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    if (style.PointSize > 0)
        font.setPointSize(style.PointSize);
    font.setBold(style.Bold);
    return font;
}

void ApplyStyleSheet(QAbstractItemView& view, const TGridStyleSheet* sheet) {
    QHeaderView* header = headerOf(view);
    if (!sheet) {
        restoreOriginal(view, header);
        // The properties are cleared after the palette is restored. The viewport repaint makes
        // custom-drawn rows pick up the change.
        setStyleProperties(view, nullptr, view.font());
        view.viewport()->update();
        return;
    }
    // This must run before the palette and font change below, or the sheet's own values would be
    // recorded. For the base font, QFont::resolve fills each attribute the recorded font did not
    // set from the parent's font, so with nothing recorded the base is simply the parent's font,
    // or a default QFont without a parent.
    rememberOriginal(view, header);
    // The platform's font under the sheet's: styles without a family or size keep the platform's.
    QFont base = view.property(kOriginalFont)
                     .value<QFont>()
                     .resolve(view.parentWidget() ? view.parentWidget()->font() : QFont());

    const TGridStyle& even = sheet->Style(gsEvenRow);
    const TGridStyle& odd = sheet->Style(gsOddRow);
    const TGridStyle& footer = sheet->Style(gsFooter);
    const TGridStyle& selection = sheet->Style(gsSelection);
    const TGridStyle& inactive = sheet->Style(gsInactiveSelection);
    // The palette is layered the same way: roles the view did not set itself come from the
    // parent's palette, or from the application palette for this widget's class when there is no
    // parent. The sheet's roles then overwrite them.
    QPalette palette =
        view.property(kOriginalPalette)
            .value<QPalette>()
            .resolve(view.parentWidget() ? view.parentWidget()->palette() : QApplication::palette(&view));
    setBoth(palette, QPalette::Base, even.Background);
    setBoth(palette, QPalette::Text, even.TextColor);
    setBoth(palette, QPalette::AlternateBase, odd.Background);
    // Styles draw frames (the "Done" check boxes among them) a little darker than the window colour:
    // between the rows' background and their text, a frame shows on light and dark sheets alike.
    const QColor& content = sheet->Style(gsContent).Background;
    const QColor& ink = sheet->Style(gsContent).TextColor;
    // Window lies 3/5 of the way from the content background to its text colour, per channel with
    // integer division. Background 255 and text 0 give (510 + 0) / 5 = 102; background 0 and text
    // 255 give 765 / 5 = 153.
    const auto mix = [](int from, int to) { return (2 * from + 3 * to) / 5; };
    setBoth(palette, QPalette::Window,
            QColor(mix(content.red(), ink.red()), mix(content.green(), ink.green()),
                   mix(content.blue(), ink.blue())));
    setBoth(palette, QPalette::WindowText, sheet->Style(gsContent).TextColor);
    setBoth(palette, QPalette::Button, footer.Background);
    setBoth(palette, QPalette::ButtonText, footer.TextColor);
    // The active highlight follows the selection; the inactive and disabled highlights both follow
    // the inactive selection.
    palette.setColor(QPalette::Active, QPalette::Highlight, selection.Background);
    palette.setColor(QPalette::Active, QPalette::HighlightedText, selection.TextColor);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, inactive.Background);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, inactive.TextColor);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, inactive.Background);
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, inactive.TextColor);
    view.setPalette(palette);
    // The font comes from the content style on the layered base. Rows alternate only when the odd
    // and even backgrounds differ.
    view.setFont(StyleFont(sheet->Style(gsContent), base));
    view.setAlternatingRowColors(sheet->HasAlternatingRows());

    if (header) {
        const TGridStyle& head = sheet->Style(gsHeader);
        // The header palette starts from the view's finished palette and overrides both the button
        // and window roles, so the header colours show whichever of the two the style paints
        // sections with.
        QPalette headerPalette = palette;
        setBoth(headerPalette, QPalette::Button, head.Background);
        setBoth(headerPalette, QPalette::ButtonText, head.TextColor);
        setBoth(headerPalette, QPalette::Window, head.Background);
        setBoth(headerPalette, QPalette::WindowText, head.TextColor);
        header->setPalette(headerPalette);
        header->setFont(StyleFont(head, base));
    }
    // The properties use the same base font and are set last; the repaint then picks everything up
    // at once.
    setStyleProperties(view, sheet, base);
    view.viewport()->update();
}

} // namespace qel
