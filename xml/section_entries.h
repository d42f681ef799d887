// SPDX-License-Identifier: MIT
// Purpose: the values of a document's sections as the export keeps them: compact, converted, in document order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace enlazio {

// Memory for the bulk of a large document's sections: blocks of 2 MB and more are asked
// of the system as huge pages where it offers them, so that filling them costs a page
// fault per 2 MB instead of one per 4 KB. Smaller blocks come from the heap as usual.
template <typename T>
struct BulkAllocator {
    using value_type = T;
    BulkAllocator() = default;
    template <typename U>
    BulkAllocator(const BulkAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n);
    void deallocate(T* p, std::size_t n) noexcept;
    template <typename U>
    bool operator==(const BulkAllocator<U>&) const noexcept
    {
        return true;
    }
};

// The entries of every section of one name, in document order, compactly stored.
// Texts are already what the conversions need: values trimmed (every code unit up to
// U+0020 at both ends) and converted to Windows-1252; dato names converted, not trimmed.
class SectionEntries {
public:
    std::size_t entryCount() const;
    std::size_t valueCount(std::size_t entry) const;          // direct salida children
    std::string_view text(std::size_t entry, std::size_t position) const; // "" past the end
    std::optional<std::string_view> dato(std::size_t entry, std::size_t position) const; // none without dato

    // Whether the document has a section of this name at all (it may have no entries).
    bool present() const { return m_present; }

    // Values whose text lost a character in the 8-bit code page (a best fit, a '?'): where
    // they are and the text as the document has it, in UTF-8. Few, so kept whole.
    struct InexactValue {
        std::size_t entry, position;
        std::string utf8;
    };
    const std::vector<InexactValue>& inexactValues() const { return m_inexact; }

    // Filling (used by the reader).
    void markPresent() { m_present = true; }
    void beginEntry();
    void addValue(std::optional<std::string_view> ansiDato, std::string_view ansiText);
    // The same with the text in UTF-8, converted to Windows-1252 straight into place.
    void addUtf8Value(std::optional<std::string_view> ansiDato, std::string_view utf8Text);
    // A value counted in its entry but not kept: no text, no dato name.
    void addLeftOutValue();

private:
    // Texts lie one after another in one arena in the order of their values, so a value
    // needs only where its text starts (it ends where the next one starts) and its dato
    // name: eight bytes. dato names repeat in every entry, so the first few distinct ones
    // are stored once and shared.
    struct Value { std::uint32_t textOffset, dato; };
    static constexpr std::uint32_t kNoDato = 0xFFFFFFFFu;
    static constexpr std::size_t kSharedDatoLimit = 64;

    void pushValue(std::optional<std::string_view> ansiDato, std::size_t textOffset);
    std::uint32_t storeDato(std::string_view dato);
    std::size_t valueIndex(std::size_t entry, std::size_t position) const;

    std::basic_string<char, std::char_traits<char>, BulkAllocator<char>> m_arena; // the values' texts, in value order
    std::string m_datoArena; // the dato names
    std::vector<Value, BulkAllocator<Value>> m_values;
    std::vector<std::uint32_t> m_entryStart; // index into m_values of each entry's first value
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_datos; // offset and length in m_datoArena
    std::size_t m_nextSharedDato = 0; // where the next search for a shared dato starts
    bool m_present = false;
    std::vector<InexactValue> m_inexact;
};

} // namespace enlazio
