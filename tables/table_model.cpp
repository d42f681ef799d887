// SPDX-License-Identifier: MIT
// Purpose: the exchange's seven tables as one model: each one's facts, said once.
#include "tables/table_model.h"

namespace enlazio {
namespace {

// Field order is the order in the table file; Aularis reads these files, so neither the
// order nor a width may change.
const TableLayout kSubjectsLayout = {
    { "COD", FieldType::Text, 4 },
    { "CODLARGO", FieldType::Text, 8 },
    { "NOMBRE", FieldType::Text, 40 },
    { "MATERIA", FieldType::Text, 8 },
};

const TableLayout kTeachersLayout = {
    { "ABREV", FieldType::Text, 4 },
    { "NOMBRE", FieldType::Text, 40 },
    { "DEPART", FieldType::Text, 40 },
    { "DNI", FieldType::Integer, 0 },
    { "X_EMPLEADO", FieldType::Text, 10 },
    { "F_TOMAPOS", FieldType::Text, 10 },
};

const TableLayout kRoomsLayout = {
    { "ABREV", FieldType::Text, 4 },
    { "NOMBRE", FieldType::Text, 40 },
    { "EDIFICIO", FieldType::Text, 1 },
    { "MAXALUM", FieldType::Integer, 0 },
    { "DEPCENTRO", FieldType::Text, 10 },
};

const TableLayout kGroupsLayout = {
    { "ABREV", FieldType::Text, 4 },
    { "TURNO", FieldType::Text, 1 },
    { "NIVEL", FieldType::Text, 5 },
    { "CURSO", FieldType::Text, 3 },
    { "GRUPO", FieldType::Text, 2 },
    { "UNIDAD", FieldType::Text, 10 },
};

// HORAS is the only Float field here; like the Integer fields DNI and MAXALUM, it carries width 0.
const TableLayout kAssignmentsLayout = {
    { "CASIG", FieldType::Text, 4 },
    { "CPROF", FieldType::Text, 4 },
    { "CGRUP", FieldType::Text, 4 },
    { "CAULA", FieldType::Text, 4 },
    { "TURNO", FieldType::Text, 1 },
    { "NIVEL", FieldType::Text, 5 },
    { "CURSO", FieldType::Text, 3 },
    { "GRUPO", FieldType::Text, 2 },
    { "HORAS", FieldType::Float, 0 },
    { "SESIONES", FieldType::Text, 20 },
    { "MATERIA", FieldType::Text, 10 },
};

// Every slot field is Text, minutes and times included. DIHO is the model's key and CODDIHO the
// field the import takes a value from.
const TableLayout kSlotsLayout = {
    { "DIHO", FieldType::Text, 10 },
    { "CODDIHO", FieldType::Text, 10 },
    { "DIA", FieldType::Text, 20 },
    { "TEXTODIA", FieldType::Text, 20 },
    { "HORA", FieldType::Text, 8 },
    { "HORADESDE", FieldType::Text, 8 },
    { "HORAHASTA", FieldType::Text, 8 },
    { "MINUTOS", FieldType::Text, 8 },
};

// A teacher's taking of office is compared along with the employee the import takes.
constexpr std::string_view kTeachersAlsoChecked[] = {"F_TOMAPOS"};

// Entries sit in Table's order because tableModel indexes this array by the enum, so the i-th
// entry's name is kTableFiles[i] and reordering either array breaks the pairing. Assignments has a
// two-field key (CASIG, CGRUP) and no SOLUC field. Slots names its SOLUC field through kSlotOfRow.
// The SOLUC entry has no section, layout, entry fields or identifier.
const PerTable<TableModel> kModels = {{{
    {kTableFiles[0], "MATERIAS", "wwTableNomAsg", &kSubjectsLayout, kSubjectEntryFields, {"COD", ""}, "MATERIA",
     "X_ACTIVIDAD", {}, "la asignatura", "ASIG", "X_ACTIVIDAD será 'G439'"},
    {kTableFiles[1], "PROFESORES", "wwTableProfesor", &kTeachersLayout, kTeacherEntryFields, {"ABREV", ""}, "X_EMPLEADO",
     "X_EMPLEADO", kTeachersAlsoChecked, "el profesor", "PROF", "sus clases no pasarán al resultado"},
    {kTableFiles[2], "AULAS", "wwTableAulas", &kRoomsLayout, kRoomEntryFields, {"ABREV", ""}, "DEPCENTRO", "X_DEPCENTRO",
     {}, "el aula", "AULA", "X_DEPCENTRO quedará vacío"},
    {kTableFiles[3], "GRUPOS", "wwTableGrupos", &kGroupsLayout, kGroupEntryFields, {"ABREV", ""}, "UNIDAD", "X_UNIDAD",
     {}, "el grupo", "CODGRUPO", "X_UNIDAD quedará vacío"},
    {kTableFiles[4], "ASIGNATURAS", "wwTableAsig", &kAssignmentsLayout, kAssignmentEntryFields, {"CASIG", "CGRUP"},
     "MATERIA", "X_MATERIAOMC", {}, "la asignatura", "", "X_MATERIAOMC quedará vacío"},
    {kTableFiles[5], "TRAMOS", "wwTableTramos", &kSlotsLayout, {}, {"DIHO", ""}, "CODDIHO", "X_TRAMO", {},
     "el tramo", kSlotOfRow, "N_DIASEMANA y X_TRAMO quedarán vacíos"},
    {kTableFiles[6], "", "wwTableSoluc", nullptr, {}, {"PROF", ""}, "", "", {}, "", "", ""},
}}};

} // namespace

// Returns a reference into the static array, which lives for the whole program. PerTable's assert
// catches an out-of-range Table only when assertions are enabled.
const TableModel& tableModel(Table table)
{
    return kModels[table];
}

// Key fields come first in key order, then the identifier, then alsoChecked. Teachers gives ABREV,
// X_EMPLEADO, F_TOMAPOS; Assignments gives CASIG, CGRUP, MATERIA; Timetable gives only PROF, since
// its identifier is empty.
std::vector<std::string_view> checkedFields(Table table)
{
    const TableModel& model = kModels[table];
    std::vector<std::string_view> fields;
    // An empty name marks an absent second key field or identifier, so it is skipped rather than
    // compared.
    for (const std::string_view field : {model.key[0], model.key[1], model.identifier})
        if (!field.empty())
            fields.push_back(field);
    // Only Teachers names extra fields, so for every other table this appends nothing.
    fields.insert(fields.end(), model.alsoChecked.begin(), model.alsoChecked.end());
    return fields;
}

} // namespace enlazio
