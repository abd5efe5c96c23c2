#include "model/TMBase.h"

#include "base/Errors.h"
#include "base/Guid.h"

namespace qel {

TTMBaseItem::TTMBaseItem() : m_id(TGuid::Generate().ToString()) {}

void TTMBaseItem::SetId(std::string_view text) {
    const auto guid = TGuid::Parse(text);
    m_id = guid ? guid->ToString() : TGuid::Generate().ToString();
}

ITMBaseManager::ITMBaseManager(ITMKernel* facade) : m_facade(facade) {
    if (!facade)
        assertionFailure("TMInterface", 813);
}

ITMKernel& ITMBaseManager::GetFacade() const {
    return *m_facade;
}

} // namespace qel
