// SPDX-License-Identifier: MIT
// Purpose: the table walk of the import run: PROFT, each teacher's SOLUC rows and the five lookups, into a plan.
#include "import/result_plan.h"

#include "import/table_lookups.h"
#include "import/timetable_checks.h"
#include "import/timetable_drawing.h"
#include "text/codepage.h"
#include "outcome/counted.h"
#include "text/day_letters.h"
#include "outcome/error.h"
#include "xml/xml_support.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace fs = std::filesystem;

namespace enlazio {
namespace {

using namespace table_lookups;

// The order the walk opens its tables in, ASIGT left for the first activity, and closes them:
// the first table missing or locked is the one the run's error names.
constexpr Table kOpenOrder[] = {Table::Timetable, Table::Groups, Table::Teachers, Table::Rooms, Table::Subjects,
                                Table::Slots};
constexpr Table kCloseOrder[] = {Table::Timetable, Table::Groups,   Table::Teachers,   Table::Rooms,
                                 Table::Subjects,  Table::Slots, Table::Assignments};

// Closes the seven components in their fixed order when the walk leaves, also by an error,
// so that a later export run finds every table free.
class ClosesTables {
public:
    explicit ClosesTables(ImportTables& tables) : m_tables(tables) {}
    ClosesTables(const ClosesTables&) = delete;
    ClosesTables& operator=(const ClosesTables&) = delete;
    ~ClosesTables()
    {
        for (const Table table : kCloseOrder) {
            try {
                m_tables[table].close();
            } catch (...) {
                // A close that fails must neither hide the run's own error nor skip the other tables.
            }
        }
    }

private:
    ImportTables& m_tables;
};

constexpr std::uint32_t kNotYet = std::numeric_limits<std::uint32_t>::max();

// A table's key fields, as a lookup takes them.
std::vector<std::string> keyOf(Table table)
{
    const auto& [first, second] = tableModel(table).key;
    std::vector<std::string> fields{std::string(first)};
    if (!second.empty())
        fields.emplace_back(second);
    return fields;
}

// "el aula 'A9' no está en AULAT: X_DEPCENTRO quedará vacío".
std::string unmatched(Table table, std::string_view code)
{
    const TableModel& model = tableModel(table);
    return std::string(model.noun) + " " + quotedText(code) + " no está en " + std::string(model.name) + ": "
        + std::string(model.unmatched);
}

// SOLUC rows that match nothing, one finding per kind and code however many rows share it:
// a million rows with one unknown room make one line, not a million.
class UnmatchedRows {
public:
    void setQuiet(bool quiet) { m_quiet = quiet; }

    void note(FindingKind kind, std::string_view code, std::size_t row,
              const std::function<std::string()>& describe)
    {
        if (m_quiet)
            return;
        m_key.assign(findingKindName(kind));
        m_key += '\0';
        m_key += code;
        const auto [it, first] = m_index.try_emplace(m_key, m_pending.size());
        if (first)
            m_pending.push_back({kind, describe(), row, 0});
        ++m_pending[it->second].rows;
    }

    void appendTo(std::vector<Finding>& findings) const
    {
        for (const Pending& p : m_pending)
            findings.push_back({p.kind, tableName(Table::Timetable), p.firstRow + 1,
                                "fila " + std::to_string(p.firstRow + 1)
                                    + (p.rows > 1 ? " y " + std::to_string(p.rows - 1)
                                                        + (p.rows == 2 ? " más" : " más con el mismo código")
                                                  : std::string())
                                    + ": " + p.what});
    }

private:
    struct Pending {
        FindingKind kind;
        std::string what;
        std::size_t firstRow, rows;
    };
    bool m_quiet = false;
    std::string m_key;
    std::unordered_map<std::string, std::size_t> m_index;
    std::vector<Pending> m_pending;
};

// Everything the teacher loop needs, opened and prepared once per run.
class Planner {
public:
    Planner(ImportTables& tables, const fs::path& exchange) : m_tables(tables), m_exchange(exchange), m_drawing(tables) {}

