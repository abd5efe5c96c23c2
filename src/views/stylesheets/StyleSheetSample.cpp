/*
 * Draws a sample grid for a style sheet without putting anything on screen. It builds a small
 * model with one group row and three task rows under it, shows the model in a hidden tree view
 * styled by ApplyStyleSheet, and copies the group-row style onto the group's cells. It then makes
 * the inactive selection colours match the active ones, selects the first task row and paints the
 * view into a white image of the requested size.
 */
#include "views/stylesheets/StyleSheetSample.h"

#include "views/stylesheets/ApplyStyleSheet.h"
#include "views/stylesheets/GridStyleProperties.h"
#include "views/stylesheets/GridStyleSheet.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPalette>
#include <QStandardItemModel>
#include <QTreeView>

namespace qel {

QImage RenderStyleSheetSample(const TGridStyleSheet* sheet, QSize size) {
    // The model is declared before the view, so C++ destroys it after the view, which keeps a
    // pointer to it until the end.
    QStandardItemModel model;
    model.setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Priority"), QStringLiteral("Status")});
    auto* group = new QStandardItem(QStringLiteral("Priority: High"));
    // The group's other two cells are empty items so that they can take the group-row background
    // further down.
    model.appendRow({group, new QStandardItem, new QStandardItem});
    const char* const rows[][3] = {{"Write the report", "High", "Open"},
                                   {"Book the meeting room", "High", "Waiting"},
                                   {"Call the printer service", "High", "Created"}};
    for (const auto& row : rows)
        group->appendRow({new QStandardItem(QString::fromLatin1(row[0])),
                          new QStandardItem(QString::fromLatin1(row[1])),
                          new QStandardItem(QString::fromLatin1(row[2]))});

    QTreeView view;
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    // The view counts as shown for rendering, but no window ever appears.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(size);
    ApplyStyleSheet(view, sheet);
    // The plain tree view knows no group rows: their style goes onto the group's cells.
    if (sheet) {
        const TGridStyle& style = sheet->Style(gsGroupRow);
        for (int column = 0; column < model.columnCount(); ++column) {
            QStandardItem* cell = model.item(0, column);
            cell->setBackground(style.Background);
            cell->setForeground(style.TextColor);
            // Reads the group-row font from a property on the view; if the property is unset,
            // value<QFont>() yields a default-constructed QFont.
            cell->setFont(view.property(kGroupRowFontProperty).value<QFont>());
        }
    }
    // The picture shows the selection as it looks in the active window.
    QPalette palette = view.palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    view.setPalette(palette);
    view.expandAll();
    // The name column takes half the width, for example 210 of the default 420 pixels.
    view.header()->resizeSection(0, size.width() / 2);
    // The index (0, 0) under the group row (0, 0) is the first task row, "Write the report". The
    // Rows flag selects all three of its cells.
    view.selectionModel()->select(model.index(0, 0, model.index(0, 0)),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.show();
    QImage image(size, QImage::Format_ARGB32);
    // A newly constructed QImage holds undefined pixels, so it is filled before the view paints
    // over it.
    image.fill(Qt::white);
    view.render(&image);
    return image;
}

} // namespace qel
