// SPDX-License-Identifier: MIT
// Purpose: the identifiers an import's result will carry, checked against the sections of the chosen document.
#include "import/drift_check.h"

#include "dbase/first_rows.h"
#include "export/table_image.h"
#include "text/codepage.h"
#include "outcome/counted.h"
#include "xml/result_names.h"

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


// Who carries an identifier: "lo llevan 12 actividades de 3 secciones de profesor, la primera EMPLEADO_2".
std::string carriers(std::size_t activities, std::size_t teachers, std::size_t firstTeacher)
{
    // The verb is singular only when activities + teachers is 2, as with one activity in one
    // section (1 + 1); any other sum takes "lo llevan".
    return (activities + teachers == 2 ? "lo lleva " : "lo llevan ") + counted(activities, "actividad", "actividades")
        + " de " + counted(teachers, "sección", "secciones") + " de profesor, la primera "
        + std::string(result_names::kTeacherPrefix) + std::to_string(firstTeacher);
}

// One of the document's tables as an export would write it: the first row of each key, as
// the import looks codes up, and every identifier it holds. Views into the table's image.
class ImageLookup {
public:
    // The identifier field is resolved once here, and the first-row index is built over every row.
    // An empty `second` gives a key of one field, and those rows then carry an empty second text.
    // The table is held by reference, so the image must outlive the lookup.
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
        // With the default empty `second`, this matches rows of a one-field key, because KeyOfRow
        // gives them an empty second text.
        return m_firstRows.find(RowKey{code, second});
    }
    // What the document gives for the code, in that row.
    std::optional<std::string_view> identifierOf(std::string_view code, std::string_view second) const
    {
        const std::optional<std::size_t> row = firstRow(code, second);
        // The result is empty when no row has the key; otherwise it is the identifier of the first
        // such row, as a view into the image.
        return row ? std::optional<std::string_view>(m_table.text(*row, m_identifierField)) : std::nullopt;
    }
    // Asked only of an identifier whose code the document lacks: gathered at the first question.
    bool holds(std::string_view identifier) const
    {
        // The set is filled on the first call and reused afterwards, so a table whose looked-up
        // codes all resolve is never scanned for it. It is mutable so that this const method can
        // fill it.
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
        // This projects a row onto its RowKey for FirstRows. The table is held as a pointer so
        // that the functor can be copied.
        RowKey operator()(std::size_t row) const
        {
            return {table->text(row, first), second ? table->text(row, *second) : std::string_view()};
        }
    };

    const TableImage& m_table;
    std::size_t m_identifierField;
    FirstRows<KeyOfRow> m_firstRows;
    // These are views into the image's texts, so they stay valid only while the image does.
    mutable std::unordered_set<std::string_view> m_identifiers;
    mutable bool m_identifiersGathered = false;
};

// The tables the import looks codes up in, in the order the check reports them.
constexpr Table kLookedUpTables[] = {Table::Subjects, Table::Slots, Table::Rooms, Table::Groups, Table::Assignments};

// The fields the check reads of each table, from the model.
ImageFields checkedFields()
{
    // Each exported table maps to the fields the check reads from it, so that the builder knows
    // which fields to keep.
    ImageFields fields;
    for (const Table table : kExportedTables)
        fields[table] = enlazio::checkedFields(table);
    return fields;
}

// "la asignatura 'MAT'"; with the group, "la asignatura 'MAT' con el grupo '1A'".
std::string codeOf(const ResultPlan::LookedUp& code)
{
    std::string text = std::string(tableModel(code.table).noun) + " " + quotedText(code.code);
    // Assignments are keyed by code and group, so the group is named with the code.
    if (code.table == Table::Assignments)
        text += " con el grupo " + quotedText(code.second);
    return text;
}

