// SPDX-License-Identifier: MIT
// Purpose: the timetable an import's result carries, drawn in the report as grids per teacher, group and room.
#include "report/timetable_grids.h"

#include "report/result_changes.h"
#include "report/timetable_marks.h"
#include "report/timetable_words.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

namespace enlazio {
namespace {

using Index = std::uint32_t;
constexpr Index kNone = Timetable::kNone;

// Columns are the days DIASHORAST names (DIA), Monday first; rows its slots within a day, by
// the slot name after its day letter ("L3" is row "3"), in the order of their numbers.
struct Axes {
    std::vector<std::string> days, rows;
    std::vector<std::size_t> rowSlot; // a slot of each row, whose times the row shows
    std::vector<Index> cellOfSlot;    // per DIASHORAST row: row * days + day
    std::vector<Index> slotOfCell;    // the slot row of each cell, kNone for a cell no slot has
    std::vector<std::string> cellOpening; // per DIASHORAST row: its cell's <td> with the day and the slot it gives
    std::vector<std::string> rowHead;     // per row: its <tr> and header cell, the slot's name and times
    std::string head;                     // a grid's <thead>, the days
};

// ` name=value`. A grid repeats its cells' attributes hundreds of thousands of times in a large
// zone, so a value HTML takes bare (letters, digits, '.', '-', '_') goes without quotes.
std::string attribute(std::string_view name, std::string_view value)
{
    const bool bare = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-'
            || c == '_';
    });
    std::string text(" ");
    text.append(name).append("=");
    if (bare)
        return text.append(value);
    return text.append("\"").append(htmlText(value)).append("\"");
}

// What a code the tables lack says in place of its name.
constexpr std::string_view kNotInTables = "(no está en las tablas)";

// The indices 0 to n - 1, in order, as a range.
struct Upto {
    Index n;
    struct Iterator {
        Index i;
        Index operator*() const { return i; }
        Iterator& operator++()
        {
            ++i;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return i != other.i; }
    };
    Iterator begin() const { return {0}; }
    Iterator end() const { return {n}; }
};

// A stable counting sort: of `items`, those whose key (below `keys`) is not kNone, by key in
// their order; the items of key k are ordered[start[k]] to ordered[start[k + 1] - 1]. `fill`
// is the caller's, so that its memory serves again.
template <typename Items, typename KeyOf>
void groupByKey(const Items& items, std::size_t keys, const KeyOf& keyOf, std::vector<Index>& start,
                std::vector<Index>& ordered, std::vector<Index>& fill)
{
    start.assign(keys + 1, 0);
    for (const Index item : items)
        if (const Index key = keyOf(item); key != kNone)
            ++start[key + 1];
    for (std::size_t key = 0; key < keys; ++key)
        start[key + 1] += start[key];
    ordered.resize(start[keys]);
    fill.assign(start.begin(), start.end() - 1);
    for (const Index item : items)
        if (const Index key = keyOf(item); key != kNone)
            ordered[fill[key]++] = item;
}