    ResultPlan plan()
    {
        TableComponent& profesor = m_tables[Table::Teachers];
        std::size_t unplaced = 0, firstUnplaced = 0;
        std::size_t teacherRow = 0;
        for (profesor.first(); !profesor.eof(); profesor.next(), ++teacherRow) {
            const std::string employee = profesor.asString("X_EMPLEADO");
            const std::string takingOffice = profesor.asString("F_TOMAPOS");
            ResultPlan::Teacher teacher{};
            teacher.employee = store(employee);
            teacher.takingOffice = store(takingOffice);
            teacher.firstActivity = m_activityCount;

            const std::string teacherCode = profesor.asString("ABREV");
            m_teacherNumber = m_plan.teachers.size() + 1;
            // A second teacher of the same code walks the same rows again: they were told once.
            const bool again = m_firstTeacherOf.contains(teacherCode);
            m_unmatched.setQuiet(again);
            m_drawing.teacher(teacherRow, teacherCode);
            for (const std::uint32_t row : m_solucRows.rowsOf(teacherCode)) {
                // Rows Aularis could not place carry day 0; they take no number.
                if (m_solucDia.integerAt(row) == 0) {
                    if (!again && (unplaced++ == 0 || row < firstUnplaced))
                        firstUnplaced = row;
                    if (!again)
                        m_drawing.leftOut(leftOutRow(row, FindingKind::RowsNotPlaced, "DIA 0: sin colocar en el horario"));
                    continue;
                }
                activity(row);
                ++m_activityCount;
            }
            teacher.activityCount = m_activityCount - teacher.firstActivity;
            m_plan.teachers.push_back(teacher);
            m_plan.teacherCodes.push_back(teacherCode);
            teacherFindings(teacherRow, teacherCode, employee, teacher.activityCount);
        }
        m_unmatched.appendTo(m_plan.findings);
        solucFindings(unplaced, firstUnplaced);
        listLookedUp();
        m_plan.timetable = m_drawing.take();
        giveIdentifiers();
        // PROFT's first, then SOLUC's, each by row.
        std::stable_sort(m_plan.findings.begin(), m_plan.findings.end(), [](const Finding& a, const Finding& b) {
            const std::string_view teachers = tableName(Table::Teachers);
            return std::pair(a.table != teachers, a.position) < std::pair(b.table != teachers, b.position);
        });
        // The clashes last: they are about the timetable as a whole, not a row that matches nothing.
        checkTimetable(*m_plan.timetable, m_plan.findings);
        return std::move(m_plan);
    }

private:
    // A SOLUC row as the report lists what stays out of the result.
    Timetable::LeftOut leftOutRow(std::size_t row, FindingKind why, std::string reason)
    {
        return {row,
                m_solucProf.textAt(row),
                m_solucAsig.textAt(row),
                m_solucCodgrupo.textAt(row),
                m_solucAula.textAt(row),
                m_solucDia.textAt(row),
                m_solucHora.textAt(row),
                why,
                std::move(reason)};
    }

    // Who carries what a looked-up row gave: counted per row, never per activity, so that a
    // million activities cost nothing more than their count.
    struct Use {
        std::uint32_t activities = 0, teachers = 0, firstTeacher = 0, lastTeacher = 0;
    };

    void use(Table lookup, std::size_t row, const TableComponent& table)
    {
        std::vector<Use>& uses = m_uses[lookup];
        if (uses.empty())
            uses.resize(table.rowCount());
        Use& u = uses[row];
        ++u.activities;
        const auto teacher = static_cast<std::uint32_t>(m_teacherNumber);
        if (u.lastTeacher != teacher) {
            ++u.teachers;
            if (u.firstTeacher == 0)
                u.firstTeacher = teacher;
            u.lastTeacher = teacher;
        }
    }

    // The rows used, each with its key read back and the identifier it gave.
    void listLookedUp()
    {
        const std::pair<Table, const std::vector<std::uint32_t>&> sources[] = {
            {Table::Subjects, m_activityCodeOf}, {Table::Slots, m_slotCodeOf}, {Table::Rooms, m_roomIdOf},
            {Table::Groups, m_unitIdOf},         {Table::Assignments, m_groupSubjectOf},
        };
        for (const auto& [lookup, identifierOf] : sources) {
            const TableComponent& table = m_tables[lookup];
            const auto& [key, second] = tableModel(lookup).key;
            const std::vector<Use>& uses = m_uses[lookup];
            for (std::size_t row = 0; row < uses.size(); ++row) {
                const Use& u = uses[row];
                if (u.activities == 0)
                    continue;
                m_plan.lookedUp.push_back({lookup, row, table.textAt(row, table.fieldIndex(key)),
                                           !second.empty() ? table.textAt(row, table.fieldIndex(second)) : std::string(),
                                           identifierOf[row], u.activities, u.teachers, u.firstTeacher});
            }
        }
    }

