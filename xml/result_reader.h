// SPDX-License-Identifier: MIT
// Purpose: a result document read back in one streaming pass: its teacher sections and activities, each text once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace enlazio {

// A result's teacher sections and activities, each text once (UTF-8, as the document holds
// it, untrimmed): what two results are compared by. About 24 bytes an activity.
struct ResultActivities {
    std::vector<std::string> texts{""}; // texts[0] is the empty text, for a value that is empty or absent
    struct Section {
        std::uint32_t employee, takingOffice; // X_EMPLEADO, F_TOMAPOS
        std::size_t firstActivity, activityCount;
    };
    struct Activity {
        std::uint32_t value[6]; // X_ACTIVIDAD ... X_MATERIAOMC, in the order of kActivityValues
    };
    std::vector<Section> sections;
    std::vector<Activity> activities;
    std::string centre, year; // ENTRADAS' X_CENTRO and C_ANNO, trimmed ("" when absent)
};

// Reads a result document as the import writes it, never building its tree: the root
// SERVICIO, ENTRADAS' centre and year, and the first SALIDAS under the root that carries the
// status (an ERROR holding CN_ERROR), with its EMPLEADO_ sections and their ACTIVIDAD_
// entries; values by their dato, any other element passed over. A result without teachers
// is still one. Read through platform::fileSystem() in blocks, with the service document's
// safe options; a DTD that declares entities, or a reference to one not declared, is
// refused rather than read. Throws Error saying why, in Spanish: no file or unreadable
// (FileNotFound, XmlParse), not well-formed, with its line, refused for what it declares or
// for its size (XmlParse), or not a result (XmlStructure).
ResultActivities readEarlierResult(const std::filesystem::path& file);

// Numbers texts as they come, each once: a hash table of their numbers over the caller's
// vector of texts (std::string, or std::string_view into texts that outlive it), which it
// appends a new text to. Texts already in the vector keep their numbers.
template <typename Text>
class TextNumbering {
public:
    static constexpr std::uint32_t kMaxTexts = std::numeric_limits<std::uint32_t>::max() - 1;

    explicit TextNumbering(std::vector<Text>& texts) : m_texts(texts)
    {
        std::size_t slots = 64;
        while (slots < 2 * (m_texts.size() + 1))
            slots *= 2;
        rehash(slots);
    }

    // The number of the text, appended to the texts when new. The caller keeps the count
    // of texts below kMaxTexts.
    std::uint32_t number(std::string_view text)
    {
        if (2 * (m_texts.size() + 1) > m_slots.size())
            rehash(2 * m_slots.size());
        const std::size_t hash = std::hash<std::string_view>{}(text);
        for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const Slot slot = m_slots[i];
            if (slot.number == kFree) {
                const auto number = static_cast<std::uint32_t>(m_texts.size());
                m_texts.emplace_back(text);
                m_slots[i] = {number, tagOf(hash)};
                return number;
            }
            if (slot.tag == tagOf(hash) && std::string_view(m_texts[slot.number]) == text)
                return slot.number;
        }
    }

private:
    static constexpr std::uint32_t kFree = std::numeric_limits<std::uint32_t>::max();
    struct Slot {
        std::uint32_t number = kFree;
        std::uint32_t tag = 0; // high bits of the hash: most texts that collide differ there
    };
    static std::uint32_t tagOf(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32 ^ hash); }

    // Two slots at least a text, so that a look-up ends within a few slots. A text already
    // numbered twice (two vectors joined) keeps its first number.
    void rehash(std::size_t slots)
    {
        m_slots.assign(slots, Slot{});
        m_mask = slots - 1;
        for (std::size_t n = 0; n < m_texts.size(); ++n) {
            const std::string_view text(m_texts[n]);
            const std::size_t hash = std::hash<std::string_view>{}(text);
            for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
                if (m_slots[i].number == kFree) {
                    m_slots[i] = {static_cast<std::uint32_t>(n), tagOf(hash)};
                    break;
                }
                if (m_slots[i].tag == tagOf(hash) && std::string_view(m_texts[m_slots[i].number]) == text)
                    break;
            }
        }
    }

    std::vector<Text>& m_texts;
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
};

} // namespace enlazio
