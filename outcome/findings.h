// SPDX-License-Identifier: MIT
// Purpose: what a run would otherwise do silently (codes cut, entries dropped, rows unmatched), told to the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace enlazio {

// What a finding is about. Each has a stable name (findingKindName), the "tipo" that
// scripts read in enlazio-cli's --json output.
enum class FindingKind : std::uint8_t {
    // The export's review of the document (export/review.cpp).
    SectionMissing,     // "seccion_ausente"
    SectionEmpty,       // "seccion_vacia"
    CharacterReplaced,  // "caracter_sustituido"
    EntryDropped,       // "entrada_omitida"
    PositionMissing,    // "posicion_ausente"
    KeyRepeated,        // "clave_repetida"
    SubjectRepeated,    // "materia_repetida"
    MinutesNotInteger,  // "minutos_no_enteros"
    SlotWithoutName,    // "tramo_sin_nombre"
    SlotWithoutDay,     // "tramo_sin_dia"
    // The exchange folder as an export would meet it (export/export_run.cpp).
    FolderMissing,      // "carpeta_ausente"
    TableReadOnly,      // "tabla_solo_lectura"
    // What an export changes in the folder's tables (export/exchange_changes.cpp).
    EntryAdded,         // "alta"
    EntryRemoved,       // "baja"
    EntryChanged,       // "cambio"
    RowOrphaned,        // "fila_huerfana"
    TableUnreadable,    // "tabla_ilegible"
    // The import's walk of SOLUC and the tables (import/result_plan.cpp).
    TeacherRepeated,    // "profesor_repetido"
    TeacherWithoutRows, // "profesor_sin_clases"
    TeacherUnknown,     // "profesor_desconocido"
    RowsNotPlaced,      // "filas_sin_colocar"
    SubjectUnknown,     // "materia_desconocida"
    SlotUnknown,        // "tramo_desconocido"
    RoomUnknown,        // "aula_desconocida"
    GroupUnknown,       // "grupo_desconocido"
    AssignmentUnknown,  // "asignacion_desconocida"
    // The import's result checked against the chosen document (import/drift_check.cpp).
    EmployeeUnknown,    // "empleado_desconocido"
    TeacherChanged,     // "profesor_cambiado"
    IdentifierUnknown,  // "identificador_desconocido"
    CodeChanged,        // "codigo_cambiado"
    SectionsUnreadable, // "secciones_ilegibles"
    NoSections,         // "documento_sin_secciones"
    // The run's report (report/run_report.cpp).
    ReportUnwritten,    // "informe_no_escrito"
    // The import's timetable checked for clashes (import/timetable_checks.cpp).
    TeacherClash,       // "solape_profesor"
    RoomClash,          // "solape_aula"
    // The earlier result the import compares its own with (import/earlier_result.cpp).
    EarlierUnusable,    // "anterior_no_comparable"
};
// How many kinds there are: a new kind goes last, and this counts from it.
inline constexpr std::size_t kFindingKindCount = static_cast<std::size_t>(FindingKind::EarlierUnusable) + 1;

// Where a run's report lists a finding of the kind.
enum class ReportPart : std::uint8_t {
    Drift,   // the result against the chosen document
    Changes, // what an export changes in the exchange folder's tables
    Clashes, // the timetable's clashes
    Other,
};

// What a finding of the kind marks among the activities the report draws.
enum class ActivityMark : std::uint8_t {
    None,
    TeacherSection, // the teacher section of the PROFT row it names
    TeacherCode,    // every teacher section with the code of the PROFT row it names
    TableRow,       // every activity that took the row it names of its table (subjects, rooms, groups, slots, ASIGT)
    SolucSubject,   // every activity with the subject of the SOLUC row it names
    SolucRoom,      // ... with its room
    SolucGroup,     // ... with its group
    SolucSlot,      // ... with its slot key, which DIASHORAST lacks
    SolucAssignment,// ... with its subject and group together
    NotPlaced,      // the SOLUC rows left out with DIA 0
    UnknownTeacher, // the SOLUC rows left out with the teacher of the row it names
    Clash,          // the activities of the clash whose first SOLUC row it names (Timetable::clashes)
};

// What is said once of each kind: its stable name (the "tipo" scripts read in --json and the
// help's anchor), where the report lists it and what it marks there.
struct FindingKindFacts {
    FindingKind kind;
    std::string_view name;
    ReportPart part;
    ActivityMark mark;
};
const FindingKindFacts& findingKindFacts(FindingKind kind);

// The kind's stable name: "clave_repetida".
std::string_view findingKindName(FindingKind kind);

struct Finding {
    FindingKind kind;          // findingKindName gives its name for scripts
    std::string_view table;    // the model's name of the table it concerns (tables/, static): "PROFT"; empty for none
    std::size_t position = 0;  // the entry's position in its section, or the row in its table, from 1; 0 for none
    std::string message;       // Spanish, UTF-8, whole: where, the values involved and what will happen
};

// One line each, "PROFT: <message>"; past maxLines, one more line saying how many are left out.
std::string findingsText(const std::vector<Finding>& findings,
                         std::size_t maxLines = std::numeric_limits<std::size_t>::max());

} // namespace enlazio