    void teacherFindings(std::size_t row, const std::string& code, const std::string& employee, std::size_t activities)
    {
        const std::string where = "fila " + std::to_string(row + 1) + ": ";
        const auto [earlier, first] = m_firstTeacherOf.try_emplace(code, row);
        if (!first)
            m_plan.findings.push_back({FindingKind::TeacherRepeated, tableName(Table::Teachers), row + 1,
                                       where + "ABREV " + quotedText(code) + " repite el de la fila "
                                           + std::to_string(earlier->second + 1)
                                           + ": las dos secciones de profesor llevarán las mismas "
                                           + std::to_string(activities) + " actividades"});
        else if (activities == 0)
            m_plan.findings.push_back({FindingKind::TeacherWithoutRows, tableName(Table::Teachers), row + 1,
                                       where + "el profesor " + quotedText(code) + " (X_EMPLEADO " + quotedText(employee)
                                           + ") no tiene clases colocadas en SOLUC: su sección irá sin actividades"});
    }

    // Rows no teacher took, and rows never placed: neither reaches the result.
    void solucFindings(std::size_t unplaced, std::size_t firstUnplaced)
    {
        if (m_tables[Table::Timetable].rowCount() == 0)
            return;
        struct Orphan {
            std::string code;
            std::size_t firstRow, rows;
        };
        std::vector<Orphan> orphans;
        try {
            m_solucRows.forEachGroup([&](std::string_view code, std::uint32_t, std::span<const std::uint32_t> rows) {
                if (m_firstTeacherOf.contains(std::string(code)))
                    return;
                orphans.push_back({std::string(code), rows.front(), rows.size()});
                for (const std::uint32_t row : rows)
                    m_drawing.leftOut(leftOutRow(row, FindingKind::TeacherUnknown, "el profesor no está en PROFT"));
            });
        } catch (const Error&) {
            return; // a SOLUC without PROF: the walk never needed it, and the findings do not fail for it
        }
        std::sort(orphans.begin(), orphans.end(), [](const Orphan& a, const Orphan& b) { return a.firstRow < b.firstRow; });
        for (const Orphan& o : orphans)
            m_plan.findings.push_back({FindingKind::TeacherUnknown, tableName(Table::Timetable), o.firstRow + 1,
                                       "fila " + std::to_string(o.firstRow + 1) + ": el profesor " + quotedText(o.code)
                                           + " de " + counted(o.rows, "fila", "filas")
                                           + " no está en PROFT: sus clases no pasan al resultado"});
        if (unplaced > 0)
            m_plan.findings.push_back({FindingKind::RowsNotPlaced, tableName(Table::Timetable), firstUnplaced + 1,
                                       "fila " + std::to_string(firstUnplaced + 1) + ": "
                                           + counted(unplaced, "fila tiene", "filas tienen")
                                           + " DIA 0 (sin colocar) y no pasan al resultado"});
    }

    // A text that goes into the result: checked here, where the value would be written.
    std::uint32_t store(std::string text)
    {
        if (text.empty())
            return ResultPlan::kEmpty;
        if (!xml::isSavableText(text))
            xml::throwUnsavableText(text, "<salida>");
        m_plan.texts.push_back(std::move(text));
        return static_cast<std::uint32_t>(m_plan.texts.size() - 1);
    }

    // A text of a looked-up row, stored the first time that row gives it.
    std::uint32_t storeOnce(std::vector<std::uint32_t>& cache, const TableComponent& table, std::size_t row,
                            LazyField& field)
    {
        if (cache.empty())
            cache.assign(table.rowCount(), kNotYet);
        if (cache[row] == kNotYet) {
            std::string text = field.textAt(row);
            cache[row] = store(std::move(text));
        }
        return cache[row];
    }

