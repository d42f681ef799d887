// SPDX-License-Identifier: MIT
// Purpose: the identifiers an import's result will carry, checked against the sections of the chosen document.
#include "import/drift_check.h"

#include "dbase/first_rows.h"
#include "export/entry_rules.h"
#include "export/table_image.h"
#include "export/table_layouts.h"
#include "text/codepage.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <span>

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>

namespace enlazio {
namespace {

using LookupKind = ResultPlan::LookupKind;


std::string counted(std::size_t n, std::string_view one, std::string_view many)
{
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// Who carries an identifier: "lo llevan 12 actividades de 3 secciones de profesor, la primera EMPLEADO_2".
std::string carriers(std::size_t activities, std::size_t teachers, std::size_t firstTeacher)
{
    return (activities + teachers == 2 ? "lo lleva " : "lo llevan ") + counted(activities, "actividad", "actividades")
        + " de " + counted(teachers, "sección", "secciones") + " de profesor, la primera EMPLEADO_"
        + std::to_string(firstTeacher);
}

// One of the document's tables as an export would write it: the first row of each key, as
// the import looks codes up, and every identifier it holds. Views into the table's image.
class ImageLookup {
public:
    ImageLookup(const TableImage& table, std::string_view key, std::string_view second, std::string_view identifier)
        : m_table(table)
        , m_identifierField(table.fieldIndex(identifier))
        , m_firstRows(table.rowCount(), KeyOfRow{&table, table.fieldIndex(key),
                                                 second.empty() ? std::nullopt
                                                                : std::optional<std::size_t>(table.fieldIndex(second))})
    {
    }

    // The first row with that key, as the import looks codes up.
    std::optional<std::size_t> firstRow(std::string_view code, std::string_view second = {}) const
    {
        return m_firstRows.find(RowKey{code, second});
    }
    // What the document gives for the code, in that row.
    std::optional<std::string_view> identifierOf(std::string_view code, std::string_view second) const
    {
        const std::optional<std::size_t> row = firstRow(code, second);
        return row ? std::optional<std::string_view>(m_table.text(*row, m_identifierField)) : std::nullopt;
    }
    // Asked only of an identifier whose code the document lacks: gathered at the first question.
    bool holds(std::string_view identifier) const
    {
        if (!m_identifiersGathered) {
            m_identifiers.reserve(m_table.rowCount());
            for (std::size_t row = 0; row < m_table.rowCount(); ++row)
                m_identifiers.emplace(m_table.text(row, m_identifierField));
            m_identifiersGathered = true;
        }
        return m_identifiers.contains(identifier);
    }

private:
    struct KeyOfRow {
        const TableImage* table;
        std::size_t first;
        std::optional<std::size_t> second;
        RowKey operator()(std::size_t row) const
        {
            return {table->text(row, first), second ? table->text(row, *second) : std::string_view()};
        }
    };

    const TableImage& m_table;
    std::size_t m_identifierField;
    FirstRows<KeyOfRow> m_firstRows;
    mutable std::unordered_set<std::string_view> m_identifiers;
    mutable bool m_identifiersGathered = false;
};

// What each lookup reads in the tables, and where the document keeps the same.
struct LookupSource {
    LookupKind kind;
    std::string_view table, section, key, second, identifierField, dato;
    TableImage ExportImage::*image;
    SectionEntries ServiceSections::*entries;
};

constexpr LookupSource kLookupSources[] = {
    {LookupKind::Subject, "ASIGNOMT", "MATERIAS", "COD", "", "MATERIA", "X_ACTIVIDAD", &ExportImage::asignomt,
     &ServiceSections::materias},
    {LookupKind::Slot, "DIASHORAST", "TRAMOS", "DIHO", "", "CODDIHO", "X_TRAMO", &ExportImage::diashorast,
     &ServiceSections::tramos},
    {LookupKind::Room, "AULAT", "AULAS", "ABREV", "", "DEPCENTRO", "X_DEPCENTRO", &ExportImage::aulat,
     &ServiceSections::aulas},
    {LookupKind::Group, "GRUPOST", "GRUPOS", "ABREV", "", "UNIDAD", "X_UNIDAD", &ExportImage::grupost,
     &ServiceSections::grupos},
    {LookupKind::Assignment, "ASIGT", "ASIGNATURAS", "CASIG", "CGRUP", "MATERIA", "X_MATERIAOMC",
     &ExportImage::asigt, &ServiceSections::asignaturas},
};

// Where each table the check reads comes from: its layout, and the field each value position
// of its section fills (none for the slots, whose values go by their dato names: kept whole).
struct CheckedTable {
    std::string_view table;
    const TableLayout* layout;
    std::span<const std::string_view> fieldAt;
    std::vector<std::string_view> ImageFields::*fields;
    ValuesKept SectionValuesKept::*values;
};

const CheckedTable kCheckedTables[] = {
    {"ASIGNOMT", &kAsignomtLayout, kMateriasFields, &ImageFields::asignomt, &SectionValuesKept::materias},
    {"PROFT", &kProftLayout, kProfesoresFields, &ImageFields::proft, &SectionValuesKept::profesores},
    {"AULAT", &kAulatLayout, kAulasFields, &ImageFields::aulat, &SectionValuesKept::aulas},
    {"GRUPOST", &kGrupostLayout, kGruposFields, &ImageFields::grupost, &SectionValuesKept::grupos},
    {"ASIGT", &kAsigtLayout, kAsignaturasFields, &ImageFields::asigt, &SectionValuesKept::asignaturas},
    {"DIASHORAST", &kDiashorastLayout, {}, &ImageFields::diashorast, &SectionValuesKept::tramos},
};

constexpr std::string_view kTeacherFields[] = {"ABREV", "X_EMPLEADO", "F_TOMAPOS"};

// The fields the check reads of each table: the teachers', and each lookup's key and identifier.
ImageFields checkedFields()
{
    ImageFields fields;
    fields.proft.assign(std::begin(kTeacherFields), std::end(kTeacherFields));
    for (const LookupSource& source : kLookupSources) {
        for (const CheckedTable& table : kCheckedTables) {
            if (table.table != source.table)
                continue;
            std::vector<std::string_view>& names = fields.*table.fields;
            names.push_back(source.key);
            if (!source.second.empty())
                names.push_back(source.second);
            names.push_back(source.identifierField);
        }
    }
    return fields;
}

// "la asignatura 'MAT'"; with the group, "la asignatura 'MAT' con el grupo '1A'".
std::string codeOf(const ResultPlan::LookedUp& code)
{
    switch (code.lookup) {
    case LookupKind::Subject: return "la asignatura " + quotedText(code.code);
    case LookupKind::Slot: return "el tramo " + quotedText(code.code);
    case LookupKind::Room: return "el aula " + quotedText(code.code);
    case LookupKind::Group: return "el grupo " + quotedText(code.code);
    case LookupKind::Assignment: break;
    }
    return "la asignatura " + quotedText(code.code) + " con el grupo " + quotedText(code.second);
}

void checkLookups(const ResultPlan& plan, const ExportImage& image, const ServiceSections& sections,
                  std::vector<Finding>& findings)
{
    for (const LookupSource& source : kLookupSources) {
        if (!(sections.*source.entries).present())
            continue; // a section the document lacks says nothing about what it holds
        const ImageLookup lookup(image.*source.image, source.key, source.second, source.identifierField);
        for (const ResultPlan::LookedUp& code : plan.lookedUp) {
            if (code.lookup != source.kind)
                continue;
            const std::string& identifier = plan.texts[code.identifier];
            // The activity code a subject falls back on is the service's own, not the tables'.
            if (identifier.empty() || code.identifier == ResultPlan::kDefaultActivityCode
                || (source.kind == LookupKind::Subject && identifier == plan.texts[ResultPlan::kDefaultActivityCode]))
                continue;
            const std::optional<std::string_view> documents = lookup.identifierOf(code.code, code.second);
            if (documents ? *documents == identifier : lookup.holds(identifier))
                continue;
            const std::string where = "fila " + std::to_string(code.row + 1) + ": ";
            const std::string who = carriers(code.activities, code.teachers, code.firstTeacher);
            if (documents) {
                findings.push_back({FindingKind::CodeChanged, std::string(source.table), code.row + 1,
                                    where + codeOf(code) + " da " + std::string(source.dato) + " "
                                        + quotedText(identifier) + " en las tablas y " + quotedText(*documents)
                                        + " en el documento: " + who});
            } else {
                findings.push_back({FindingKind::IdentifierUnknown, std::string(source.table), code.row + 1,
                                    where + std::string(source.dato) + " " + quotedText(identifier) + " ("
                                        + codeOf(code) + ") no está en " + std::string(source.section)
                                        + " del documento: " + who});
            }
        }
    }
}

// Teacher sections, one finding per teacher code and identifiers however many PROFT rows repeat them.
void checkTeachers(const ResultPlan& plan, const ExportImage& image, std::vector<Finding>& findings)
{
    const TableImage& proft = image.proft;
    const ImageLookup teachers(proft, "ABREV", "", "X_EMPLEADO");
    const std::size_t employeeField = proft.fieldIndex("X_EMPLEADO");
    const std::size_t takingOfficeField = proft.fieldIndex("F_TOMAPOS");

    struct Carried {
        std::size_t firstRow, sections = 0, activities = 0;
        FindingKind kind;
        std::string finding;
    };
    std::map<std::tuple<std::string, std::string, std::string>, Carried> byTeacher;
    std::vector<const Carried*> order;
    for (std::size_t t = 0; t < plan.teachers.size(); ++t) {
        const ResultPlan::Teacher& teacher = plan.teachers[t];
        const std::string& employee = plan.texts[teacher.employee];
        const std::string& takingOffice = plan.texts[teacher.takingOffice];
        const std::string& code = plan.teacherCodes[t];
        if (employee.empty())
            continue;
        std::string finding;
        FindingKind kind = FindingKind::TeacherChanged;
        if (const std::optional<std::size_t> documented = teachers.firstRow(code)) {
            const std::string_view documentEmployee = proft.text(*documented, employeeField);
            const std::string_view documentTakingOffice = proft.text(*documented, takingOfficeField);
            if (documentEmployee != employee || documentTakingOffice != takingOffice)
                finding = "el profesor " + quotedText(code) + " es X_EMPLEADO " + quotedText(employee)
                    + " con F_TOMAPOS " + quotedText(takingOffice) + " en las tablas y X_EMPLEADO "
                    + quotedText(documentEmployee) + " con F_TOMAPOS " + quotedText(documentTakingOffice)
                    + " en el documento";
        } else if (!teachers.holds(employee)) {
            kind = FindingKind::EmployeeUnknown;
            finding = "X_EMPLEADO " + quotedText(employee) + " (profesor " + quotedText(code)
                + ") no está en PROFESORES del documento";
        }
        if (finding.empty())
            continue;
        auto [it, first] = byTeacher.try_emplace({code, employee, takingOffice}, Carried{t, 0, 0, kind, {}});
        if (first) {
            it->second.finding = std::move(finding);
            order.push_back(&it->second);
        }
        ++it->second.sections;
        it->second.activities += teacher.activityCount;
    }
    for (const Carried* c : order) {
        findings.push_back({c->kind, "PROFT", c->firstRow + 1,
                            "fila " + std::to_string(c->firstRow + 1) + ": " + c->finding + ": "
                                + (c->sections == 1 ? "lo lleva la sección EMPLEADO_" + std::to_string(c->firstRow + 1)
                                                    : "lo llevan " + std::to_string(c->sections)
                                                          + " secciones de profesor, la primera EMPLEADO_"
                                                          + std::to_string(c->firstRow + 1))
                                + ", con " + counted(c->activities, "actividad", "actividades")});
    }
}

Finding note(FindingKind kind, std::string_view why)
{
    return {kind, "", 0,
            std::string(why) + ": los identificadores del resultado no se comprueban contra el documento"};
}

} // namespace

bool isDriftFinding(const Finding& finding)
{
    return finding.kind == FindingKind::EmployeeUnknown || finding.kind == FindingKind::TeacherChanged
        || finding.kind == FindingKind::IdentifierUnknown || finding.kind == FindingKind::CodeChanged;
}

namespace {

std::vector<Finding> checkWith(const ResultPlan& plan, const CollectedSections& document, ExportImageBuilder& builder)
{
    if (document.failure)
        return {note(FindingKind::SectionsUnreadable, "Las secciones del documento no se leen como las leería la exportación ("
                                                + *document.failure + ")")};
    const ServiceSections& sections = document.sections;
    const bool any = sections.materias.present() || sections.profesores.present() || sections.aulas.present()
        || sections.grupos.present() || sections.asignaturas.present() || sections.tramos.present();
    if (!any)
        return {note(FindingKind::NoSections, "El documento no tiene ninguna de las secciones MATERIAS, PROFESORES, "
                                                "AULAS, GRUPOS, ASIGNATURAS y TRAMOS")};
    ExportImage image;
    try {
        image = builder.finish(sections);
    } catch (const std::exception& refusal) {
        return {note(FindingKind::SectionsUnreadable,
                     "La exportación de las secciones del documento se detendría (" + std::string(refusal.what()) + ")")};
    }
    std::vector<Finding> findings;
    if (sections.profesores.present())
        checkTeachers(plan, image, findings);
    checkLookups(plan, image, sections, findings);
    return findings;
}

} // namespace

std::vector<Finding> checkAgainstDocument(const ResultPlan& plan, const CollectedSections& document)
{
    ExportImageBuilder builder(checkedFields());
    return checkWith(plan, document, builder);
}

struct ChosenDocumentImage::Shared {
    ExportImageBuilder builder{checkedFields()};
    std::mutex mutex;
    std::condition_variable handed;
    std::deque<std::pair<SectionEntries ServiceSections::*, SectionEntries>> blocks;
    bool loadEnded = false;

