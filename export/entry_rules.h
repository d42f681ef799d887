// SPDX-License-Identifier: MIT
// Purpose: the rules the conversions apply to entries, shared with the review that reports them.
#pragma once

#include "text/codepage.h"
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

// The field each value position of an entry fills, in position order.
inline constexpr std::array<std::string_view, 4> kMateriasFields = {"MATERIA", "COD", "CODLARGO", "NOMBRE"};
inline constexpr std::array<std::string_view, 4> kProfesoresFields = {"X_EMPLEADO", "F_TOMAPOS", "NOMBRE", "ABREV"};
inline constexpr std::array<std::string_view, 4> kAulasFields = {"DEPCENTRO", "ABREV", "NOMBRE", "EDIFICIO"};
inline constexpr std::array<std::string_view, 6> kGruposFields = {"UNIDAD", "ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO"};
inline constexpr std::array<std::string_view, 9> kAsignaturasFields
    = {"CASIG", "CGRUP", "CAULA", "TURNO", "NIVEL", "CURSO", "GRUPO", "HORAS", "MATERIA"};

// Subject codes are one subject whatever their letter case: MAT1 and mat1 give one record.
inline std::string subjectCodeKey(std::string_view code)
{
    return foldCaseAnsi(code);
}

// A room without a code is known by its Delphos identifier.
inline std::string_view roomCode(const SectionEntries& aulas, std::size_t entry)
{
    const std::string_view code = aulas.text(entry, 1);
    return code.empty() ? aulas.text(entry, 0) : code;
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
