#include "database/TMFacade.h"

namespace qel {

TTMFacade::TTMFacade() {
    m_eventManager = std::make_unique<TTMEventManager>();
    m_taskManager = std::make_unique<TTMTaskManager>(this);
    m_categoryManager = std::make_unique<TTMCategoryManager>(this);
    m_resourceManager = std::make_unique<TTMResourceManager>(this);
    m_assignmentManager = std::make_unique<TTMAssignmentManager>(this);
    m_columnLayouts = std::make_unique<TSTColumnListList>();
    m_filterValueProvider = std::make_unique<TTMFilterValueProvider>(*this);
    m_filterManager = std::make_unique<TTMFilterManager>(this);
    m_filterStruct = std::make_unique<TTMFilterStruct>(this);
    setUpFilterModel(*m_filterManager, *m_filterStruct, *m_filterValueProvider);
    // A deleted category leaves the work filter's category condition.
    m_categoryManager->SetFilterCategoryKeyRemover([this](const std::string& id) {
        if (m_filterManager)
            m_filterManager->ForgetCategoryKey(id);
    });
}

TTMFacade::~TTMFacade() {
    // Assignments refer to tasks and resources, and tasks to categories: the referring side goes
    // first. Nobody is told; each manager just frees what it owns.
    m_filterManager.reset();
    m_filterStruct.reset();
    m_columnLayouts.reset();
    m_assignmentManager.reset();
    m_resourceManager.reset();
    m_categoryManager.reset();
    m_taskManager.reset();
    m_eventManager.reset();
}

void TTMFacade::BeginUpdate() {
    if (++m_updateDepth != 1)
        return;
    // A bracket whose opening fails is not open: the caller will not close it.
    try {
        m_listeners.Notify([](ITMFacadeListener& listener) { listener.BeginUpdate(); });
    } catch (...) {
        --m_updateDepth;
        throw;
    }
    m_eventManager->Lock();
}

void TTMFacade::EndUpdate() {
    // An unbalanced close is ignored rather than letting the depth go negative, which would keep
    // the dispatcher unlocked inside every later bracket.
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth != 0)
        return;
    // The views hear the bracket close even when delivering the held events fails.
    try {
        m_eventManager->Unlock();
    } catch (...) {
        m_listeners.Notify([](ITMFacadeListener& listener) { listener.EndUpdate(); });
        throw;
    }
    m_listeners.Notify([](ITMFacadeListener& listener) { listener.EndUpdate(); });
}

} // namespace qel
