// SPDX-License-Identifier: MIT
// Purpose: findings as the window and the command line show them, and the one table of their kinds' names.
#include "outcome/findings.h"

#include <iterator>
#include <utility>

namespace enlazio {
namespace {

// The names are a contract: scripts read them as the "tipo" of --json; never rename one.
constexpr FindingKindFacts kFindingKinds[] = {
    {FindingKind::SectionMissing, "seccion_ausente", ReportPart::Other, ActivityMark::None},
    {FindingKind::SectionEmpty, "seccion_vacia", ReportPart::Other, ActivityMark::None},
    {FindingKind::CharacterReplaced, "caracter_sustituido", ReportPart::Other, ActivityMark::None},
    {FindingKind::EntryDropped, "entrada_omitida", ReportPart::Other, ActivityMark::None},
    {FindingKind::PositionMissing, "posicion_ausente", ReportPart::Other, ActivityMark::None},
    {FindingKind::KeyRepeated, "clave_repetida", ReportPart::Other, ActivityMark::None},
    {FindingKind::SubjectRepeated, "materia_repetida", ReportPart::Other, ActivityMark::None},
    {FindingKind::MinutesNotInteger, "minutos_no_enteros", ReportPart::Other, ActivityMark::None},
    {FindingKind::SlotWithoutName, "tramo_sin_nombre", ReportPart::Other, ActivityMark::None},
    {FindingKind::SlotWithoutDay, "tramo_sin_dia", ReportPart::Other, ActivityMark::None},
    {FindingKind::FolderMissing, "carpeta_ausente", ReportPart::Other, ActivityMark::None},
    {FindingKind::TableReadOnly, "tabla_solo_lectura", ReportPart::Other, ActivityMark::None},
    {FindingKind::EntryAdded, "alta", ReportPart::Changes, ActivityMark::None},
    {FindingKind::EntryRemoved, "baja", ReportPart::Changes, ActivityMark::None},
    {FindingKind::EntryChanged, "cambio", ReportPart::Changes, ActivityMark::None},
    {FindingKind::RowOrphaned, "fila_huerfana", ReportPart::Changes, ActivityMark::None},
    {FindingKind::TableUnreadable, "tabla_ilegible", ReportPart::Changes, ActivityMark::None},
    {FindingKind::TeacherRepeated, "profesor_repetido", ReportPart::Other, ActivityMark::TeacherSection},
    {FindingKind::TeacherWithoutRows, "profesor_sin_clases", ReportPart::Other, ActivityMark::None},
    {FindingKind::TeacherUnknown, "profesor_desconocido", ReportPart::Other, ActivityMark::UnknownTeacher},
    {FindingKind::RowsNotPlaced, "filas_sin_colocar", ReportPart::Other, ActivityMark::NotPlaced},
    {FindingKind::SubjectUnknown, "materia_desconocida", ReportPart::Other, ActivityMark::SolucSubject},
    {FindingKind::SlotUnknown, "tramo_desconocido", ReportPart::Other, ActivityMark::SolucSlot},
    {FindingKind::RoomUnknown, "aula_desconocida", ReportPart::Other, ActivityMark::SolucRoom},
    {FindingKind::GroupUnknown, "grupo_desconocido", ReportPart::Other, ActivityMark::SolucGroup},
    {FindingKind::AssignmentUnknown, "asignacion_desconocida", ReportPart::Other, ActivityMark::SolucAssignment},
    {FindingKind::EmployeeUnknown, "empleado_desconocido", ReportPart::Drift, ActivityMark::TeacherCode},
    {FindingKind::TeacherChanged, "profesor_cambiado", ReportPart::Drift, ActivityMark::TeacherCode},
    {FindingKind::IdentifierUnknown, "identificador_desconocido", ReportPart::Drift, ActivityMark::TableRow},
    {FindingKind::CodeChanged, "codigo_cambiado", ReportPart::Drift, ActivityMark::TableRow},
    {FindingKind::SectionsUnreadable, "secciones_ilegibles", ReportPart::Drift, ActivityMark::None},
    {FindingKind::NoSections, "documento_sin_secciones", ReportPart::Drift, ActivityMark::None},
    {FindingKind::ReportUnwritten, "informe_no_escrito", ReportPart::Other, ActivityMark::None},
    {FindingKind::TeacherClash, "solape_profesor", ReportPart::Clashes, ActivityMark::Clash},
    {FindingKind::RoomClash, "solape_aula", ReportPart::Clashes, ActivityMark::Clash},
    {FindingKind::EarlierUnusable, "anterior_no_comparable", ReportPart::Other, ActivityMark::None},
};

// Every kind once, in the enumeration's order (a kind is its row's index), and no name twice.
constexpr bool oneRowPerKind()
{
    // Each row's kind must equal its index, because findingKindFacts reaches a kind's row by
    // indexing the array with the enumeration's value; one row out of place would give every later
    // kind the wrong name, report part and mark.
    for (std::size_t i = 0; i < std::size(kFindingKinds); ++i) {
        if (static_cast<std::size_t>(kFindingKinds[i].kind) != i)
            return false;
        // Each name is compared with every row before it. std::string_view compares contents, so
        // two rows spelling the same "tipo" fail the check even when they are separate literals.
        for (std::size_t j = 0; j < i; ++j)
            if (kFindingKinds[j].name == kFindingKinds[i].name)
                return false;
    }
    // The loop alone passes a table that simply stops early. Comparing the row count with
    // kFindingKindCount catches a kind added at the end of the enumeration without its row.
    return kFindingKindCount == std::size(kFindingKinds);
}
// The check runs at compile time, so a table that breaks it stops the build instead of
// mislabelling findings at run time.
static_assert(oneRowPerKind(), "kFindingKinds: one row per FindingKind, in its order, each name once");

} // namespace

// Lookup is a plain array index with no bounds check. It relies on the static_assert above: one
// row per kind, in enumeration order.
const FindingKindFacts& findingKindFacts(FindingKind kind)
{
    return kFindingKinds[static_cast<std::size_t>(kind)];
}

// The view points into the static table, so it stays valid for the life of the program and can be
// kept without copying.
std::string_view findingKindName(FindingKind kind)
{
    return findingKindFacts(kind).name;
}

// With the default maxLines nothing is cut. For example, 5 findings with maxLines 3 give three
// finding lines, then "… y 2 avisos más". With maxLines 0, only that last line appears. An empty
// list gives an empty string.
std::string findingsText(const std::vector<Finding>& findings, std::size_t maxLines)
{
    std::string text;
    std::size_t shown = 0;
    for (const Finding& finding : findings) {
        // The check runs before a finding is added, so the closing line appears only while
        // findings remain. Exactly maxLines findings therefore get no closing line.
        if (shown == maxLines) {
            text += "… y " + std::to_string(findings.size() - shown) + " avisos más\n";
            break;
        }
        // A finding with no table shows its message alone, without the "PROFT: " prefix.
        if (!finding.table.empty())
            text.append(finding.table).append(": ");
        text += finding.message;
        text += '\n';
        ++shown;
    }
    return text;
}

} // namespace enlazio
