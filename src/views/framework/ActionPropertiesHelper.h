#pragma once

// The numbered commands of a view controller. A controller registers an update and an execute
// handler per command index (101, 102, ...); the command module later binds one of its commands to
// each index. Both handlers run only while the controller's gate allows commands.

#include "views/framework/TMAction.h"

#include <QPointer>
#include <functional>
#include <map>
#include <memory>

namespace qel {

class TActionPropertiesHelper;

// One command slot of a controller.
class TActionPropertyItem {
public:
    using THandler = TTMAction::THandler;

    TActionPropertyItem(TActionPropertiesHelper& owner, THandler update, THandler execute)
        : m_owner(owner), m_update(std::move(update)), m_execute(std::move(execute)) {}

    TTMAction* GetAction() const { return m_action.data(); }
    // Detaches the bound command (its handlers are cleared) and attaches the new one.
    void SetAction(TTMAction* action);
    TActionPropertiesHelper& GetOwner() const { return m_owner; }

    // The wrappers the bound command runs.
    void ExecuteWrapper(TTMAction& action);
    void UpdateWrapper(TTMAction& action);

private:
    TActionPropertiesHelper& m_owner;
    THandler m_update;
    THandler m_execute;
    // Cleared by the toolkit when the command is destroyed first.
    QPointer<TTMAction> m_action;
};

class TActionPropertiesHelper {
public:
    using THandler = TActionPropertyItem::THandler;
    using TGate = std::function<bool()>;

    TActionPropertiesHelper() = default;
    ~TActionPropertiesHelper();
    TActionPropertiesHelper(const TActionPropertiesHelper&) = delete;
    TActionPropertiesHelper& operator=(const TActionPropertiesHelper&) = delete;

    // Creates the slot; an index registered twice is an internal assertion failure.
    void Register(int index, THandler update, THandler execute);
    // The bound command, or nullptr (also for an unknown index).
    TTMAction* GetAction(int index) const;
    // Binds the command to the slot; an unknown index is ignored.
    void SetAction(int index, TTMAction* action);
    // Whether commands may run now; no gate allows them.
    void SetGate(TGate gate) { m_gate = std::move(gate); }
    bool IsAllowed() const { return !m_gate || m_gate(); }
    bool IsRegistered(int index) const { return m_items.count(index) != 0; }

private:
    std::map<int, std::unique_ptr<TActionPropertyItem>> m_items;
    TGate m_gate;
};

} // namespace qel
