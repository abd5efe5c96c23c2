#pragma once

// Positions in a long ordered list from which items are removed anywhere. The items live in slots
// that are only ever appended; a removed item leaves an empty slot behind. The index counts the
// occupied slots (a Fenwick tree), so an item's position (the occupied slots before its own) and the
// item at a position are found in O(log n), and neither removal nor lookup moves other items.
// The owner compacts its slots (and calls Reset) when empty slots pile up.

#include <cstddef>
#include <vector>

namespace qel {

class TTMPositionIndex {
public:
    std::size_t SlotCount() const { return m_tree.size(); }
    std::size_t OccupiedCount() const { return m_occupied; }

    // Appends one occupied slot.
    void AppendOccupied() {
        // Node i (1-based) sums the slots (i - lowbit(i), i]: the new slot plus the nodes that end
        // inside that range.
        const std::size_t i = m_tree.size() + 1;
        const std::size_t low = i - (i & (~i + 1));
        std::size_t sum = 1;
        for (std::size_t j = i - 1; j > low; j -= j & (~j + 1))
            sum += m_tree[j - 1];
        m_tree.push_back(sum);
        ++m_occupied;
    }

    // Empties an occupied slot.
    void Vacate(std::size_t slot) {
        for (std::size_t i = slot + 1; i <= m_tree.size(); i += i & (~i + 1))
            --m_tree[i - 1];
        --m_occupied;
    }

    // The number of occupied slots before the slot: the position of the item in it.
    std::size_t PositionOf(std::size_t slot) const {
        std::size_t sum = 0;
        for (std::size_t i = slot; i > 0; i -= i & (~i + 1))
            sum += m_tree[i - 1];
        return sum;
    }

    // The slot of the item at the position; position < OccupiedCount().
    std::size_t SlotAt(std::size_t position) const {
        std::size_t slot = 0; // 1-based node reached so far
        std::size_t step = 1;
        while (step * 2 <= m_tree.size())
            step *= 2;
        std::size_t remaining = position;
        for (; step > 0; step /= 2) {
            const std::size_t next = slot + step;
            if (next <= m_tree.size() && m_tree[next - 1] <= remaining) {
                slot = next;
                remaining -= m_tree[next - 1];
            }
        }
        return slot; // the first slot whose prefix exceeds the position, 0-based
    }

    // count occupied slots and nothing else.
    void Reset(std::size_t count) {
        m_tree.assign(count, 0);
        for (std::size_t i = 1; i <= count; ++i)
            m_tree[i - 1] = i & (~i + 1);
        m_occupied = count;
    }

private:
    std::vector<std::size_t> m_tree;
    std::size_t m_occupied = 0;
};

} // namespace qel