    // What the result takes from each row an activity matched, once the walk is done: the
    // activities themselves hold only the entries and rows.
    void giveIdentifiers()
    {
        Timetable& t = *m_plan.timetable;
        const auto give = [](std::vector<Timetable::Entry>& entries, const std::vector<std::uint32_t>& ofRow,
                             std::uint32_t unmatched) {
            for (Timetable::Entry& entry : entries)
                entry.identifier = entry.row == Timetable::kNoRow ? unmatched : ofRow[entry.row];
        };
        give(t.subjects, m_activityCodeOf, ResultPlan::kDefaultActivityCode);
        give(t.rooms, m_roomIdOf, ResultPlan::kEmpty);
        give(t.groups, m_unitIdOf, ResultPlan::kEmpty);
        m_plan.slotDay = std::move(m_slotDayOf);
        m_plan.slotCode = std::move(m_slotCodeOf);
        m_plan.assignmentSubject = std::move(m_groupSubjectOf);
    }

    // One SOLUC row that reaches the result: its lookups, each text it will write checked and
    // stored once per row that gives it, and its record drawn.
    void activity(std::size_t row)
    {
        const std::string_view subject = m_solucAsig.textAt(row, m_subjectScratch);
        const std::optional<std::size_t> subjectMatch = m_subjects.find(subject);
        if (auto match = subjectMatch) {
            if (m_activityCodeOf.empty())
                m_activityCodeOf.assign(m_tables[Table::Subjects].rowCount(), kNotYet);
            std::uint32_t& code = m_activityCodeOf[*match];
            if (code == kNotYet) {
                std::string materia = m_subjectMateria.textAt(*match);
                code = materia.starts_with('G') ? store(std::move(materia))
                                                : ResultPlan::kDefaultActivityCode;
            }
            use(Table::Subjects, *match, m_tables[Table::Subjects]);
        } else if (!subject.empty()) {
            m_unmatched.note(FindingKind::SubjectUnknown, subject, row, [&] {
                return unmatched(Table::Subjects, subject);
            });
        }

        std::string key;
        slotKeyOf(m_solucDia.textAt(row, m_dayScratch), m_solucHora.integerAt(row), key);
        const std::optional<std::size_t> slotMatch = m_slots.find(key);
        if (auto match = slotMatch) {
            // Both read before either is written, as the day and the slot code always were.
            if (m_slotDayOf.empty()) {
                m_slotDayOf.assign(m_tables[Table::Slots].rowCount(), kNotYet);
                m_slotCodeOf.assign(m_tables[Table::Slots].rowCount(), kNotYet);
            }
            if (m_slotDayOf[*match] == kNotYet) {
                std::string day = m_slotDia.textAt(*match);
                std::string code = m_slotCoddiho.textAt(*match);
                m_slotDayOf[*match] = store(std::move(day));
                m_slotCodeOf[*match] = store(std::move(code));
            }
            use(Table::Slots, *match, m_tables[Table::Slots]);
        } else {
            m_unmatched.note(FindingKind::SlotUnknown, key, row, [&] {
                return "DIA " + quotedText(m_solucDia.textAt(row)) + " y HORA " + std::to_string(m_solucHora.integerAt(row))
                    + " no tienen tramo " + quotedText(key) + " en " + std::string(tableName(Table::Slots)) + ": "
                    + std::string(tableModel(Table::Slots).unmatched);
            });
        }

        const std::string_view room = m_solucAula.textAt(row, m_roomScratch);
        const std::optional<std::size_t> roomMatch = m_rooms.find(room);
        if (auto match = roomMatch) {
            storeOnce(m_roomIdOf, m_tables[Table::Rooms], *match, m_roomDepcentro);
            use(Table::Rooms, *match, m_tables[Table::Rooms]);
        } else if (!room.empty())
            m_unmatched.note(FindingKind::RoomUnknown, room, row, [&] {
                return unmatched(Table::Rooms, room);
            });

        const std::string_view group = m_solucCodgrupo.textAt(row, m_groupScratch);
        const std::optional<std::size_t> groupMatch = m_groups.find(group);
        if (auto match = groupMatch) {
            storeOnce(m_unitIdOf, m_tables[Table::Groups], *match, m_groupUnidad);
            use(Table::Groups, *match, m_tables[Table::Groups]);
        } else if (!group.empty())
            m_unmatched.note(FindingKind::GroupUnknown, group, row, [&] {
                return unmatched(Table::Groups, group);
            });

        // ASIGT is opened only once an activity needs it.
        m_tables[Table::Assignments].open(m_exchange);
        const std::optional<std::size_t> assignmentMatch = m_assignments.find(subject, group);
        if (auto match = assignmentMatch) {
            storeOnce(m_groupSubjectOf, m_tables[Table::Assignments], *match, m_assignmentMateria);
            use(Table::Assignments, *match, m_tables[Table::Assignments]);
        } else if (!subject.empty() || !group.empty())
            m_unmatched.note(FindingKind::AssignmentUnknown, std::to_string(subject.size()) + ":" + std::string(subject)
                                 + std::string(group), row, [&] {
                const TableModel& assignments = tableModel(Table::Assignments);
                return "la asignatura " + quotedText(subject) + " con el grupo " + quotedText(group) + " no está en "
                    + std::string(assignments.name) + ": " + std::string(assignments.unmatched);
            });
        m_drawing.activity(row, {subjectMatch, subject}, {slotMatch, key}, {roomMatch, room}, {groupMatch, group},
                                assignmentMatch);
    }

