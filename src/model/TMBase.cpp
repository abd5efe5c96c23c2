/*
 * Gives every item a fresh GUID identifier when built, normalises identifiers set later, and ties
 * each manager to its non-null facade.
 */
#include "model/TMBase.h"

#include "base/Errors.h"
#include "base/Guid.h"

namespace qel {

TTMBaseItem::TTMBaseItem() : m_id(TGuid::Generate().ToString()) {}

void TTMBaseItem::SetId(std::string_view text) {
    m_id = text.empty() ? TGuid::Generate().ToString() : identifierFromText(text);
}

ITMBaseManager::ITMBaseManager(ITMKernel* facade) : m_facade(facade) {
    if (!facade)
        assertionFailure("TMInterface", 813);
}

ITMKernel& ITMBaseManager::GetFacade() const {
    return *m_facade;
}

} // namespace qel