    // Images the blocks waiting; with `untilEnded`, waits for more until the load has ended.
    void imageBlocks(bool untilEnded)
    {
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex);
            if (untilEnded)
                handed.wait(lock, [&] { return !blocks.empty() || loadEnded; });
            if (blocks.empty())
                return;
            auto [section, entries] = std::move(blocks.front());
            blocks.pop_front();
            lock.unlock();
            builder.add(section, entries);
        }
    }
};

ChosenDocumentImage::ChosenDocumentImage() : m_shared(std::make_unique<Shared>()) {}
ChosenDocumentImage::~ChosenDocumentImage() = default;

bool ChosenDocumentImage::takes(SectionEntries ServiceSections::*section) const
{
    return ExportImageBuilder::takesBlocks(section);
}

void ChosenDocumentImage::take(SectionEntries ServiceSections::*section, SectionEntries&& entries)
{
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->blocks.emplace_back(section, std::move(entries));
    }
    m_shared->handed.notify_one();
}

void ChosenDocumentImage::imageWhileLoading()
{
    // Whatever stops it here leaves the blocks to check(), which images them all the same.
    try {
        m_shared->imageBlocks(true);
    } catch (...) {
    }
}

void ChosenDocumentImage::loadEnded()
{
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->loadEnded = true;
    }
    m_shared->handed.notify_all();
}

