#pragma once

// The category drop-down of the task editor: a small window with the category tree (names only)
// and a toolbar of the category commands, run by its own TTMCategoryTreeController in drop-down
// mode. Hosted in a TTMPopupEdit, it opens with the task's category focused; Enter or a
// double-click picks the focused category, which the pick handler receives after the drop-down
// closed; Esc closes it without a pick.

#include "views/categorytree/CategoryTreeView.h"
#include "views/categorytree/TMCategoryTreeController.h"
#include "views/framework/DialogBase.h"

#include <QPointer>
#include <functional>
#include <map>
#include <string>

class QToolBar;

namespace qel {

class TCategoryLookupList;
class TTMAction;
class TTMFacade;
class TTMPopupEdit;

class TFrmCategoryTree final : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmCategoryTree(QWidget* parent = nullptr);
    ~TFrmCategoryTree() override;

    TTMCategoryTreeController& GetController() { return m_controller; }
    TCategoryTreeView& GetTree() const { return *m_tree; }
    QToolBar& GetToolBar() const { return *m_toolBar; }
    // The toolbar command of that object name ("ActionAddCategory" ...), or nullptr.
    TTMAction* GetCommand(const QString& name) const;

    void SetFacade(TTMFacade* facade) { m_controller.SetFacade(facade); }
    void SetEditController(ITMCategoryEditor* editor) { m_controller.SetEditController(editor); }
    void SetLookup(TCategoryLookupList* lookup) { m_controller.SetLookup(lookup); }
    void SetPickHandler(std::function<void(ITMCategory&)> handler) {
        m_controller.SetPickHandler(std::move(handler));
    }

    // Becomes the drop-down of the edit: the controller goes into drop-down mode, its open flag
    // follows the drop-down, and the selected category is focused whenever it opens.
    void AttachTo(TTMPopupEdit* edit);
    // The category focused when the drop-down opens (the task's category).
    void SetSelectedCategory(const ITMCategory* category);
    // Brings every toolbar command's state up to date.
    void UpdateCommands();

private:
    TTMAction* addCommand(const char* name, const QString& caption, const QKeySequence& shortcut,
                          std::function<bool()> can, std::function<void()> run);

    TTMCategoryTreeController m_controller;
    TCategoryTreeView* m_tree;
    QToolBar* m_toolBar;
    std::map<QString, TTMAction*> m_commands;
    QPointer<TTMPopupEdit> m_edit;
    std::string m_selectedId;
};

} // namespace qel
