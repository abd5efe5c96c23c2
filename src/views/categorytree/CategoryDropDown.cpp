/*
 * Builds the category drop-down window: a toolbar over a tree view, with one TTMAction per
 * category command. Each action's enabled state and its work come from lambdas over the embedded
 * controller. UpdateCommands re-evaluates every action. It runs after each command, when the
 * current category changes, and on model resets, layout changes and row inserts, removals and
 * moves. AttachTo installs this window as the popup of a TTMPopupEdit and uses the open and close
 * hooks to switch the controller's drop-down flag, refocus the selected category by id and store
 * the expanded state. The destructor removes those hooks and connections again.
 */
#include "views/categorytree/CategoryDropDown.h"

#include "database/TMFacade.h"
#include "views/framework/TMAction.h"
#include "views/framework/TMPopupEdit.h"

#include <QAbstractItemModel>
#include <QToolBar>
#include <QVBoxLayout>

namespace qel {

TFrmCategoryTree::TFrmCategoryTree(QWidget* parent)
    : TFrmBase(parent, "TFrmCategoryTree"), m_tree(new TCategoryTreeView(this)),
      m_toolBar(new QToolBar(this)) {
    setWindowTitle(tr("Categories"));
    m_tree->setObjectName(QStringLiteral("CategoryTree"));
    m_toolBar->setObjectName(QStringLiteral("CategoryTreeToolBar"));
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_tree, 1);
    resize(260, 300);

    // The lambdas capture a reference to the member controller, not a copy, so they always act on
    // this window's controller.
    TTMCategoryTreeController& c = m_controller;
    addCommand(
        "ActionAddCategory", tr("Add Category"), QKeySequence(Qt::Key_Insert),
        [&c] { return c.CanAddCategory(); }, [&c] { c.AddCategory(); });
    addCommand(
        "ActionAddSubCategory", tr("Add Sub Category"), QKeySequence(Qt::ALT | Qt::Key_Insert),
        [&c] { return c.CanAddSubCategory(); }, [&c] { c.AddSubCategory(); });
    addCommand(
        "ActionEditCategory", tr("Edit Category"), QKeySequence(Qt::CTRL | Qt::Key_E),
        [&c] { return c.CanEditCategory(); }, [&c] { c.EditCategory(); });
    addCommand(
        "ActionDeleteCategory", tr("Delete Category"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
        [&c] { return c.CanDeleteCategory(); }, [&c] { c.DeleteCategory(); });
    addCommand(
        "ActionCategoryMoveUp", tr("Category Move Up"), QKeySequence(Qt::CTRL | Qt::Key_Up),
        [&c] { return c.CanMoveCategoryUp(); }, [&c] { c.MoveCategoryUp(); });
    addCommand(
        "ActionCategoryMoveDown", tr("Category Move Down"), QKeySequence(Qt::CTRL | Qt::Key_Down),
        [&c] { return c.CanMoveCategoryDown(); }, [&c] { c.MoveCategoryDown(); });
    addCommand(
        "ActionCategoryIndent", tr("Category Indent"), QKeySequence(Qt::CTRL | Qt::Key_Right),
        [&c] { return c.CanIndentCategory(); }, [&c] { c.IndentCategory(); });
    addCommand(
        "ActionCategoryExpandAll", tr("Expand All"), QKeySequence(), [&c] { return c.CanExpandAll(); },
        [&c] { c.ExpandAll(); });
    addCommand(
        "ActionCategoryCollapseAll", tr("Colapse All"), QKeySequence(), [&c] { return c.CanCollapseAll(); },
        [&c] { c.CollapseAll(); });

    // The tree view is bound before the signal connections and before the first UpdateCommands
    // below.
    m_controller.SetTreeView(m_tree);
    // The command states follow the focus and every change of the tree.
    connect(&m_controller, &TTMCategoryTreeController::currentCategoryChanged, this,
            [this] { UpdateCommands(); });
    QAbstractItemModel& model = m_controller.GetModel();
    connect(&model, &QAbstractItemModel::modelReset, this, [this] { UpdateCommands(); });
    connect(&model, &QAbstractItemModel::layoutChanged, this, [this] { UpdateCommands(); });
    connect(&model, &QAbstractItemModel::rowsInserted, this, [this] { UpdateCommands(); });
    connect(&model, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateCommands(); });
    connect(&model, &QAbstractItemModel::rowsMoved, this, [this] { UpdateCommands(); });
    // Sets the initial enabled states, before any signal has fired.
    UpdateCommands();
}

