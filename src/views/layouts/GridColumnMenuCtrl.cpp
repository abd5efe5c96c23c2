/*
 * Builds a grid's column menus when they open. attach connects each menu's aboutToShow to Rebuild,
 * which clears the menu and adds one checkable entry for each customizable column, in header
 * order. Toggling an entry shows or hides that column inside a repaint bracket, so the grid
 * reports it as the user's change.
 */
#include "views/layouts/GridColumnMenuCtrl.h"

#include "views/layouts/ColumnLayoutGrid.h"

#include <QAction>
#include <QMenu>

namespace qel {

TGridColumnMenuCtrl::TGridColumnMenuCtrl(QObject* parent) : QObject(parent) {}

TGridColumnMenuCtrl::~TGridColumnMenuCtrl() = default;

void TGridColumnMenuCtrl::SetMenu(QMenu* menu) {
    attach(m_menu, menu);
}

void TGridColumnMenuCtrl::SetPopupMenu(QMenu* menu) {
    attach(m_popupMenu, menu);
}

// Reattaching first disconnects the old menu from this object, so a replaced menu no longer
// rebuilds; each connection's lambda holds the menu it was made for.
void TGridColumnMenuCtrl::attach(QPointer<QMenu>& slot, QMenu* menu) {
    if (slot)
        disconnect(slot, nullptr, this, nullptr);
    slot = menu;
    if (menu)
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { Rebuild(*menu); });
}

void TGridColumnMenuCtrl::Rebuild(QMenu& menu) {
    menu.clear();
    if (!m_grid)
        return;
    IColumnLayoutGrid* grid = m_grid;
    // Walks visual positions rather than logical indices, so the entries follow the header's
    // order; a position that yields -1 is skipped.
    for (int position = 0; position < grid->GetColumnCount(); ++position) {
        const int column = grid->GetColumnAt(position);
        if (column < 0 || !grid->IsCustomizable(column))
            continue;
        // "&" doubled, so that "Due Date&Time" is not read as an access key.
        QString caption = grid->GetColumnCaption(column);
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* entry = menu.addAction(caption);
        entry->setCheckable(true);
        entry->setChecked(grid->IsVisible(column));
        // The lambda keeps the grid pointer taken at build time, so a later SetGridView only takes
        // effect when the menu is rebuilt on its next opening.
        connect(entry, &QAction::toggled, this, [grid, column](bool shown) {
            grid->SuspendRepaint();
            grid->SetVisible(column, shown);
            grid->ResumeRepaint();
        });
    }
}

} // namespace qel