Axes axesOf(const Timetable& t)
{
    Axes axes;
    std::unordered_map<std::string, Index> dayOf, rowOf;
    for (const Timetable::Slot& slot : t.slots) {
        if (dayOf.try_emplace(slot.day, 0).second)
            axes.days.push_back(slot.day);
        const std::string row = rowKeyOf(slot.key);
        if (rowOf.try_emplace(row, 0).second)
            axes.rows.push_back(row);
    }
    std::stable_sort(axes.days.begin(), axes.days.end(),
                     [&](const std::string& a, const std::string& b) { return dayRank(a) < dayRank(b); });
    std::stable_sort(axes.rows.begin(), axes.rows.end(), [](const std::string& a, const std::string& b) {
        return std::pair(slotNumber(a), a) < std::pair(slotNumber(b), b);
    });
    for (std::size_t i = 0; i < axes.days.size(); ++i)
        dayOf[axes.days[i]] = static_cast<Index>(i);
    for (std::size_t i = 0; i < axes.rows.size(); ++i)
        rowOf[axes.rows[i]] = static_cast<Index>(i);
    axes.rowSlot.assign(axes.rows.size(), 0);
    std::vector<bool> rowTimed(axes.rows.size(), false);
    axes.slotOfCell.assign(axes.rows.size() * axes.days.size(), kNone);
    for (std::size_t s = 0; s < t.slots.size(); ++s) {
        const Index row = rowOf[rowKeyOf(t.slots[s].key)];
        const Index cell = row * static_cast<Index>(axes.days.size()) + dayOf[t.slots[s].day];
        axes.cellOfSlot.push_back(cell);
        if (axes.slotOfCell[cell] == kNone)
            axes.slotOfCell[cell] = static_cast<Index>(s);
        axes.cellOpening.push_back("<td" + attribute("data-dia", t.slots[s].day) + attribute("data-tramo", t.slots[s].code)
                                   + ">");
        if (!rowTimed[row] && (!t.slots[s].from.empty() || !t.slots[s].to.empty())) {
            axes.rowSlot[row] = s;
            rowTimed[row] = true;
        }
    }
    axes.head = "<thead><tr><th scope=\"col\">Tramo</th>";
    for (const std::string& day : axes.days)
        axes.head += "<th scope=\"col\">" + htmlText(dayName(day)) + "</th>";
    axes.head += "</tr></thead>\n<tbody>\n";
    for (std::size_t row = 0; row < axes.rows.size(); ++row) {
        const Timetable::Slot& timed = t.slots[axes.rowSlot[row]];
        std::string head = "<tr><th scope=row>" + htmlText(axes.rows[row]);
        if (!timed.from.empty() || !timed.to.empty())
            head += "<span class=horas>" + htmlText(timed.from) + "–" + htmlText(timed.to) + "</span>";
        axes.rowHead.push_back(head + "</th>");
    }
    return axes;
}

enum class View { Teacher, Group, Room };

struct ViewWords {
    std::string_view id, vista, title, one, none;
};
constexpr ViewWords kViews[] = {
    {"profesor", "profesor", "Horarios por profesor", "Profesor", ""},
    {"grupo", "grupo", "Horarios por grupo", "Grupo", "Sin grupo"},
    {"aula", "aula", "Horarios por aula", "Aula", "Sin aula"},
};

// The grids of a view and the activities of each, in the result's order.
struct Buckets {
    std::vector<Index> start, activities;
    std::size_t size() const { return start.size() - 1; }
};

// What every part of the drawing reads and none changes, built once.
struct Picture {
    Picture(const Timetable& timetable, const Marks& marks, const ActivityChanges& changes, std::string_view when)
        : t(timetable), marks(marks), changes(changes), axes(axesOf(timetable)), when(htmlText(when))
    {
        for (const auto& [entries, codes] : {std::pair(&t.teachers, &teacherCode), std::pair(&t.subjects, &subjectCode),
                                             std::pair(&t.rooms, &roomCode), std::pair(&t.groups, &groupCode)})
            for (const Timetable::Entry& e : *entries)
                codes->push_back(htmlText(e.code));
    }
    const Timetable& t;
    const Marks& marks;
    const ActivityChanges& changes;
    const Axes axes;
    std::string when; // escaped
    std::vector<std::string> teacherCode, subjectCode, roomCode, groupCode; // escaped once
    std::array<Buckets, 3> buckets;
};

// Writes the parts of the drawing into the page.
class Drawing {
public:
    Drawing(PageOut& out, const Picture& picture)
        : m_out(out), m_t(picture.t), m_marks(picture.marks), m_changes(picture.changes), m_axes(picture.axes)
        , m_when(picture.when)
        , m_teacherCode(picture.teacherCode), m_subjectCode(picture.subjectCode), m_roomCode(picture.roomCode)
        , m_groupCode(picture.groupCode), m_buckets(picture.buckets)
    {
    }

    Buckets bucket(View view) const
    {
        Buckets b;
        std::vector<Index> fill;
        groupByKey(Upto{static_cast<Index>(m_t.activities.size())}, keyCountOf(view),
                   [&](Index a) { return keyOf(view, m_t.activities[a]); }, b.start, b.activities, fill);
        return b;
    }