TFrmCategoryTree::~TFrmCategoryTree() {
    // The controller goes after the command list: it must not reach this window any more.
    disconnect(&m_controller, nullptr, this, nullptr);
    disconnect(&m_controller.GetModel(), nullptr, this, nullptr);
    // Detaches the tree view from the controller before the members are destroyed.
    m_controller.SetTreeView(nullptr);
    // The edit's hooks capture this window, so they are cleared, but only while the edit still
    // points at this window. m_edit is a QPointer and is null once the edit is gone.
    if (m_edit) {
        TTMPopupEditProperties& properties = m_edit->Properties();
        if (properties.PopupControl == this) {
            properties.PopupControl = nullptr;
            properties.OnInitPopup = nullptr;
            properties.OnCloseUp = nullptr;
        }
    }
}

TTMAction* TFrmCategoryTree::addCommand(const char* name, const QString& caption,
                                        const QKeySequence& shortcut, std::function<bool()> can,
                                        std::function<void()> run) {
    auto* action = new TTMAction(this);
    action->setObjectName(QString::fromLatin1(name));
    action->setText(caption);
    action->setShortcut(shortcut);
    // The shortcuts belong to the drop-down, not to the window that hosts the task editor.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // can and run are copied into the handlers. can is evaluated again on every Update.
    action->SetOnUpdate([can](TTMAction& a) { a.setEnabled(can()); });
    action->SetOnExecute([run](TTMAction&) { run(); });
    // After any command runs, every command state is refreshed, since one command can change what
    // the others may do.
    connect(action, &TTMAction::executed, this, [this] { UpdateCommands(); });
    addAction(action);
    m_toolBar->addAction(action);
    // Keyed by object name. For a duplicate name, emplace keeps the first action.
    m_commands.emplace(action->objectName(), action);
    return action;
}

TTMAction* TFrmCategoryTree::GetCommand(const QString& name) const {
    const auto it = m_commands.find(name);
    // Returns nullptr for a name that no command has.
    return it == m_commands.end() ? nullptr : it->second;
}

void TFrmCategoryTree::UpdateCommands() {
    for (const auto& [name, action] : m_commands)
        action->Update();
}

void TFrmCategoryTree::SetSelectedCategory(const ITMCategory* category) {
    // The id is stored rather than the pointer, so that the open hook can look the category up
    // again. A null category stores an empty id, which the open hook skips.
    m_selectedId = category ? category->GetId() : std::string();
    m_controller.SetCurrentCategory(category);
}

void TFrmCategoryTree::AttachTo(TTMPopupEdit* edit) {
    m_edit = edit;
    SetKeepPlacement(false); // the drop-down keeps the size its edit gives it
    m_controller.SetDropDownEdit(edit);
    // For nullptr, the controller is given no edit and no hooks are installed.
    if (!edit)
        return;
    TTMPopupEditProperties& properties = edit->Properties();
    properties.PopupControl = this;
    // On opening, the controller enters drop-down state and the remembered category is looked up
    // again by id and made current. Then the commands are refreshed.
    properties.OnInitPopup = [this](TTMPopupEdit&) {
        m_controller.SetDropDownOpen(true);
        ITMCategoryManager* manager = m_controller.GetCategoryManager();
        if (manager && !m_selectedId.empty())
            m_controller.SetCurrentCategory(manager->FindCategory(m_selectedId));
        UpdateCommands();
    };
    // On closing, the drop-down flag is cleared and the tree's expanded state is stored before the
    // commands are refreshed.
    properties.OnCloseUp = [this](TTMPopupEdit&) {
        m_controller.SetDropDownOpen(false);
        m_controller.StoreExpandedState();
        UpdateCommands();
    };
}

} // namespace qel
