/*
 * Queues change events and delivers them to registered listeners in batches, each opened by
 * OnBeginBatch and closed by OnEndBatch. PostEvent queues an event and calls Flush. Lock and
 * Unlock move a hold count, and Flush delivers batches only while the count is 0 or below and no
 * batch is running. Events posted during a batch wait in a second queue that becomes the next
 * batch. Listeners register through SetManager and unregister themselves when destroyed.
 */
#include "model/TMEvents.h"

#include <algorithm>

namespace qel {

TTMEventManager::~TTMEventManager() {
    // Listeners outlive their dispatcher only in teardown; they must not reach back into it.
    for (auto* listener : m_listeners)
        if (listener)
            listener->m_manager = nullptr;
}

void TTMEventManager::PostEvent(std::uint8_t kind, std::string text, std::int32_t value) {
    auto event = std::make_unique<TTMEvent>(TTMEvent{kind, std::move(text), value});
    // During a batch the event goes to m_deferred so the queue being iterated stays unchanged; the
    // outer Flush loop delivers it afterwards.
    if (m_dispatching)
        m_deferred.push_back(std::move(event));
    else
        m_pending.push_back(std::move(event));
    Flush();
}

void TTMEventManager::Lock() {
    ++m_lockCount;
}

void TTMEventManager::Unlock() {
    --m_lockCount;
    // Flush delivers nothing until every Lock is matched: Lock, Lock, Unlock leaves the count at
    // 1.
    Flush();
}

void TTMEventManager::Flush() {
    // This is a loop because each batch can leave deferred events behind as the new pending queue.
    while (!m_dispatching && m_lockCount <= 0 && !m_pending.empty()) {
        deliverBatch();
    }
}

void TTMEventManager::deliverBatch() {
    m_dispatching = true;
    // After the batch, events posted during it become the next, separate batch. A callback that
    // throws ends the batch the same way: its remaining events are dropped and the dispatcher stays
    // usable.
    struct BatchEnd {
        TTMEventManager& self;
        ~BatchEnd() {
            self.m_pending.clear();
            self.m_pending.swap(self.m_deferred);
            self.m_dispatching = false;
            std::erase(self.m_listeners, nullptr);
        }
    } batchEnd{*this};

    // The count is fixed up front, so listeners added during a batch first hear the next one.
    const std::size_t count = m_listeners.size();
    auto forEachListener = [&](auto&& call) {
        for (std::size_t i = 0; i < count; ++i) {
            TTMEventListener* listener = m_listeners[i];
            if (listener && listener->Enabled)
                call(*listener);
        }
    };
    forEachListener([](TTMEventListener& l) {
        if (l.OnBeginBatch)
            l.OnBeginBatch();
    });
    for (const auto& event : m_pending)
        forEachListener([&](TTMEventListener& l) {
            if (l.OnEvent)
                l.OnEvent(*event);
        });
    forEachListener([](TTMEventListener& l) {
        if (l.OnEndBatch)
            l.OnEndBatch();
    });
}

void TTMEventManager::AddListener(TTMEventListener& listener) {
    if (std::find(m_listeners.begin(), m_listeners.end(), &listener) == m_listeners.end())
        m_listeners.push_back(&listener);
}

void TTMEventManager::RemoveListener(TTMEventListener& listener) {
    auto it = std::find(m_listeners.begin(), m_listeners.end(), &listener);
    if (it == m_listeners.end())
        return;
    // Erasing here would shift the indexes forEachListener walks; the blank slot is erased when
    // the batch ends.
    if (m_dispatching)
        *it = nullptr;
    else
        m_listeners.erase(it);
}

TTMEventListener::~TTMEventListener() {
    if (m_manager)
        m_manager->RemoveListener(*this);
}

void TTMEventListener::SetManager(TTMEventManager* manager) {
    m_manager = manager;
    if (manager)
        manager->AddListener(*this);
}

} // namespace qel