    void opening(View view)
    {
        const ViewWords& words = kViews[static_cast<std::size_t>(view)];
        m_out << "<section id=\"horarios-" << words.id << "\" aria-labelledby=\"titulo-" << words.id << "\">\n<h2 id=\"titulo-"
              << words.id << "\">" << words.title << "</h2>\n";
    }
    // The grids of keys [first, last) of a view.
    void grids(View view, std::size_t first, std::size_t last)
    {
        const Buckets& b = m_buckets[static_cast<std::size_t>(view)];
        for (std::size_t key = first; key < last; ++key)
            if (drawn(view, key))
                grid(view, key, std::span<const Index>(b.activities).subspan(b.start[key], b.start[key + 1] - b.start[key]));
    }
private:
    std::size_t keyCountOf(View view) const
    {
        switch (view) {
        case View::Teacher: return m_t.teachers.size();
        case View::Group: return m_t.groups.size() + 1; // the last for activities without a group
        case View::Room: return m_t.rooms.size() + 1;
        }
        return 0;
    }
    Index keyOf(View view, const Timetable::Activity& a) const
    {
        switch (view) {
        case View::Teacher: return a.teacher;
        case View::Group: return a.group == kNone ? static_cast<Index>(m_t.groups.size()) : a.group;
        case View::Room: return a.room == kNone ? static_cast<Index>(m_t.rooms.size()) : a.room;
        }
        return 0;
    }

    // A key's grid is drawn when it has activities, and for every teacher section of the result.
    bool drawn(View view, std::size_t key) const
    {
        const Buckets& b = m_buckets[static_cast<std::size_t>(view)];
        return view == View::Teacher || b.start[key + 1] > b.start[key];
    }

    const Timetable::Entry* entryOf(View view, std::size_t key) const
    {
        const std::vector<Timetable::Entry>& entries
            = view == View::Teacher ? m_t.teachers : view == View::Group ? m_t.groups : m_t.rooms;
        return key < entries.size() ? &entries[key] : nullptr;
    }

    void name(View view, std::size_t key)
    {
        const Timetable::Entry* e = entryOf(view, key);
        if (e == nullptr) {
            m_out << kViews[static_cast<std::size_t>(view)].none;
            return;
        }
        m_out.text(e->code);
        if (!e->name.empty()) {
            m_out << " · ";
            m_out.text(e->name);
        } else if (e->row == Timetable::kNoRow) {
            m_out << " " << kNotInTables;
        }
    }

public:
    void index()
    {
        m_out << "<nav id=\"indice\" class=\"hoja\" aria-labelledby=\"indice-titulo\">\n<h2 id=\"indice-titulo\">Horarios: índice</h2>\n";
        for (const View view : {View::Teacher, View::Group, View::Room}) {
            const ViewWords& words = kViews[static_cast<std::size_t>(view)];
            m_out << "<h3>" << words.title << "</h3>\n<ul>\n";
            for (std::size_t key = 0; key < keyCountOf(view); ++key) {
                if (!drawn(view, key))
                    continue;
                m_out << "<li><a href=\"#" << words.id << "-";
                m_out.number(key) << "\">";
                name(view, key);
                m_out << "</a>";
                if (view == View::Teacher)
                    load(key);
                m_out << "</li>\n";
            }
            m_out << "</ul>\n";
        }
        subjects();
        m_out << "</nav>\n";
    }

private:
    // The cells give every activity by codes; the index names the teachers, groups and rooms
    // (each its grid's title), and here the subjects. Names once for the page rather than under
    // every grid: in a large zone, those would be a fifth of the page.
    void subjects()
    {
        std::vector<bool> used(m_t.subjects.size(), false);
        for (const Timetable::Activity& a : m_t.activities)
            if (a.subject != kNone)
                used[a.subject] = true;
        bool opened = false;
        for (std::size_t s = 0; s < used.size(); ++s) {
            if (!used[s] || m_t.subjects[s].code.empty())
                continue;
            if (!opened)
                m_out << "<h3>Asignaturas</h3>\n<dl class=\"leyenda\">\n";
            opened = true;
            m_out << "<dt>" << m_subjectCode[s] << "</dt><dd>";
            if (!m_t.subjects[s].name.empty())
                m_out.text(m_t.subjects[s].name);
            else if (m_t.subjects[s].row == Timetable::kNoRow)
                m_out << kNotInTables;
            m_out << "</dd>\n";
        }
        if (opened)
            m_out << "</dl>\n";
    }

