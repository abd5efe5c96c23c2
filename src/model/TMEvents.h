#pragma once

// The change-event dispatcher. Events posted while delivery is held (inside the facade's update
// bracket) or while a batch is being delivered are queued and delivered later as one batch; a
// listener never sees a batch nested inside another.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qel {

// Kinds of change events. The numbers are fixed: handlers are registered by number.
enum ETMEventKind : std::uint8_t {
    evFilterChanged = 15,
    evFilterPresetDeleted = 17,
    evFilterPresetReplaced = 18,
    evFilterPresetAdded = 19,
};

struct TTMEvent {
    std::uint8_t Kind = 0;
    std::string Text;
    std::int32_t Value = 0;
};

class TTMEventListener;

class TTMEventManager {
public:
    TTMEventManager() = default;
    ~TTMEventManager();
    TTMEventManager(const TTMEventManager&) = delete;
    TTMEventManager& operator=(const TTMEventManager&) = delete;

    void PostEvent(std::uint8_t kind, std::string text = {}, std::int32_t value = 0);
    void Lock();
    void Unlock();
    // Delivers the pending events as one batch when nothing holds delivery back.
    void Flush();
    void AddListener(TTMEventListener& listener);
    void RemoveListener(TTMEventListener& listener);

    int lockCount() const { return m_lockCount; }
    bool dispatching() const { return m_dispatching; }
    std::size_t pendingCount() const { return m_pending.size(); }

private:
    void deliverBatch();

    // Registration order; entries removed during a batch are blanked and compacted afterwards.
    std::vector<TTMEventListener*> m_listeners;
    std::deque<std::unique_ptr<TTMEvent>> m_pending;
    std::deque<std::unique_ptr<TTMEvent>> m_deferred;
    int m_lockCount = 0;
    bool m_dispatching = false;
};

class TTMEventListener {
public:
    TTMEventListener() = default;
    ~TTMEventListener();
    TTMEventListener(const TTMEventListener&) = delete;
    TTMEventListener& operator=(const TTMEventListener&) = delete;

    // Stores the dispatcher and registers with it (none: only forgets it).
    void SetManager(TTMEventManager* manager);
    TTMEventManager* GetManager() const { return m_manager; }

    bool Enabled = true;
    std::function<void(const TTMEvent&)> OnEvent;
    std::function<void()> OnBeginBatch;
    std::function<void()> OnEndBatch;

private:
    friend class TTMEventManager;
    TTMEventManager* m_manager = nullptr;
};

} // namespace qel
