#pragma once

// The column menu of a grid ("Tasks List Columns", "Resource Columns"): each time the menu or the
// pop-up menu opens, it lists one check entry per column the user may show and hide, captioned with
// the column's caption and checked while the column is shown; choosing an entry shows or hides the
// column (which marks the column layout modified).

#include <QMenu>
#include <QObject>
#include <QPointer>

namespace qel {

class IColumnLayoutGrid;

class TGridColumnMenuCtrl final : public QObject {
    Q_OBJECT
public:
    explicit TGridColumnMenuCtrl(QObject* parent = nullptr);
    ~TGridColumnMenuCtrl() override;

    // The grid whose columns are listed (not owned; it must outlive the menus' use).
    void SetGridView(IColumnLayoutGrid* grid) { m_grid = grid; }
    IColumnLayoutGrid* GetGridView() const { return m_grid; }
    // The menu bar's menu and the tool bar's pop-up menu (not owned); either may be nullptr.
    void SetMenu(QMenu* menu);
    QMenu* GetMenu() const { return m_menu.data(); }
    void SetPopupMenu(QMenu* menu);
    QMenu* GetPopupMenu() const { return m_popupMenu.data(); }

    // Rebuilds the entries of the menu (as opening it does).
    void Rebuild(QMenu& menu);

private:
    void attach(QPointer<QMenu>& slot, QMenu* menu);

    IColumnLayoutGrid* m_grid = nullptr;
    QPointer<QMenu> m_menu;
    QPointer<QMenu> m_popupMenu;
};

} // namespace qel