    void grid(View view, std::size_t key, std::span<const Index> activities)
    {
        const ViewWords& words = kViews[static_cast<std::size_t>(view)];
        // Each activity at its cell, in the result's order within the cell: counted into cells,
        // as a room's grid can hold thousands.
        groupByKey(activities, m_axes.slotOfCell.size(), [&](Index a) {
            const Index slot = m_t.activities[a].slot;
            return slot == kNone ? kNone : m_axes.cellOfSlot[slot];
        }, m_cellStart, m_inCell, m_fill);

        const Timetable::Entry* e = entryOf(view, key);
        m_out << "<div class=\"hoja\">\n<table class=\"horario\" id=\"" << words.id << "-";
        m_out.number(key) << "\" data-vista=\"" << words.vista << "\" data-clave=\"";
        if (e != nullptr)
            m_out.text(e->code);
        m_out << "\">\n<caption>";
        if (!m_t.school.empty()) {
            m_out.text(m_t.school) << " · ";
        }
        m_out << words.one << ": ";
        name(view, key);
        m_out << " · " << m_when;
        // The teacher's week on a line of its own, so that the caption's first line keeps the date whole.
        if (view == View::Teacher) {
            const std::string said = m_changes.teacherWords(static_cast<Index>(key));
            if (key < m_t.load.size() || !said.empty()) {
                m_out << "<span class=semana>";
                if (key < m_t.load.size())
                    m_out.text(loadWords(m_t.load[key], m_t.days));
                if (!said.empty())
                    m_out << (key < m_t.load.size() ? " · " : "") << said;
                m_out << "</span>";
            }
        }
        m_out << "</caption>\n" << m_axes.head;
        const std::size_t days = m_axes.days.size();
        for (std::size_t row = 0; row < m_axes.rows.size(); ++row) {
            m_out << m_axes.rowHead[row];
            for (std::size_t day = 0; day < days; ++day) {
                const std::size_t cell = row * days + day;
                if (m_cellStart[cell] == m_cellStart[cell + 1]) {
                    m_out << "<td></td>";
                    continue;
                }
                m_out << m_axes.cellOpening[m_axes.slotOfCell[cell]];
                for (std::size_t i = m_cellStart[cell]; i < m_cellStart[cell + 1]; ++i)
                    activity(view, m_inCell[i]);
                m_out << "</td>";
            }
            m_out << "</tr>\n";
        }
        m_out << "</tbody>\n</table>\n";
        if (view == View::Teacher)
            m_changes.removed(m_out, static_cast<Index>(key));
        m_out << "</div>\n";
    }

    // " · 24 clases: L 5, M 5, X 4, J 5, V 5; 3 huecos", when the import counted the teacher's week.
    void load(std::size_t teacher)
    {
        if (teacher >= m_t.load.size())
            return;
        m_out << " · ";
        m_out.text(loadWords(m_t.load[teacher], m_t.days));
    }

    // "MAT1 · 1A · A12": what the activity is besides the grid's own key.
    void codes(View view, const Timetable::Activity& a)
    {
        const std::string* shown[3] = {a.subject != kNone ? &m_subjectCode[a.subject] : nullptr, nullptr, nullptr};
        const std::string* teacher = &m_teacherCode[a.teacher];
        const std::string* group = a.group != kNone ? &m_groupCode[a.group] : nullptr;
        const std::string* room = a.room != kNone ? &m_roomCode[a.room] : nullptr;
        shown[1] = view == View::Teacher ? group : teacher;
        shown[2] = view == View::Room ? group : room;
        bool first = true;
        for (const std::string* code : shown) {
            if (code == nullptr || code->empty())
                continue;
            if (!first)
                m_out << " · ";
            m_out << *code;
            first = false;
        }
    }

    // "⚠ aviso 3"; a clash says it is one: "⚠ solape (aviso 7)".
    void mark(Index n)
    {
        m_out << " <a class=\"marca\" href=\"#aviso-";
        m_out.number(n) << (m_marks.markOf(n) == ActivityMark::Clash ? "\">⚠ solape (aviso " : "\">⚠ aviso ");
        m_out.number(n) << (m_marks.markOf(n) == ActivityMark::Clash ? ")</a>" : "</a>");
    }
    void marks(Index activity)
    {
        for (const Index n : m_marks.of(activity))
            mark(n);
    }

