// SPDX-License-Identifier: MIT
// Purpose: the rules the conversions apply to entries, shared with the review that reports them.
#pragma once

#include "text/codepage.h"
#include "tables/table_model.h"
#include "xml/service_document.h"

#include <array>
#include <string>
#include <string_view>

namespace enlazio {

// An entry with fewer values is no record: Delphos writes such entries as placeholders.
inline constexpr std::size_t kMinimumValues = 2;

inline bool hasRecord(const SectionEntries& section, std::size_t entry)
{
    return section.valueCount(entry) >= kMinimumValues;
}

// Where a room's values lie in its entry (tables/table_model.h gives each position's field).
inline constexpr std::size_t kRoomIdentifierAt = entryPosition(kRoomEntryFields, "DEPCENTRO");
inline constexpr std::size_t kRoomCodeAt = entryPosition(kRoomEntryFields, "ABREV");
inline constexpr std::size_t kRoomNameAt = entryPosition(kRoomEntryFields, "NOMBRE");
inline constexpr std::size_t kRoomBuildingAt = entryPosition(kRoomEntryFields, "EDIFICIO");

// Subject codes are one subject whatever their letter case: MAT1 and mat1 give one record.
inline std::string subjectCodeKey(std::string_view code)
{
    return foldCaseAnsi(code);
}

// A room without a code is known by its Delphos identifier.
inline std::string_view roomCode(const SectionEntries& aulas, std::size_t entry)
{
    const std::string_view code = aulas.text(entry, kRoomCodeAt);
    return code.empty() ? aulas.text(entry, kRoomIdentifierAt) : code;
}

// A time slot's values, found by their dato names.
struct Slot {
    std::string name, code, start, end, minutes;
};

inline Slot readSlot(const SectionEntries& tramos, std::size_t entry)
{
    Slot slot;
    for (std::size_t v = 0; v < tramos.valueCount(entry); ++v) {
        const auto name = tramos.dato(entry, v);
        if (!name)
            continue; // a value without a name feeds nothing
        std::string* target = *name == "CODIGO_DELPHOS" ? &slot.code
            : (*name == "NOMBRE" || *name == "DIA")     ? &slot.name
            : *name == "INICIO"                         ? &slot.start
            : *name == "FIN"                            ? &slot.end
            : *name == "NINUTOS"                        ? &slot.minutes // Delphos spells it so
                                                        : nullptr;
        if (target)
            *target = tramos.text(entry, v); // a later value of the same name wins
    }
    return slot;
}

} // namespace enlazio
