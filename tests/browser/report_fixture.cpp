// SPDX-License-Identifier: MIT
// Purpose: the browser tests' page with clashes, each teacher's week and the changes since an earlier result, from a run outcome built by hand.
//
// Usage: report_fixture OUT_DIR NAME
// Writes OUT_DIR/NAME.html through the report's own writer, NAME.json (the outcome as
// enlazio-cli's --json tells it), NAME.status and NAME-expected.json: what the grids must show,
// in expected_views.py's form, and what was made on purpose (the clashes, the changed
// activities and their words, what each teacher lost, the counts), worked out here from the
// school as it is built, not from the page.
#include "help/help_page.h"
#include "outcome/run_outcome.h"
#include "report/run_report.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace enlazio;

namespace {

constexpr std::uint32_t N = Timetable::kNone;
constexpr int kDays = 5, kHours = 6;
const char* const kDayWords[] = {"lunes", "martes", "miércoles", "jueves", "viernes"};

std::uint32_t slotOf(int day, int hour) // day and hour from 1
{
    return static_cast<std::uint32_t>((day - 1) * kHours + hour - 1);
}

struct Fixture {
    std::shared_ptr<Timetable> t = std::make_shared<Timetable>();
    std::shared_ptr<ResultComparison> c = std::make_shared<ResultComparison>();
    RunOutcome outcome;
    std::map<std::uint32_t, std::string> changed; // activity -> its words
    std::map<std::uint32_t, int> removedOf;       // teacher section -> activities it lost
    std::vector<std::uint32_t> unchanged;         // teacher sections
    std::uint32_t solucRow = 0;

