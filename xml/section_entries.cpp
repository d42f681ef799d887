// SPDX-License-Identifier: MIT
// Purpose: the values of a document's sections as the export keeps them: compact, converted, in document order.
#include "xml/section_entries.h"

#include "text/codepage.h"
#include "outcome/error.h"
#include "platform/bulk_memory.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>

namespace enlazio {

// ---- BulkAllocator -----------------------------------------------------------------------

template <typename T>
T* BulkAllocator<T>::allocate(std::size_t n)
{
    // Refuses any n whose byte count n * sizeof(T) would wrap, so the size passed on below is
    // never too small.
    if (n > SIZE_MAX / sizeof(T))
        throw std::bad_alloc();
    // Requests of platform::kLargeBlock bytes or more go to the platform's large-block allocator,
    // smaller ones to std::allocator; deallocate makes the same choice from n, so it must get the
    // n that allocate got.
    if (n * sizeof(T) >= platform::kLargeBlock) {
        void* block = platform::allocateLargeBlock(n * sizeof(T));
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    return std::allocator<T>().allocate(n);
}

template <typename T>
void BulkAllocator<T>::deallocate(T* p, std::size_t n) noexcept
{
    if (n * sizeof(T) >= platform::kLargeBlock) {
        platform::freeLargeBlock(p, n * sizeof(T));
        return;
    }
    std::allocator<T>().deallocate(p, n);
}

// The member definitions live in this file, so only these two element types can be used with
// BulkAllocator.
template struct BulkAllocator<char>;
template struct BulkAllocator<SectionEntries::Value>;

// ---- SectionEntries -------------------------------------------------------------------

std::size_t SectionEntries::entryCount() const
{
    return m_entryStart.size();
}

std::size_t SectionEntries::valueCount(std::size_t entry) const
{
    // An entry out of range has no values, so text and dato below answer empty for it.
    if (entry >= m_entryStart.size())
        return 0;
    // An entry runs up to the next entry's start, the last one up to the end of the values: with
    // starts {0, 3} and 5 values, entry 0 has 3 and entry 1 has 2.
    const std::size_t end = entry + 1 < m_entryStart.size() ? m_entryStart[entry + 1] : m_values.size();
    return end - m_entryStart[entry];
}

std::size_t SectionEntries::valueIndex(std::size_t entry, std::size_t position) const
{
    // No bounds check: the callers first test position against valueCount.
    return m_entryStart[entry] + position;
}

std::string_view SectionEntries::text(std::size_t entry, std::size_t position) const
{
    if (position >= valueCount(entry))
        return {};
    const std::size_t i = valueIndex(entry, position);
    const std::size_t begin = m_values[i].textOffset;
    // Texts lie back to back in the arena with no lengths, so a value's text ends where the next
    // value's begins; any text appended without a value pushed after it would join the previous
    // value's text.
    const std::size_t end = i + 1 < m_values.size() ? m_values[i + 1].textOffset : m_arena.size();
    return std::string_view(m_arena).substr(begin, end - begin);
}

std::optional<std::string_view> SectionEntries::dato(std::size_t entry, std::size_t position) const
{
    if (position >= valueCount(entry))
        return std::nullopt;
    // The index points into m_datos, whose (offset, length) pairs locate the name in m_datoArena.
    const std::uint32_t dato = m_values[valueIndex(entry, position)].dato;
    if (dato == kNoDato)
        return std::nullopt;
    return std::string_view(m_datoArena).substr(m_datos[dato].first, m_datos[dato].second);
}

namespace {

// Value indexes are 32-bit.
void checkValueRoom(std::size_t values)
{
    // Refused at the maximum itself, so every index cast to 32 bits below stays under it.
    if (values >= std::numeric_limits<std::uint32_t>::max())
        throw Error(ErrorCode::XmlStructure, "El documento tiene demasiados valores para leerlos");
}

// Offsets are 32-bit, and kNoDato stays out of their range.
void checkArenaRoom(std::size_t used, std::size_t more)
{
    // The first test keeps used + more from wrapping before it is compared.
    if (more >= SIZE_MAX / 2 || used + more >= std::numeric_limits<std::uint32_t>::max())
        throw Error(ErrorCode::XmlStructure, "El documento tiene más de 4 GB de texto en sus secciones; no se puede leer");
}

} // namespace

void SectionEntries::beginEntry()
{
    checkValueRoom(m_values.size());
    // An entry's start is the index its first value will take.
    m_entryStart.push_back(static_cast<std::uint32_t>(m_values.size()));
}

void SectionEntries::addValue(std::optional<std::string_view> ansiDato, std::string_view ansiText)
{
    // Checked before appending, so a refusal leaves the arena as it was.
    checkArenaRoom(m_arena.size(), ansiText.size());
    const std::size_t offset = m_arena.size();
    m_arena.append(ansiText);
    pushValue(ansiDato, offset);
}

void SectionEntries::addUtf8Value(std::optional<std::string_view> ansiDato, std::string_view utf8Text)
{
    // Most values are plain ASCII, the same bytes in Windows-1252: copied as they are.
    unsigned char bits = 0;
    // The OR of all bytes stays below 0x80 only if every byte is ASCII; text holding "ñ" (0xC3
    // 0xB1) takes the conversion below.
    for (const char c : utf8Text)
        bits |= static_cast<unsigned char>(c);
    if (bits < 0x80) {
        // Skipping pushValue is only possible when an entry is open and there is no name to store.
        if (!ansiDato && !m_entryStart.empty()) {
            // The common case, kept lean: a value with no dato name of its own.
            const std::size_t offset = m_arena.size();
            checkArenaRoom(offset, utf8Text.size());
            checkValueRoom(m_values.size());
            m_arena.append(utf8Text);
            m_values.push_back({static_cast<std::uint32_t>(offset), kNoDato});
            return;
        }
        addValue(ansiDato, utf8Text);
        return;
    }
    const std::size_t offset = m_arena.size();
    // Room for as many bytes as the UTF-8 input has, then shrunk to the count utf8ToCodePage
    // reports written.
    m_arena.resize(offset + utf8Text.size());
    bool inexact = false;
    m_arena.resize(offset + utf8ToCodePage(utf8Text, kAnsiCodePage, m_arena.data() + offset, &inexact));
    // The converted size is known only now; on refusal the converted bytes are dropped again.
    try {
        checkArenaRoom(offset, m_arena.size() - offset);
    } catch (...) {
        m_arena.resize(offset);
        throw;
    }
    pushValue(ansiDato, offset);
    // The value just pushed is the last of the last entry; its original UTF-8 is kept beside its
    // place.
    if (inexact)
        m_inexact.push_back({entryCount() - 1, valueCount(entryCount() - 1) - 1, std::string(utf8Text)});
}

void SectionEntries::addLeftOutValue()
{
    if (m_entryStart.empty()) {
        pushValue(std::nullopt, m_arena.size());
        return;
    }
    checkValueRoom(m_values.size());
    // Its offset equals the arena's end, so its text comes out empty until the next value's text
    // is appended.
    m_values.push_back({static_cast<std::uint32_t>(m_arena.size()), kNoDato});
}

void SectionEntries::pushValue(std::optional<std::string_view> ansiDato, std::size_t textOffset)
{
    try {
        // Values added before any beginEntry open a first entry of their own.
        if (m_entryStart.empty())
            beginEntry();
        checkValueRoom(m_values.size());
        const std::uint32_t dato = ansiDato ? storeDato(*ansiDato) : kNoDato;
        m_values.push_back({static_cast<std::uint32_t>(textOffset), dato});
    } catch (...) {
        m_arena.resize(textOffset); // the text belongs to no value
        throw;
    }
}

std::uint32_t SectionEntries::storeDato(std::string_view dato)
{
    // Entries name their values in the same order, so the search starts after the name
    // found last and mostly ends at its first try.
    const std::size_t shared = std::min(m_datos.size(), kSharedDatoLimit);
    for (std::size_t k = 0; k < shared; ++k) {
        // The search wraps around the first names only: with names A, B, C and B found last, a
        // look-up for C starts at C and ends there.
        const std::size_t i = (m_nextSharedDato + k) % shared;
        if (std::string_view(m_datoArena).substr(m_datos[i].first, m_datos[i].second) == dato) {
            m_nextSharedDato = i + 1;
            return static_cast<std::uint32_t>(i);
        }
    }
    // A name past the shared ones is stored with its value each time, as it comes.
    checkArenaRoom(m_datoArena.size(), dato.size());
    // A name is kept as an (offset, length) pair into m_datoArena; its index in m_datos is what a
    // value stores.
    m_datos.emplace_back(static_cast<std::uint32_t>(m_datoArena.size()), static_cast<std::uint32_t>(dato.size()));
    m_datoArena.append(dato);
    return static_cast<std::uint32_t>(m_datos.size() - 1);
}

} // namespace enlazio