    ImportTables& m_tables;
    const fs::path& m_exchange;
    ResultPlan m_plan;
    UnmatchedRows m_unmatched;
    std::unordered_map<std::string, std::size_t> m_firstTeacherOf; // teacher code -> its first PROFT row

    SolucByTeacher m_solucRows{m_tables[Table::Timetable]};
    LazyField m_solucProf{m_tables[Table::Timetable], "PROF"};
    LazyField m_solucDia{m_tables[Table::Timetable], "DIA"};
    LazyField m_solucHora{m_tables[Table::Timetable], "HORA"};
    LazyField m_solucAsig{m_tables[Table::Timetable], "ASIG"};
    LazyField m_solucAula{m_tables[Table::Timetable], "AULA"};
    LazyField m_solucCodgrupo{m_tables[Table::Timetable], "CODGRUPO"};

    Lookup m_subjects{m_tables[Table::Subjects], keyOf(Table::Subjects)};
    LazyField m_subjectMateria{m_tables[Table::Subjects], tableModel(Table::Subjects).identifier};
    Lookup m_slots{m_tables[Table::Slots], keyOf(Table::Slots)};
    LazyField m_slotDia{m_tables[Table::Slots], "DIA"};
    LazyField m_slotCoddiho{m_tables[Table::Slots], tableModel(Table::Slots).identifier};
    Lookup m_rooms{m_tables[Table::Rooms], keyOf(Table::Rooms)};
    LazyField m_roomDepcentro{m_tables[Table::Rooms], tableModel(Table::Rooms).identifier};
    Lookup m_groups{m_tables[Table::Groups], keyOf(Table::Groups)};
    LazyField m_groupUnidad{m_tables[Table::Groups], tableModel(Table::Groups).identifier};
    Lookup m_assignments{m_tables[Table::Assignments], keyOf(Table::Assignments)};
    LazyField m_assignmentMateria{m_tables[Table::Assignments], tableModel(Table::Assignments).identifier};

    // Where a key read from SOLUC is kept when the table cannot lend it.
    std::string m_subjectScratch, m_dayScratch, m_roomScratch, m_groupScratch;
    // Per looked-up row, the text it gives, once read.
    std::vector<std::uint32_t> m_activityCodeOf, m_slotDayOf, m_slotCodeOf, m_roomIdOf, m_unitIdOf, m_groupSubjectOf;
    std::size_t m_teacherNumber = 0; // EMPLEADO_n of the teacher being walked
    std::size_t m_activityCount = 0;
    PerSection<std::vector<Use>> m_uses; // per looked-up table, per row
    TimetableDrawing m_drawing; // the compact timetable the checks and the report read
};

} // namespace

namespace {

template <std::size_t... I>
std::array<TableComponent, kTableCount> components(std::index_sequence<I...>)
{
    return {TableComponent(std::string(tableModel(static_cast<Table>(I)).component),
                           std::string(tableModel(static_cast<Table>(I)).name))...};
}

} // namespace

ImportTables::ImportTables() : PerTable<TableComponent>{components(std::make_index_sequence<kTableCount>{})} {}

ResultPlan planResult(ImportTables& tables, const fs::path& exchange)
{
    ClosesTables closeAtEnd(tables);
    for (const Table table : kOpenOrder)
        tables[table].open(exchange);
    Planner planner(tables, exchange);
    return planner.plan();
}

} // namespace enlazio
