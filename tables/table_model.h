// SPDX-License-Identifier: MIT
// Purpose: the exchange's seven tables as one model: which there are, and each one's file, section, layout, key and names.
#pragma once

#include "dbase/table_layout.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace enlazio {

// The six tables the export writes, in the order it rebuilds them, then SOLUC, the timetable
// Aularis writes and the import walks.
enum class Table : std::uint8_t { Subjects, Teachers, Rooms, Groups, Assignments, Slots, Timetable };

inline constexpr std::size_t kTableCount = 7;
inline constexpr std::size_t kExportedTableCount = 6; // those with a section in the service document

inline constexpr std::array<Table, kExportedTableCount> kExportedTables
    = {Table::Subjects, Table::Teachers, Table::Rooms, Table::Groups, Table::Assignments, Table::Slots};

constexpr std::size_t indexOf(Table table)
{
    return static_cast<std::size_t>(table);
}

// Something kept for each table, indexed by it: an array, so that reaching a table's own
// costs an index. PerSection keeps it for the six exported tables only.
template <typename T, std::size_t N = kTableCount>
struct PerTable {
    std::array<T, N> items{};

    T& operator[](Table table)
    {
        assert(indexOf(table) < N);
        return items[indexOf(table)];
    }
    const T& operator[](Table table) const
    {
        assert(indexOf(table) < N);
        return items[indexOf(table)];
    }
    auto begin() { return items.begin(); }
    auto end() { return items.end(); }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
};

template <typename T>
using PerSection = PerTable<T, kExportedTableCount>;

// What the export, the import and the comparisons know of a table, said once.
struct TableModel {
    std::string_view name;      // "ASIGNOMT": its file's name, and how findings and messages name it
    std::string_view section;   // "MATERIAS": its section in the service document; "" for SOLUC
    std::string_view component; // "wwTableNomAsg": the window's table component that reads it
    const TableLayout* layout;  // the fields the export writes; nullptr for SOLUC, which Aularis lays out
    // The field each value position of a section's entry fills; empty for a section whose
    // values go by their dato names (TRAMOS) and for SOLUC.
    std::span<const std::string_view> entryFields;
    // What a row is known by, in the import's lookups and the export's comparison; the second
    // field empty for a key of one field.
    std::array<std::string_view, 2> key;
    // What the import takes from the row a code matches, and the value it fills ("" for none).
    std::string_view identifier, dato;
    // What the import's check compares with the chosen document besides the key and the
    // identifier (checkedFields gives them all).
    std::span<const std::string_view> alsoChecked;
    // How a user is told of one of its codes ("el aula"); SOLUC's field that names that code
    // ("" for none: ASIGT is matched by two), and what a SOLUC row whose code the table lacks
    // becomes in the result.
    std::string_view noun, solucField, unmatched;
};

// A SOLUC row names its slot by two fields, DIA and HORA, joined as the import joins them.
inline constexpr std::string_view kSlotOfRow = "DIA y HORA";

const TableModel& tableModel(Table table);

// The fields of a table the import's check compares with the chosen document: its key, the
// identifier the import takes from it, and whatever else the model names.
std::vector<std::string_view> checkedFields(Table table);

inline std::string_view tableName(Table table)
{
    return tableModel(table).name;
}

inline const TableLayout& layoutOf(Table table)
{
    return *tableModel(table).layout;
}

// Each table's file name, by Table; the model's own.
inline constexpr std::array<std::string_view, kTableCount> kTableFiles
    = {"ASIGNOMT", "PROFT", "AULAT", "GRUPOST", "ASIGT", "DIASHORAST", "SOLUC"};
// Those of the six exported tables, in the export's order.
inline constexpr std::span<const std::string_view, kExportedTableCount> kExportTables{kTableFiles.data(),
                                                                                     kExportedTableCount};

// The field each value position of an entry fills, in position order.
inline constexpr std::array<std::string_view, 4> kSubjectEntryFields = {"MATERIA", "COD", "CODLARGO", "NOMBRE"};
inline constexpr std::array<std::string_view, 4> kTeacherEntryFields = {"X_EMPLEADO", "F_TOMAPOS", "NOMBRE", "ABREV"};
inline constexpr std::array<std::string_view, 4> kRoomEntryFields = {"DEPCENTRO", "ABREV", "NOMBRE", "EDIFICIO"};
inline constexpr std::array<std::string_view, 6> kGroupEntryFields
    = {"UNIDAD", "ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO"};
inline constexpr std::array<std::string_view, 9> kAssignmentEntryFields
    = {"CASIG", "CGRUP", "CAULA", "TURNO", "NIVEL", "CURSO", "GRUPO", "HORAS", "MATERIA"};

// The position of a field in an entry's values; a field no position fills does not compile
// where the position is a constant.
template <std::size_t N>
constexpr std::size_t entryPosition(const std::array<std::string_view, N>& fields, std::string_view field)
{
    for (std::size_t position = 0; position < N; ++position)
        if (fields[position] == field)
            return position;
    throw "no position of the entry fills this field";
}

} // namespace enlazio