    // A paragraph whose end tag is left to HTML: the next activity or the cell's end closes it.
    void activity(View view, Index index)
    {
        const Timetable::Activity& a = m_t.activities[index];
        m_out << (m_marks.of(index).empty() ? "<p data-actividad=" : "<p class=marcada data-actividad=");
        m_out.number(index);
        m_changes.attribute(m_out, index);
        m_out << ">";
        codes(view, a);
        m_changes.words(m_out, index);
        marks(index);
    }

public:
    void withoutSlot()
    {
        bool opened = false;
        for (std::size_t index = 0; index < m_t.activities.size(); ++index) {
            const Timetable::Activity& a = m_t.activities[index];
            if (a.slot != kNone)
                continue;
            if (!opened)
                m_out << "<section id=\"sin-casilla\" aria-labelledby=\"titulo-sin-casilla\">\n<h2 id=\"titulo-sin-casilla\">"
                         "Actividades sin tramo</h2>\n<p>El resultado las lleva sin N_DIASEMANA ni X_TRAMO: su día y "
                         "hora no tienen tramo en DIASHORAST.</p>\n<ul>\n";
            opened = true;
            m_out << "<li data-actividad=\"";
            m_out.number(index) << "\"";
            m_changes.attribute(m_out, static_cast<Index>(index));
            m_out << ">Fila ";
            m_out.number(a.solucRow + 1) << " de SOLUC, tramo ";
            m_out.text(a.unknownSlot != kNone ? m_t.unknownSlots[a.unknownSlot].code : std::string()) << ": ";
            m_out << m_teacherCode[a.teacher] << " · ";
            codes(View::Teacher, a);
            m_changes.words(m_out, static_cast<Index>(index));
            marks(static_cast<Index>(index));
            m_out << "</li>\n";
        }
        if (opened)
            m_out << "</ul>\n</section>\n";
    }

    void leftOut()
    {
        if (m_t.leftOut.empty())
            return;
        m_out << "<section id=\"fuera\" aria-labelledby=\"titulo-fuera\">\n<h2 id=\"titulo-fuera\">Filas de SOLUC que no "
                 "pasan al resultado</h2>\n<ul>\n";
        for (const Timetable::LeftOut& row : m_t.leftOut) {
            m_out << "<li>Fila ";
            m_out.number(row.solucRow + 1) << ": PROF ";
            m_out.text(row.teacher) << ", DIA ";
            m_out.text(row.day) << ", HORA ";
            m_out.text(row.hour) << ", ASIG ";
            m_out.text(row.subject) << ", CODGRUPO ";
            m_out.text(row.group) << ", AULA ";
            m_out.text(row.room) << ": ";
            m_out.text(row.reason);
            if (const Index n = m_marks.leftOut(row); n != 0)
                mark(n);
            m_out << "</li>\n";
        }
        m_out << "</ul>\n</section>\n";
    }

private:
    PageOut& m_out;
    const Timetable& m_t;
    const Marks& m_marks;
    const ActivityChanges& m_changes;
    const Axes& m_axes;
    std::string_view m_when;
    const std::vector<std::string>&m_teacherCode, &m_subjectCode, &m_roomCode, &m_groupCode;
    const std::array<Buckets, 3>& m_buckets;
    std::vector<Index> m_cellStart, m_fill, m_inCell; // a grid's activities by cell
};

} // namespace

void writeTimetable(PageOut& out, const Timetable& timetable, const std::vector<Finding>& findings,
                    const std::vector<std::size_t>& numberOf, const ResultComparison* comparison, std::string_view when)
{
    const Marks marks(timetable, findings, numberOf);
    const ActivityChanges changes(timetable, comparison);
    Picture picture(timetable, marks, changes, when);
    Drawing drawing(out, picture);
    for (const View view : {View::Teacher, View::Group, View::Room})
        picture.buckets[static_cast<std::size_t>(view)] = drawing.bucket(view);
    drawing.index();
    for (const View view : {View::Teacher, View::Group, View::Room}) {
        drawing.opening(view);
        drawing.grids(view, 0, picture.buckets[static_cast<std::size_t>(view)].size());
        out << "</section>\n";
    }
    drawing.withoutSlot();
    drawing.leftOut();
}

} // namespace enlazio