    std::uint32_t text(const std::string& value)
    {
        c->texts.push_back(value);
        return static_cast<std::uint32_t>(c->texts.size() - 1);
    }
    std::uint32_t add(std::uint32_t teacher, std::uint32_t group, std::uint32_t room, std::uint32_t slot)
    {
        t->activities.push_back({teacher, teacher, room, group, slot, slot == N ? 0u : N, N, solucRow++});
        return static_cast<std::uint32_t>(t->activities.size() - 1);
    }
    ResultComparison::EarlierActivity earlier(std::uint32_t section, const std::string& day, const std::string& slot)
    {
        return {{text("G10" + std::to_string(section)), text(day), text(slot), text("D" + std::to_string(section)),
                 text("U1"), text("M" + std::to_string(section))},
                section};
    }
};

// Six teachers, each with a room of its own, over five days of six slots. T02 is given a
// second class at a slot it already teaches (a teacher's clash) and T05 a class in T01's room
// while T01 is there (a room's). Against the earlier result: T01 has one new, one moved and one
// removed activity; T02's second class is new; T03 has one moved from a slot DIASHORAST no
// longer has and a new one without a slot; T05's clash moved there; T06 is new; E0099 is gone;
// T04 is unchanged.
Fixture build()
{
    Fixture f;
    Timetable& t = *f.t;
    ResultComparison& c = *f.c;
    t.school = "IES Fuente Nueva (prueba)";
    const char* const names[][2] = {{"T01", "Alonso Pérez, Ana"},   {"T02", "Benítez Ruiz, Blas"},
                                    {"T03", "Castro Gil, Carmen"},  {"T04", "Díaz Mora, David"},
                                    {"T05", "Esteban León, Elena"}, {"T06", "Fuentes Vidal, Félix"}};
    const char* const subjects[][2] = {{"MAT", "Matemáticas"}, {"LEN", "Lengua Castellana"}, {"ING", "Inglés"},
                                       {"CIE", "Ciencias"},    {"HIS", "Historia"},          {"EFI", "Educación Física"}};
    for (std::size_t i = 0; i < 6; ++i) {
        t.teachers.push_back({names[i][0], names[i][1], i, 0});
        t.subjects.push_back({subjects[i][0], subjects[i][1], i, 0});
        t.rooms.push_back({"A0" + std::to_string(i + 1), "Aula " + std::to_string(i + 1), i, 0});
    }
    for (std::size_t i = 0; i < 4; ++i)
        t.groups.push_back({std::string(i < 2 ? "1ESO" : "2ESO") + char('A' + i % 2), "", i, 0});
    for (int day = 1; day <= kDays; ++day) {
        t.days.push_back(std::to_string(day));
        for (int hour = 1; hour <= kHours; ++hour)
            t.slots.push_back({std::string(1, "LMXJV"[day - 1]) + std::to_string(hour), std::to_string(100 * day + hour),
                               std::to_string(day), std::to_string(hour), std::to_string(7 + hour) + ":30",
                               std::to_string(8 + hour) + ":25"});
    }
    t.unknownSlots = {{"S1", "", Timetable::kNoRow, 0}};

    std::vector<std::string> employee;
    for (std::uint32_t teacher = 0; teacher < 6; ++teacher) {
        employee.push_back(std::to_string(10001 + teacher));
        for (int day = 1; day <= kDays; ++day)
            for (int hour = 1; hour <= kHours; ++hour)
                if ((teacher * 7 + day * 3 + hour) % 5 < 3)
                    f.add(teacher, (teacher + hour) % 4, teacher, slotOf(day, hour));
        if (teacher == 1) { // its first class's slot, twice
            const std::uint32_t first = static_cast<std::uint32_t>(
                std::find_if(t.activities.begin(), t.activities.end(), [](auto& a) { return a.teacher == 1; })
                - t.activities.begin());
            const std::uint32_t second = f.add(1, 3, 1, t.activities[first].slot);
            t.clashes.push_back({FindingKind::TeacherClash, t.activities[first].solucRow, {first, second}});
            f.changed[second] = "nueva";
        }
        if (teacher == 2)
            f.changed[f.add(2, 0, 2, N)] = "nueva"; // a day without slots
        if (teacher == 4) { // once, in T01's room, at a slot T01 is there and T05 is free
            for (std::uint32_t a = 0; a < t.activities.size() && t.clashes.size() < 2; ++a) {
                const std::uint32_t slot = t.activities[a].slot;
                if (t.activities[a].teacher != 0 || std::any_of(t.activities.begin(), t.activities.end(), [&](auto& b) {
                        return b.teacher == 4 && b.slot == slot;
                    }))
                    continue;
                const std::uint32_t there = f.add(4, 1, 0, slot);
                t.clashes.push_back({FindingKind::RoomClash, t.activities[a].solucRow, {a, there}});
                f.changed[there] = "movida desde lunes 1.º";
                c.changes.push_back({there, static_cast<std::uint32_t>(c.was.size())});
                c.was.push_back(f.earlier(4, "1", "101"));
            }
        }
    }
    // A SOLUC row with DIA 0, left out of the result.
    t.leftOut.push_back({f.solucRow, "T01", "MAT", "1ESOA", "A01", "0", "3", FindingKind::RowsNotPlaced,
                         "DIA 0: no pasa al resultado"});

    // The changes since the earlier result, by activity.
    const auto firstOf = [&](std::uint32_t teacher, std::size_t nth) {
        std::size_t seen = 0;
        for (std::uint32_t a = 0; a < t.activities.size(); ++a)
            if (t.activities[a].teacher == teacher && t.activities[a].slot != N && seen++ == nth)
                return a;
        return N;
    };
    const std::uint32_t moved = firstOf(0, 2), added = firstOf(0, 5), fromGone = firstOf(2, 1);
    f.changed[moved] = "movida desde martes 3.º";
    c.changes.push_back({moved, static_cast<std::uint32_t>(c.was.size())});
    c.was.push_back(f.earlier(0, "2", "203"));
    f.changed[added] = "nueva";
    f.changed[fromGone] = "movida desde jueves 999";
    c.changes.push_back({fromGone, static_cast<std::uint32_t>(c.was.size())});
    c.was.push_back(f.earlier(2, "4", "999"));
    for (std::uint32_t a = 0; a < t.activities.size(); ++a)
        if (t.activities[a].teacher == 5)
            f.changed[a] = "nueva";
    for (const auto& [activity, words] : f.changed)
        if (words == "nueva")
            c.changes.push_back({activity, N});
    std::sort(c.changes.begin(), c.changes.end(), [](auto& a, auto& b) { return a.activity < b.activity; });

    // The sections: T01, T02, T03, T05 changed, T06 new, in the result's order; then E0099, gone.
    const std::string since = "01/09/2020";
    for (std::uint32_t teacher = 0; teacher < 6; ++teacher) {
        ResultComparison::Section s{f.text(employee[teacher]), f.text(since), teacher};
        for (const ResultComparison::Change& change : c.changes)
            if (t.activities[change.activity].teacher == teacher)
                ++(change.movedFrom == N ? s.added : s.moved);
        s.isNew = teacher == 5;
        if (teacher == 0)
            s.removed = 1;
        if (s.added + s.moved + s.removed == 0) {
            f.unchanged.push_back(teacher);
            continue;
        }
        c.sections.push_back(s);
        (s.isNew ? c.teachersNew : c.teachersChanged)++;
    }
    // Where each moved activity was, in its teacher's section.
    for (const ResultComparison::Change& change : c.changes)
        if (change.movedFrom != N)
            for (std::uint32_t s = 0; s < c.sections.size(); ++s)
                if (c.sections[s].current == t.activities[change.activity].teacher)
                    c.was[change.movedFrom].section = s;
    c.sections.push_back({f.text("10099"), f.text(since), N, false, true, 0, 2, 0});
    c.teachersGone = 1;
    c.removed = {f.earlier(0, "3", "304"), f.earlier(static_cast<std::uint32_t>(c.sections.size() - 1), "1", "102"),
                 f.earlier(static_cast<std::uint32_t>(c.sections.size() - 1), "5", "506")};
    f.removedOf[0] = 1;
    for (const ResultComparison::Change& change : c.changes)
        ++(change.movedFrom == N ? c.added : c.moved);
    c.removedCount = c.removed.size();
    c.earlier = "C:\\Delphos\\ResultadoAulixcentro (anterior).xml";

    RunOutcome& o = f.outcome;
    o.direction = RunDirection::Import;
    o.document = "C:\\Delphos\\centro.xml";
    o.result = "C:\\Delphos\\ResultadoAulixcentro.xml";
    o.counts = {{"EMPLEADO", t.teachers.size()}, {"ACTIVIDAD", t.activities.size()}};
    for (const Timetable::Clash& clash : t.clashes) {
        const Timetable::Activity& a = t.activities[clash.activities[0]];
        const Timetable::Slot& slot = t.slots[a.slot];
        o.findings.push_back({clash.kind, "SOLUC", clash.solucRow + 1,
                              (clash.kind == FindingKind::TeacherClash ? "el profesor " + t.teachers[a.teacher].code
                                                                       : "el aula " + t.rooms[a.room].code)
                                  + " tiene dos clases el " + kDayWords[slot.day[0] - '1'] + " en el tramo "
                                  + slot.hour});
    }
    const auto withoutSlot = std::find_if(t.activities.begin(), t.activities.end(), [](auto& a) { return a.slot == N; });
    o.findings.push_back({FindingKind::SlotUnknown, "SOLUC", withoutSlot->solucRow + 1, "el tramo S1 no está en DIASHORAST"});
    o.findings.push_back({FindingKind::RowsNotPlaced, "SOLUC", t.leftOut[0].solucRow + 1, "1 fila tiene DIA 0"});

    // Each teacher's week: its classes per day, and the free slots between a day's first and last.
    for (std::uint32_t teacher = 0; teacher < t.teachers.size(); ++teacher) {
        Timetable::Load load;
        load.perDay.assign(kDays, 0);
        for (int day = 1; day <= kDays; ++day) {
            std::vector<int> hours;
            for (const Timetable::Activity& a : t.activities)
                if (a.teacher == teacher && a.slot != N && static_cast<int>(a.slot) / kHours == day - 1)
                    hours.push_back(static_cast<int>(a.slot) % kHours);
            std::sort(hours.begin(), hours.end());
            hours.erase(std::unique(hours.begin(), hours.end()), hours.end());
            load.perDay[day - 1] = static_cast<std::uint32_t>(hours.size());
            load.classes += load.perDay[day - 1];
            if (!hours.empty())
                load.gaps += static_cast<std::uint32_t>(hours.back() - hours.front() + 1 - hours.size());
        }
        t.load.push_back(load);
    }
    o.timetable = f.t;
    o.comparison = f.c;
    return f;
}

void writeExpected(const Fixture& f, std::ostream& out)
{
    const Timetable& t = *f.t;
    out << "{\"actividades\": [";
    for (std::size_t k = 0; k < t.activities.size(); ++k) {
        const Timetable::Activity& a = t.activities[k];
        out << (k ? ",\n  " : "\n  ") << "{\"dia\": " << jsonString(a.slot == N ? "" : t.slots[a.slot].day)
            << ", \"tramo\": " << jsonString(a.slot == N ? "" : t.slots[a.slot].code) << ", \"ids\": {}, \"profesor\": "
            << jsonString(t.teachers[a.teacher].code) << ", \"grupo\": " << jsonString(t.groups[a.group].code)
            << ", \"aula\": " << jsonString(t.rooms[a.room].code) << "}";
    }
    out << "],\n\"EMPLEADO\": " << t.teachers.size() << ", \"ACTIVIDAD\": " << t.activities.size()
        << ", \"fuera\": " << t.leftOut.size() << ", \"centro\": " << jsonString(t.school) << ", \"dias\": " << kDays
        << ", \"horas\": " << kHours << ",\n\"solapes\": [";
    for (std::size_t i = 0; i < t.clashes.size(); ++i) {
        out << (i ? ", " : "") << "{\"tipo\": " << jsonString(std::string(findingKindName(t.clashes[i].kind)))
            << ", \"actividades\": [";
        for (std::size_t j = 0; j < t.clashes[i].activities.size(); ++j)
            out << (j ? ", " : "") << t.clashes[i].activities[j];
        out << "]}";
    }
    out << "],\n\"cambios\": {";
    const char* separator = "";
    for (const auto& [activity, words] : f.changed) {
        out << separator << "\"" << activity << "\": " << jsonString(words);
        separator = ", ";
    }
    out << "},\n\"quitadas\": {";
    separator = "";
    for (const auto& [teacher, count] : f.removedOf) {
        out << separator << "\"" << teacher << "\": " << count;
        separator = ", ";
    }
    out << "},\n\"sinCambios\": [";
    for (std::size_t i = 0; i < f.unchanged.size(); ++i)
        out << (i ? ", " : "") << f.unchanged[i];
    const ResultComparison& c = *f.c;
    out << "],\n\"carga\": [";
    for (std::size_t teacher = 0; teacher < t.load.size(); ++teacher) {
        const Timetable::Load& load = t.load[teacher];
        std::string words = std::to_string(load.classes) + (load.classes == 1 ? " clase: " : " clases: ");
        for (int day = 0; day < kDays; ++day)
            words += std::string(day ? ", " : "") + "LMXJV"[day] + " " + std::to_string(load.perDay[day]);
        words += "; " + std::to_string(load.gaps) + (load.gaps == 1 ? " hueco" : " huecos");
        out << (teacher ? ", " : "") << jsonString(words);
    }
    out << "],\n\"anterior\": {\"profesores-cambiados\": " << c.teachersChanged << ", \"profesores-nuevos\": "
        << c.teachersNew << ", \"profesores-quitados\": " << c.teachersGone << ", \"actividades-nuevas\": " << c.added
        << ", \"actividades-quitadas\": " << c.removedCount << ", \"actividades-movidas\": " << c.moved << "}}\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: report_fixture OUT_DIR NAME\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::string name = argv[2];
    std::filesystem::create_directories(folder);
    const Fixture f = build();
    const ReportContext context{"enlazio-cli importar centro.xml --anterior \"ResultadoAulixcentro (anterior).xml\"",
                                "C:\\ATEMP", reportTime(), 0, helpPageUrl()};
    if (const std::optional<Finding> unwritten = writeReport(folder / (name + ".html"), f.outcome, context)) {
        std::cerr << unwritten->message << "\n";
        return 1;
    }
    std::ofstream(folder / (name + ".json"), std::ios::binary) << outcomeJson(f.outcome);
    std::ofstream(folder / (name + ".status"), std::ios::binary) << "0\n";
    std::ofstream expected(folder / (name + "-expected.json"), std::ios::binary);
    writeExpected(f, expected);
    return expected.good() ? 0 : 1;
}