// The plan's looked-up codes are walked once per table in kLookedUpTables. Only the codes of that
// table are checked against a lookup built on its image. Findings therefore come grouped by table
// in that order, and within a table they keep the plan's order.
void checkLookups(const ResultPlan& plan, const ExportImage& image, const ServiceSections& sections,
                  std::vector<Finding>& findings)
{
    for (const Table table : kLookedUpTables) {
        if (!sections[table].present())
            continue; // a section the document lacks says nothing about what it holds
        const TableModel& source = tableModel(table);
        // An empty key[1] gives a lookup by key[0] alone.
        const ImageLookup lookup(image[table], source.key[0], source.key[1], source.identifier);
        for (const ResultPlan::LookedUp& code : plan.lookedUp) {
            if (code.table != table)
                continue;
            // code.identifier is a text number, so the identifier's text is read from plan.texts.
            const std::string& identifier = plan.texts[code.identifier];
            // The activity code a subject falls back on is the service's own, not the tables'.
            if (identifier.empty() || code.identifier == ResultPlan::kDefaultActivityCode
                || (table == Table::Subjects && identifier == plan.texts[ResultPlan::kDefaultActivityCode]))
                continue;
            const std::optional<std::string_view> documents = lookup.identifierOf(code.code, code.second);
            // When the document has the code, its identifier must equal the plan's. When it lacks
            // the code, it is enough that the identifier appears in any row. For example, if 'MAT'
            // is absent but its identifier sits on another row, there is no finding; if 'MAT' is
            // present with a different identifier, the result is CodeChanged.
            if (documents ? *documents == identifier : lookup.holds(identifier))
                continue;
            // The plan's rows are counted from zero, while messages and findings count from one.
            const std::string where = "fila " + std::to_string(code.row + 1) + ": ";
            const std::string who = carriers(code.activities, code.teachers, code.firstTeacher);
            if (documents) {
                findings.push_back({FindingKind::CodeChanged, source.name, code.row + 1,
                                    where + codeOf(code) + " da " + std::string(source.dato) + " "
                                        + quotedText(identifier) + " en las tablas y " + quotedText(*documents)
                                        + " en el documento: " + who});
            } else {
                // The code is absent and no row holds the identifier.
                findings.push_back({FindingKind::IdentifierUnknown, source.name, code.row + 1,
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
    const TableImage& teachersImage = image[Table::Teachers];
    const TableModel& model = tableModel(Table::Teachers);
    // Teacher codes are looked up with the default empty second text, as firstRow(code) passes no
    // group.
    const ImageLookup teachers(teachersImage, model.key[0], model.key[1], model.identifier);
    const std::size_t employeeField = teachersImage.fieldIndex("X_EMPLEADO");
    const std::size_t takingOfficeField = teachersImage.fieldIndex("F_TOMAPOS");

    // firstRow is the plan index of the first teacher section with the triple. It gives both the
    // reported row and the section's name.
    struct Carried {
        std::size_t firstRow, sections = 0, activities = 0;
        FindingKind kind;
        std::string finding;
    };
    // Sections that share code, employee and taking-office date merge into one finding. std::map
    // nodes do not move on insertion, so the pointers kept in `order` stay valid. `order` keeps
    // the findings in the order they were first met.
    std::map<std::tuple<std::string, std::string, std::string>, Carried> byTeacher;
    std::vector<const Carried*> order;
    for (std::size_t t = 0; t < plan.teachers.size(); ++t) {
        const ResultPlan::Teacher& teacher = plan.teachers[t];
        const std::string& employee = plan.texts[teacher.employee];
        const std::string& takingOffice = plan.texts[teacher.takingOffice];
        const std::string& code = plan.teacherCodes[t];
        // A section without X_EMPLEADO is not checked.
        if (employee.empty())
            continue;
        std::string finding;
        FindingKind kind = FindingKind::TeacherChanged;
        // If the code is documented, its first row must give the same X_EMPLEADO and F_TOMAPOS. If
        // it is not, the employee must still appear as the table's identifier on some row.
        if (const std::optional<std::size_t> documented = teachers.firstRow(code)) {
            const std::string_view documentEmployee = teachersImage.text(*documented, employeeField);
            const std::string_view documentTakingOffice = teachersImage.text(*documented, takingOfficeField);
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
        // Only the first section of a triple stores the text and takes its place in `order`; every
        // later one only adds to the counts. For example, three sections with 4, 5 and 6
        // activities give one finding with 3 sections and 15 activities, reported at the first
        // one's row.
        auto [it, first] = byTeacher.try_emplace({code, employee, takingOffice}, Carried{t, 0, 0, kind, {}});
        if (first) {
            it->second.finding = std::move(finding);
            order.push_back(&it->second);
        }
        ++it->second.sections;
        it->second.activities += teacher.activityCount;
    }
    for (const Carried* c : order) {
        // The section named is the first one, by the prefix and its one-based plan index, which is
        // also the reported row.
        findings.push_back({c->kind, tableName(Table::Teachers), c->firstRow + 1,
                            "fila " + std::to_string(c->firstRow + 1) + ": " + c->finding + ": "
                                + (c->sections == 1 ? "lo lleva la sección "
                                                          + std::string(result_names::kTeacherPrefix)
                                                          + std::to_string(c->firstRow + 1)
                                                    : "lo llevan " + std::to_string(c->sections)
                                                          + " secciones de profesor, la primera "
                                                          + std::string(result_names::kTeacherPrefix)
                                                          + std::to_string(c->firstRow + 1))
                                + ", con " + counted(c->activities, "actividad", "actividades")});
    }
}

Finding note(FindingKind kind, std::string_view why)
{
    // A note has no table and row 0. It says that the comparison did not run, and why.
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

// Each early return gives exactly one note and no drift findings. Otherwise teacher findings come
// before lookup findings.
std::vector<Finding> checkWith(const ResultPlan& plan, const CollectedSections& document, ExportImageBuilder& builder)
{
    if (document.failure)
        return {note(FindingKind::SectionsUnreadable, "Las secciones del documento no se leen como las leería la exportación ("
                                                + *document.failure + ")")};
    const ServiceSections& sections = document.sections;
    const bool any = std::any_of(sections.begin(), sections.end(), [](const SectionEntries& s) { return s.present(); });
    if (!any)
        return {note(FindingKind::NoSections, "El documento no tiene ninguna de las secciones MATERIAS, PROFESORES, "
                                                "AULAS, GRUPOS, ASIGNATURAS y TRAMOS")};
    ExportImage image;
    try {
        // An exception from finish becomes a note carrying its message, in place of a failed
        // check.
        image = builder.finish(sections);
    } catch (const std::exception& refusal) {
        return {note(FindingKind::SectionsUnreadable,
                     "La exportación de las secciones del documento se detendría (" + std::string(refusal.what()) + ")")};
    }
    std::vector<Finding> findings;
    // checkLookups skips absent sections itself, but the teacher check needs this test here.
    if (sections[Table::Teachers].present())
        checkTeachers(plan, image, findings);
    checkLookups(plan, image, sections, findings);
    return findings;
}

} // namespace

std::vector<Finding> checkAgainstDocument(const ResultPlan& plan, const CollectedSections& document)
{
    // This builder takes no blocks before finish. ChosenDocumentImage shares checkWith but feeds
    // its own builder block by block first.
    ExportImageBuilder builder(checkedFields());
    return checkWith(plan, document, builder);
}

// The mutex guards `blocks` and `loadEnded`, which the load's thread and the imaging thread share.
// `builder` is touched outside the lock, only by whichever thread runs imageBlocks.
struct ChosenDocumentImage::Shared {
    ExportImageBuilder builder{checkedFields()};
    std::mutex mutex;
    std::condition_variable handed;
    std::deque<std::pair<Table, SectionEntries>> blocks;
    bool loadEnded = false;

    // Images the blocks waiting; with `untilEnded`, waits for more until the load has ended.
    void imageBlocks(bool untilEnded)
    {
        // Each block is taken under the lock, and the lock is released before builder.add. This
        // lets the load keep handing off while a block is being imaged.
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex);
            if (untilEnded)
                handed.wait(lock, [&] { return !blocks.empty() || loadEnded; });
            // Without `untilEnded` this never waits: it images what is queued and returns.
            if (blocks.empty())
                return;
            auto [section, entries] = std::move(blocks.front());
            blocks.pop_front();
            lock.unlock();
            builder.add(section, entries);
        }
    }
};

// Shared lives on the heap so that the mutex, queue and builder stay out of the header.
ChosenDocumentImage::ChosenDocumentImage() : m_shared(std::make_unique<Shared>()) {}
ChosenDocumentImage::~ChosenDocumentImage() = default;

bool ChosenDocumentImage::takes(Table section) const
{
    return ExportImageBuilder::takesBlocks(section);
}

void ChosenDocumentImage::take(Table section, SectionEntries&& entries)
{
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        // The entries are moved into the queue. The imaging thread moves them out again before
        // adding them.
        m_shared->blocks.emplace_back(section, std::move(entries));
    }
    // Notifying after the lock is released spares the woken thread from blocking at once on the
    // mutex.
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
        // The flag is set under the lock so that the wait's predicate cannot miss it between its
        // test and its sleep.
        m_shared->loadEnded = true;
    }
    m_shared->handed.notify_all();
}

std::vector<Finding> ChosenDocumentImage::check(const ResultPlan& plan, const CollectedSections& rest)
{
    // This images whatever is still queued, which covers blocks left when imageWhileLoading
    // stopped or never ran. The same checkWith then finishes with the builder that already holds
    // the earlier blocks.
    m_shared->imageBlocks(false);
    return checkWith(plan, rest, m_shared->builder);
}

// For each table read by position, this builds a bitmask of the positions whose values the load
// must keep. For example, if positions 0 and 3 are read, the mask is 0b1001, which is 9.
PerSection<ValuesKept> valuesTheCheckReads()
{
    const ImageFields fields = checkedFields();
    PerSection<ValuesKept> kept;
    for (const Table table : kExportedTables) {
        const TableModel& model = tableModel(table);
        if (model.entryFields.empty())
            continue; // its values go by their dato names: kept whole
        const std::vector<std::string_view>& names = fields[table];
        // The mask starts with no positions and gains those the check compares or that hold a
        // value of a type other than Text.
        ValuesKept values = ValuesKept::only({});
        values.datos = false; // the conversion reads this section by position
        for (std::size_t position = 0; position < model.entryFields.size(); ++position) {
            const std::string_view field = model.entryFields[position];
            // This is the field's definition in the layout, if it has one. A field without a
            // definition is kept only if the check compares it.
            const auto def = std::find_if(model.layout->begin(), model.layout->end(),
                                          [&](const FieldDef& f) { return f.name == field; });
            // A number can refuse the document (a minutes text that is no integer), so it is read too.
            if (std::find(names.begin(), names.end(), field) != names.end()
                || (def != model.layout->end() && def->type != FieldType::Text))
                values.positions |= std::uint64_t{1} << position;
        }
        // A room without a code takes its identifier as code (roomCode): ABREV needs position 0 too.
        if (table == Table::Rooms && std::find(names.begin(), names.end(), "ABREV") != names.end())
            values.positions |= 1;
        // Tables skipped above keep the default ValuesKept in `kept`.
        kept[table] = values;
    }
    return kept;
}

} // namespace enlazio