std::vector<Finding> ChosenDocumentImage::check(const ResultPlan& plan, const CollectedSections& rest)
{
    m_shared->imageBlocks(false);
    return checkWith(plan, rest, m_shared->builder);
}

SectionValuesKept valuesTheCheckReads()
{
    const ImageFields fields = checkedFields();
    SectionValuesKept kept;
    for (const CheckedTable& table : kCheckedTables) {
        if (table.fieldAt.empty())
            continue;
        const std::vector<std::string_view>& names = fields.*table.fields;
        ValuesKept values = ValuesKept::only({});
        values.datos = false; // the conversion reads this section by position
        for (std::size_t position = 0; position < table.fieldAt.size(); ++position) {
            const std::string_view field = table.fieldAt[position];
            const auto def = std::find_if(table.layout->begin(), table.layout->end(),
                                          [&](const FieldDef& f) { return f.name == field; });
            // A number can refuse the document (a minutes text that is no integer), so it is read too.
            if (std::find(names.begin(), names.end(), field) != names.end()
                || (def != table.layout->end() && def->type != FieldType::Text))
                values.positions |= std::uint64_t{1} << position;
        }
        // A room without a code takes its identifier as code (roomCode): ABREV needs position 0 too.
        if (table.table == "AULAT" && std::find(names.begin(), names.end(), "ABREV") != names.end())
            values.positions |= 1;
        kept.*table.values = values;
    }
    return kept;
}

} // namespace enlazio
