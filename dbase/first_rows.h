// SPDX-License-Identifier: MIT
// Purpose: the first row of each key of a table held anywhere (in memory or open), as a walk from the first row finds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace enlazio {

// Texts found by the bytes as a table holds them, without a copy per look-up.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// A key of one or two fields (the second empty for one), as views into the rows: a pair, so
// that ("MA", "T1A") and ("MAT", "1A") stay apart.
using RowKey = std::pair<std::string_view, std::string_view>;

struct RowKeyHash {
    std::size_t operator()(const RowKey& key) const noexcept
    {
        const std::size_t first = std::hash<std::string_view>{}(key.first);
        return first ^ (std::hash<std::string_view>{}(key.second) + 0x9e3779b97f4a7c15ull + (first << 6) + (first >> 2));
    }
};

// The first row of each key, in a flat table of row numbers; the keys are read back from the
// rows through keyOf, so the index costs a few bytes a row however long the texts. Where a
// key repeats, the first row in table order is the one the import's lookups find.
template <typename KeyOfRow>
class FirstRows {
public:
    FirstRows(std::size_t rows, KeyOfRow keyOf) : m_keyOf(std::move(keyOf))
    {
        std::size_t slots = 16;
        while (slots < 2 * rows)
            slots *= 2;
        m_slots.assign(slots, kFree);
        for (std::size_t row = 0; row < rows; ++row) {
            std::uint32_t& slot = m_slots[slotOf(m_keyOf(row))];
            if (slot == kFree)
                slot = static_cast<std::uint32_t>(row);
        }
    }

    std::optional<std::size_t> find(const RowKey& key) const
    {
        const std::uint32_t row = m_slots[slotOf(key)];
        return row == kFree ? std::nullopt : std::optional<std::size_t>(row);
    }
    bool isFirst(std::size_t row) const { return find(m_keyOf(row)) == row; }
    RowKey keyOf(std::size_t row) const { return m_keyOf(row); }

private:
    static constexpr std::uint32_t kFree = 0xFFFFFFFFu;

    // The slot holding the key's first row, or the free one where it would go.
    std::size_t slotOf(const RowKey& key) const
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = RowKeyHash{}(key) & mask;; at = (at + 1) & mask)
            if (m_slots[at] == kFree || m_keyOf(m_slots[at]) == key)
                return at;
    }

    KeyOfRow m_keyOf;
    std::vector<std::uint32_t> m_slots;
};

} // namespace enlazio
