// SPDX-License-Identifier: MIT
// Purpose: findings as the window and the command line show them, and the one table of their kinds' names.
#include "outcome/findings.h"

#include <iterator>
#include <utility>

namespace enlazio {
namespace {

// The names are a contract: scripts read them as the "tipo" of --json; never rename one.
constexpr std::pair<FindingKind, std::string_view> kFindingKindNames[] = {
    {FindingKind::SectionMissing, "seccion_ausente"},
    {FindingKind::SectionEmpty, "seccion_vacia"},
    {FindingKind::CharacterReplaced, "caracter_sustituido"},
    {FindingKind::EntryDropped, "entrada_omitida"},
    {FindingKind::PositionMissing, "posicion_ausente"},
    {FindingKind::KeyRepeated, "clave_repetida"},
    {FindingKind::SubjectRepeated, "materia_repetida"},
    {FindingKind::MinutesNotInteger, "minutos_no_enteros"},
    {FindingKind::SlotWithoutName, "tramo_sin_nombre"},
    {FindingKind::SlotWithoutDay, "tramo_sin_dia"},
    {FindingKind::FolderMissing, "carpeta_ausente"},
    {FindingKind::TableReadOnly, "tabla_solo_lectura"},
    {FindingKind::EntryAdded, "alta"},
    {FindingKind::EntryRemoved, "baja"},
    {FindingKind::EntryChanged, "cambio"},
    {FindingKind::RowOrphaned, "fila_huerfana"},
    {FindingKind::TableUnreadable, "tabla_ilegible"},
    {FindingKind::TeacherRepeated, "profesor_repetido"},
    {FindingKind::TeacherWithoutRows, "profesor_sin_clases"},
    {FindingKind::TeacherUnknown, "profesor_desconocido"},
    {FindingKind::RowsNotPlaced, "filas_sin_colocar"},
    {FindingKind::SubjectUnknown, "materia_desconocida"},
    {FindingKind::SlotUnknown, "tramo_desconocido"},
    {FindingKind::RoomUnknown, "aula_desconocida"},
    {FindingKind::GroupUnknown, "grupo_desconocido"},
    {FindingKind::AssignmentUnknown, "asignacion_desconocida"},
    {FindingKind::EmployeeUnknown, "empleado_desconocido"},
    {FindingKind::TeacherChanged, "profesor_cambiado"},
    {FindingKind::IdentifierUnknown, "identificador_desconocido"},
    {FindingKind::CodeChanged, "codigo_cambiado"},
    {FindingKind::SectionsUnreadable, "secciones_ilegibles"},
    {FindingKind::NoSections, "documento_sin_secciones"},
    {FindingKind::ReportUnwritten, "informe_no_escrito"},
};

// Every kind once, in the enumeration's order (a kind is its row's index), and no name twice.
constexpr bool oneRowPerKind()
{
    for (std::size_t i = 0; i < std::size(kFindingKindNames); ++i) {
        if (static_cast<std::size_t>(kFindingKindNames[i].first) != i)
            return false;
        for (std::size_t j = 0; j < i; ++j)
            if (kFindingKindNames[j].second == kFindingKindNames[i].second)
                return false;
    }
    return static_cast<std::size_t>(FindingKind::ReportUnwritten) + 1 == std::size(kFindingKindNames);
}
static_assert(oneRowPerKind(), "kFindingKindNames: one row per FindingKind, in its order, each name once");

} // namespace

std::string_view findingKindName(FindingKind kind)
{
    return kFindingKindNames[static_cast<std::size_t>(kind)].second;
}

std::string findingsText(const std::vector<Finding>& findings, std::size_t maxLines)
{
    std::string text;
    std::size_t shown = 0;
    for (const Finding& finding : findings) {
        if (shown == maxLines) {
            text += "… y " + std::to_string(findings.size() - shown) + " avisos más\n";
            break;
        }
        text += finding.table.empty() ? finding.message : finding.table + ": " + finding.message;
        text += '\n';
        ++shown;
    }
    return text;
}

} // namespace enlazio
