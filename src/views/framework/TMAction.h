#pragma once

// A command: a toolkit action with an execute step and an update step. Menus, toolbars and
// shortcuts only refer to commands, so one command has one enabled, checked and visible state
// wherever it is shown. Whoever owns the command's behaviour (the command module or a view
// controller) installs the two handlers; the update step runs when the event loop is idle.

#include <QAction>
#include <functional>

namespace qel {

class TTMAction : public QAction {
    Q_OBJECT
public:
    using THandler = std::function<void(TTMAction&)>;

    explicit TTMAction(QObject* parent = nullptr);
    ~TTMAction() override;
    TTMAction(const TTMAction&) = delete;
    TTMAction& operator=(const TTMAction&) = delete;

    // What the command needs before anything may enable it (an open database, the active view): the
    // command module sets it from its command table, whoever binds the handlers.
    void SetPrecondition(std::function<bool()> precondition) { m_precondition = std::move(precondition); }
    // A command that is hidden wherever it is disabled (it cannot be used there at all).
    void SetHiddenWhileDisabled(bool hidden) { m_hiddenWhileDisabled = hidden; }
    void SetOnExecute(THandler handler) { m_onExecute = std::move(handler); }
    void SetOnUpdate(THandler handler) { m_onUpdate = std::move(handler); }
    // Both handlers at once on behalf of a binder (a controller's command slot); Unbind clears them only
    // while that binder still holds the command, so a command bound elsewhere since keeps its handlers.
    void Bind(const void* binder, THandler update, THandler execute);
    void Unbind(const void* binder);
    const void* GetBinder() const { return m_binder; }
    bool HasExecuteHandler() const { return static_cast<bool>(m_onExecute); }
    bool HasUpdateHandler() const { return static_cast<bool>(m_onUpdate); }

    // The update step: a command without an execute handler has nothing to run and is disabled; one
    // whose precondition fails is disabled; otherwise it is enabled and the update handler decides
    // the enabled, checked and visible state. A command hidden while disabled then shows or hides.
    void Update();
    // The execute step, as a trigger from a menu, button or shortcut runs it: the state is brought
    // up to date first, and a disabled command does nothing. Errors reach the application's error
    // report instead of the event loop. Returns whether the handler ran.
    bool Execute();

signals:
    // After every execution (also a failed one), so that the command states are refreshed.
    void executed();

private:
    std::function<bool()> m_precondition;
    THandler m_onExecute;
    THandler m_onUpdate;
    const void* m_binder = nullptr;
    bool m_executing = false;
    bool m_hiddenWhileDisabled = false;
};

} // namespace qel
