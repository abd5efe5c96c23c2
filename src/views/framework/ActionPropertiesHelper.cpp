/*
 * Binds each registered command slot to a TTMAction and routes the action's update and execute
 * callbacks through wrappers. The wrappers check the owning helper's gate first. The helper owns
 * the items, and each item holds only a guarded pointer to its action.
 */
#include "views/framework/ActionPropertiesHelper.h"

#include "base/Errors.h"

namespace qel {

void TActionPropertyItem::SetAction(TTMAction* action) {
    if (m_action == action)
        return;
    // Unbinding clears the handlers that capture this item before the slot moves to another
    // command.
    if (m_action)
        m_action->Unbind(this);
    m_action = action;
    if (action)
        action->Bind(
            this, [this](TTMAction& a) { UpdateWrapper(a); }, [this](TTMAction& a) { ExecuteWrapper(a); });
}

void TActionPropertyItem::ExecuteWrapper(TTMAction& action) {
    if (m_owner.IsAllowed() && m_execute)
        m_execute(action);
}

void TActionPropertyItem::UpdateWrapper(TTMAction& action) {
    if (!m_owner.IsAllowed()) {
        // A disallowed command is disabled, and the controller's own update handler is not asked.
        action.setEnabled(false);
        return;
    }
    if (m_update)
        m_update(action);
}

TActionPropertiesHelper::~TActionPropertiesHelper() {
    // The bound commands outlive the controller; they must not call back into it.
    for (auto& [index, item] : m_items)
        item->SetAction(nullptr);
}

void TActionPropertiesHelper::Register(int index, THandler update, THandler execute) {
    // If the failure returns, map emplace leaves the first slot in place.
    if (m_items.count(index) != 0)
        assertionFailure("ActionPropertiesHelper", __LINE__);
    m_items.emplace(index,
                    std::make_unique<TActionPropertyItem>(*this, std::move(update), std::move(execute)));
}

TTMAction* TActionPropertiesHelper::GetAction(int index) const {
    const auto it = m_items.find(index);
    return it == m_items.end() ? nullptr : it->second->GetAction();
}

void TActionPropertiesHelper::SetAction(int index, TTMAction* action) {
    const auto it = m_items.find(index);
    if (it != m_items.end())
        it->second->SetAction(action);
}

} // namespace qel
