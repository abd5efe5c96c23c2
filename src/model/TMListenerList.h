#pragma once

// The listener lists of the managers: plain references, not owned, each listener at most once,
// called in the order in which they were added.

#include <algorithm>
#include <vector>

namespace qel {

template <class L>
class TTMListenerList {
public:
    // Appends the listener unless it is already present.
    void Add(L& listener) {
        if (!Contains(listener))
            m_items.push_back(&listener);
    }

    void Remove(L& listener) { std::erase(m_items, &listener); }

    bool Contains(const L& listener) const {
        return std::find(m_items.begin(), m_items.end(), &listener) != m_items.end();
    }

    bool Empty() const { return m_items.empty(); }

    // Calls call(listener) for every listener in order. A listener removed by an earlier call of the
    // same round is not called any more (it may already be gone); one added during the round waits
    // for the next notification.
    template <class F>
    void Notify(F&& call) const {
        const std::vector<L*> round = m_items;
        for (L* listener : round)
            if (std::find(m_items.begin(), m_items.end(), listener) != m_items.end())
                call(*listener);
    }

private:
    std::vector<L*> m_items;
};

} // namespace qel
