// SPDX-License-Identifier: MIT
// Purpose: the changes since the earlier result in the report: the section that opens the page, and what the grids say of them.
#include "report/result_changes.h"

#include "outcome/counted.h"
#include "report/timetable_words.h"

#include <string_view>
#include <tuple>
#include <utility>

namespace enlazio {
namespace {

using Index = ActivityChanges::Index;
// kNone marks "no index" throughout: no section, no change, no current teacher.
constexpr Index kNone = ResultComparison::kNone;

// The values of an earlier activity, by their place in EarlierActivity::value.
enum EarlierValue : std::size_t { kActivityCode, kDay, kSlot, kRoom, kGroup, kSubject };

// "2 nuevas, 1 movida, 3 quitadas", the counts that are not 0.
std::string activityCounts(const ResultComparison::Section& s)
{
    std::string words;
    for (const auto& [count, one, many] : {std::tuple(s.added, "nueva", "nuevas"), std::tuple(s.moved, "movida", "movidas"),
                                           std::tuple(s.removed, "quitada", "quitadas")}) {
        if (count == 0)
            continue;
        // Counts of 0 are skipped and the comma goes only between the words, so a section with
        // only removals reads as the removals alone.
        words += (words.empty() ? "" : ", ") + counted(count, one, many);
    }
    return words;
}

// A teacher section as the grids name it, linked to its grid; one the timetable lacks by its identifiers.
void teacher(PageOut& out, const ResultComparison& c, const ResultComparison::Section& s, const Timetable* t)
{
    // A teacher still in the current timetable is linked by its index, matching the grid anchor
    // "profesor-<index>". Otherwise, with no timetable or a gone teacher, the earlier result's
    // X_EMPLEADO and F_TOMAPOS texts name it.
    if (t != nullptr && s.current != kNone && s.current < t->teachers.size()) {
        const Timetable::Entry& e = t->teachers[s.current];
        out << "<a href=\"#profesor-";
        out.number(s.current) << "\">";
        out.text(e.code);
        if (!e.name.empty()) {
            out << " · ";
            out.text(e.name);
        }
        out << "</a>";
        return;
    }
    out << "X_EMPLEADO ";
    out.text(c.texts[s.employee]) << ", F_TOMAPOS ";
    out.text(c.texts[s.takingOffice]);
}

void count(PageOut& out, std::string_view what, std::string_view key, std::size_t n)
{
    // The what and key arguments are written as markup without escaping, so they must be fixed
    // text.
    out << "<dt>" << what << "</dt><dd data-anterior=\"" << key << "\">";
    out.number(n) << "</dd>\n";
}

} // namespace

void writeComparison(PageOut& out, const ResultComparison& c, const Timetable* t)
{
    out << "<section id=\"cambios-anterior\" aria-labelledby=\"titulo-cambios-anterior\">\n"
           "<h2 id=\"titulo-cambios-anterior\">Cambios desde el resultado anterior</h2>\n"
           "<dl class=\"datos\">\n<dt>Resultado anterior</dt><dd id=\"resultado-anterior\">";
    out.text(c.earlier) << "</dd>\n";
    // With no change, the list closes after the earlier result and one sentence replaces the
    // counts and lists.
    if (!c.anyChange()) {
        out << "</dl>\n<p id=\"sin-cambios\">Sin cambios desde el resultado anterior: los mismos profesores, cada uno "
               "con las mismas actividades en los mismos tramos.</p>\n</section>\n";
        return;
    }
    count(out, "Profesores con cambios", "profesores-cambiados", c.teachersChanged);
    count(out, "Profesores nuevos", "profesores-nuevos", c.teachersNew);
    count(out, "Profesores que ya no están", "profesores-quitados", c.teachersGone);
    count(out, "Actividades nuevas", "actividades-nuevas", c.added);
    count(out, "Actividades quitadas", "actividades-quitadas", c.removedCount);
    count(out, "Actividades movidas", "actividades-movidas", c.moved);
    out << "</dl>\n";
    const struct {
        std::string_view id, title;
        bool (*in)(const ResultComparison::Section&);
    } lists[] = {
        {"profesores-cambiados", "Profesores cuya semana ha cambiado",
         [](const ResultComparison::Section& s) { return !s.isNew && !s.gone; }},
        {"profesores-nuevos", "Profesores nuevos", [](const ResultComparison::Section& s) { return s.isNew; }},
        {"profesores-quitados", "Profesores que ya no están", [](const ResultComparison::Section& s) { return s.gone; }},
    };
    for (const auto& list : lists) {
        bool opened = false;
        for (const ResultComparison::Section& s : c.sections) {
            if (!list.in(s))
                continue;
            // Each heading and its <ul> are written at the first matching section, so a list with
            // no members leaves nothing on the page.
            if (!opened)
                out << "<h3>" << list.title << "</h3>\n<ul data-anterior=\"" << list.id << "\">\n";
            opened = true;
            out << "<li>";
            teacher(out, c, s, t);
            const std::string counts = activityCounts(s);
            if (!counts.empty())
                out << ": " << counts;
            out << "</li>\n";
        }
        if (opened)
            out << "</ul>\n";
    }
    out << "</section>\n";
}

ActivityChanges::ActivityChanges(const Timetable& t, const ResultComparison* comparison) : m_comparison(comparison)
{
    if (m_comparison == nullptr)
        return;
    const ResultComparison& c = *m_comparison;
    // Maps each current teacher to its section. Sections whose current index is kNone or out of
    // range, such as gone teachers, get no entry.
    m_sectionOf.assign(t.teachers.size(), kNone);
    for (std::size_t s = 0; s < c.sections.size(); ++s)
        if (c.sections[s].current < m_sectionOf.size())
            m_sectionOf[c.sections[s].current] = static_cast<Index>(s);
    // Left empty when there are no changes, sparing a table as large as all activities.
    if (!c.changes.empty()) {
        m_changeOf.assign(t.activities.size(), kNone);
        for (std::size_t i = 0; i < c.changes.size(); ++i)
            if (c.changes[i].activity < m_changeOf.size())
                m_changeOf[c.changes[i].activity] = static_cast<Index>(i);
    }
    // The removed activities by the teacher section that lost them, in the earlier result's order.
    const auto teacherOf = [&](const ResultComparison::EarlierActivity& a) {
        return a.section < c.sections.size() && c.sections[a.section].current < t.teachers.size()
            ? c.sections[a.section].current
            : kNone;
    };
    // Buckets the removals by teacher with a counting pass. m_removedStart[t + 1] first counts
    // teacher t's removals, and the prefix sum turns the counts into offsets, so teacher t's
    // removals fill m_removed from m_removedStart[t] up to m_removedStart[t + 1]. For example,
    // counts 2, 0, 1 give offsets 0, 2, 2, 3.
    m_removedStart.assign(t.teachers.size() + 1, 0);
    for (const ResultComparison::EarlierActivity& a : c.removed)
        if (const Index teacher = teacherOf(a); teacher != kNone)
            ++m_removedStart[teacher + 1];
    for (std::size_t s = 0; s < t.teachers.size(); ++s)
        m_removedStart[s + 1] += m_removedStart[s];
    m_removed.resize(m_removedStart.back());
    // fill holds one write cursor per teacher, starting at its bucket. Walking c.removed in order
    // keeps the earlier result's order inside each bucket, and removals with no current teacher
    // are dropped.
    std::vector<Index> fill(m_removedStart.begin(), m_removedStart.end() - 1);
    for (std::size_t r = 0; r < c.removed.size(); ++r)
        if (const Index teacher = teacherOf(c.removed[r]); teacher != kNone)
            m_removed[fill[teacher]++] = static_cast<Index>(r);

    // Each day and slot of the earlier result in words once: the slot by the row its X_TRAMO
    // (CODDIHO) has in the grids ("3.º"), or as it is when DIASHORAST no longer has it.
    std::unordered_map<std::string_view, std::string> rowOfCode;
    for (const Timetable::Slot& slot : t.slots) {
        std::string row = rowKeyOf(slot.key);
        // A row made only of digits gets the ordinal mark, "3" becoming "3.º". try_emplace keeps
        // the first slot when a code repeats.
        if (!row.empty() && row.find_first_not_of("0123456789") == std::string::npos)
            row += ".º";
        rowOfCode.try_emplace(slot.code, std::move(row));
    }
    // Words are built for both the places activities were moved from and the places of removed
    // ones, so placeOf finds every place that words and removed ask for. The key packs the day's
    // text index in the high 32 bits and the slot's in the low.
    for (const auto* earlier : {&c.was, &c.removed})
        for (const ResultComparison::EarlierActivity& a : *earlier) {
            const std::uint64_t key = std::uint64_t{a.value[kDay]} << 32 | a.value[kSlot];
            if (m_places.count(key) != 0)
                continue;
            const std::string_view day = c.texts[a.value[kDay]], slot = c.texts[a.value[kSlot]];
            std::string words;
            if (!day.empty()) {
                words = dayName(day);
                words[0] = static_cast<char>(words[0] - 'A' + 'a'); // every name begins with an ASCII capital
            }
            if (!slot.empty()) {
                const auto it = rowOfCode.find(slot);
                words += (words.empty() ? "" : " ") + (it != rowOfCode.end() ? it->second : std::string(slot));
            }
            // The place words are stored already escaped, which is why words and removed can write
            // them as markup.
            m_places.emplace(key, htmlText(words.empty() ? "sin tramo" : words));
        }
}

const std::string& ActivityChanges::placeOf(const ResultComparison::EarlierActivity& a) const
{
    // at() throws for a day and slot pair the constructor did not build.
    return m_places.at(std::uint64_t{a.value[kDay]} << 32 | a.value[kSlot]);
}

void ActivityChanges::words(PageOut& out, Index activity) const
{
    const Index c = changeOf(activity);
    if (c == kNone)
        return;
    const Index from = m_comparison->changes[c].movedFrom;
    // A change with no valid movedFrom is a new activity; otherwise the place it was moved from is
    // named.
    if (from == kNone || from >= m_comparison->was.size()) {
        out << " <span class=cambio>nueva</span>";
        return;
    }
    out << " <span class=cambio>movida desde " << placeOf(m_comparison->was[from]) << "</span>";
}

std::string ActivityChanges::teacherWords(Index teacher) const
{
    // Returns empty text when there is no comparison or the index is out of range, "sin cambios"
    // for a teacher with no section, and "nuevo" for a new one.
    if (m_comparison == nullptr || teacher >= m_sectionOf.size())
        return "";
    if (m_sectionOf[teacher] == kNone)
        return "sin cambios";
    const ResultComparison::Section& s = m_comparison->sections[m_sectionOf[teacher]];
    if (s.isNew)
        return "nuevo";
    const std::string counts = activityCounts(s);
    return counts.empty() ? "con cambios" : "con cambios: " + counts;
}

void ActivityChanges::removed(PageOut& out, Index teacher) const
{
    // The first test covers both the case with no comparison, where m_removedStart is empty, and
    // an out-of-range teacher. Equal bounds mean nothing was removed.
    if (teacher + 1 >= m_removedStart.size() || m_removedStart[teacher] == m_removedStart[teacher + 1])
        return;
    const ResultComparison& c = *m_comparison;
    out << "<p class=quitadas>Quitadas:</p>\n<ul class=quitadas>\n";
    for (Index i = m_removedStart[teacher]; i < m_removedStart[teacher + 1]; ++i) {
        const ResultComparison::EarlierActivity& a = c.removed[m_removed[i]];
        out << "<li data-quitada>" << placeOf(a);
        const char* separator = ": ";
        // Fields come in a fixed order and empty ones are skipped. ": " precedes the first field
        // and ", " each later one, as in "lunes 3.º: X_ACTIVIDAD 12, X_UNIDAD 1A".
        for (const auto& [value, name] : {std::pair(kActivityCode, "X_ACTIVIDAD"), std::pair(kSubject, "X_MATERIAOMC"),
                                          std::pair(kGroup, "X_UNIDAD"), std::pair(kRoom, "X_DEPCENTRO")}) {
            const std::string& text = c.texts[a.value[value]];
            if (text.empty())
                continue;
            out << separator << name << " ";
            out.text(text);
            separator = ", ";
        }
        out << "</li>\n";
    }
    out << "</ul>\n";
}

} // namespace enlazio
