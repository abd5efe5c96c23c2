#include "views/framework/TMAction.h"

#include "views/framework/TMErrorReport.h"

#include <QPointer>

namespace qel {

TTMAction::TTMAction(QObject* parent) : QAction(parent) {
    connect(this, &QAction::triggered, this, [this] { Execute(); });
}

TTMAction::~TTMAction() = default;

void TTMAction::Bind(const void* binder, THandler update, THandler execute) {
    m_binder = binder;
    m_onUpdate = std::move(update);
    m_onExecute = std::move(execute);
}

void TTMAction::Unbind(const void* binder) {
    if (m_binder != binder)
        return;
    m_binder = nullptr;
    m_onUpdate = nullptr;
    m_onExecute = nullptr;
}

void TTMAction::Update() {
    // Qt reports a hidden action disabled: it is shown while its state is decided.
    if (m_hiddenWhileDisabled)
        setVisible(true);
    if (!m_onExecute) {
        setEnabled(false);
    } else {
        try {
            const bool met = !m_precondition || m_precondition();
            setEnabled(met);
            if (met && m_onUpdate)
                m_onUpdate(*this);
        } catch (...) {
            // A failing update handler leaves the command unusable rather than half-enabled.
            setEnabled(false);
            ReportUnexpectedError(std::current_exception());
        }
    }
    if (m_hiddenWhileDisabled)
        setVisible(isEnabled());
}

bool TTMAction::Execute() {
    // A command that is running (its handler shows a dialog that spins the event loop) is not
    // started again from inside itself.
    if (m_executing)
        return false;
    // A checkable command has already been toggled by its trigger; the handler reads the new state.
    const bool checked = isChecked();
    Update();
    if (isCheckable())
        setChecked(checked);
    if (!isEnabled() || !m_onExecute)
        return false;
    QPointer<TTMAction> self(this);
    m_executing = true;
    try {
        m_onExecute(*this);
    } catch (...) {
        ReportUnexpectedError(std::current_exception());
    }
    if (!self)
        return true;
    m_executing = false;
    emit executed();
    return true;
}

} // namespace qel
