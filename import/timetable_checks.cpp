// SPDX-License-Identifier: MIT
// Purpose: clashes and load of the timetable the result will carry, from its compact activities.
#include "import/timetable_checks.h"

#include "outcome/counted.h"
#include "tables/table_model.h"
#include "text/day_letters.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace enlazio {
namespace {

using Index = std::uint32_t;
constexpr Index kNone = Timetable::kNone;

// Each slot's day (in Timetable::days) and its place among that day's slots.
struct SlotPlaces {
    std::vector<Index> day, place;
};

SlotPlaces placeSlots(Timetable& t)
{
    SlotPlaces places;
    t.days.clear();
    std::unordered_map<std::string, Index> dayOf;
    for (const Timetable::Slot& slot : t.slots)
        if (dayOf.try_emplace(slot.day, 0).second)
            t.days.push_back(slot.day);
    std::stable_sort(t.days.begin(), t.days.end(),
                     [](const std::string& a, const std::string& b) { return dayRank(a) < dayRank(b); });
    for (std::size_t d = 0; d < t.days.size(); ++d)
        dayOf[t.days[d]] = static_cast<Index>(d);

    std::vector<std::vector<std::string_view>> slotsOfDay(t.days.size());
    for (const Timetable::Slot& slot : t.slots) {
        std::vector<std::string_view>& slots = slotsOfDay[dayOf[slot.day]];
        const std::string_view place = slotOfDay(slot.key);
        if (std::find(slots.begin(), slots.end(), place) == slots.end())
            slots.push_back(place);
    }
    for (std::vector<std::string_view>& slots : slotsOfDay)
        std::stable_sort(slots.begin(), slots.end(), [](std::string_view a, std::string_view b) {
            return std::pair(slotNumber(a), a) < std::pair(slotNumber(b), b);
        });
    for (const Timetable::Slot& slot : t.slots) {
        const Index day = dayOf[slot.day];
        const std::vector<std::string_view>& slots = slotsOfDay[day];
        places.day.push_back(day);
        places.place.push_back(
            static_cast<Index>(std::find(slots.begin(), slots.end(), slotOfDay(slot.key)) - slots.begin()));
    }
    return places;
}

std::string trimmed(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// "'A11' (Laboratorio)": a code in quotes and its name when the tables give one.
std::string named(const Timetable::Entry& entry)
{
    std::string text = "'" + entry.code + "'";
    if (const std::string name = trimmed(entry.name); !name.empty())
        text += " (" + name + ")";
    return text;
}

std::string codeOf(const std::vector<Timetable::Entry>& entries, Index entry)
{
    return entry == kNone ? std::string() : trimmed(entries[entry].code);
}

// Two indices as one key.
std::uint64_t pairKey(Index first, Index second)
{
    return std::uint64_t{first} << 32 | second;
}

// A clash names at most this many classes: a room some zone's codes share can hold
// thousands in one slot, and the report marks every activity anyway.
constexpr std::size_t kClassesNamed = 12;

// The activities of one clash, in the result's order, told class by class: those of one
// `classOf` key are one class, their groups listed together.
template <typename ClassOf, typename Describe>
std::string classesWords(const Timetable& t, std::span<const Index> activities, const ClassOf& classOf,
                         const Describe& describe)
{
    // The classes named, in the order they first come, with their groups; all of them counted.
    struct Named {
        std::uint64_t key;
        Index first;
        std::vector<std::string> groups;
    };
    std::vector<Named> named;
    std::vector<std::uint64_t> keys;
    keys.reserve(activities.size());
    for (const Index a : activities) {
        const std::uint64_t key = classOf(t.activities[a]);
        keys.push_back(key);
        auto it = std::find_if(named.begin(), named.end(), [&](const Named& n) { return n.key == key; });
        if (it == named.end()) {
            if (named.size() == kClassesNamed)
                continue;
            named.push_back({key, a, {}});
            it = named.end() - 1;
        }
        const std::string group = codeOf(t.groups, t.activities[a].group);
        if (!group.empty() && std::find(it->groups.begin(), it->groups.end(), group) == it->groups.end())
            it->groups.push_back(group);
    }
    std::sort(keys.begin(), keys.end());
    const std::size_t classes = static_cast<std::size_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
    std::string words;
    for (const Named& n : named) {
        std::string groupList;
        for (const std::string& group : n.groups)
            groupList += (groupList.empty() ? "" : ", ") + group;
        words += (words.empty() ? "" : "; ") + describe(t.activities[n.first], groupList);
    }
    if (classes > named.size())
        words += "; y " + counted(classes - named.size(), "clase más", "clases más");
    return words + " (" + counted(classes, "clase", "clases") + ")";
}

// The items in the order of their keys (below `keys`), each key's in their order.
template <typename KeyOf>
std::vector<Index> countedBy(const std::vector<Index>& items, std::size_t keys, const KeyOf& keyOf)
{
    std::vector<Index> start(keys + 1, 0);
    for (const Index item : items)
        ++start[keyOf(item) + 1];
    for (std::size_t key = 0; key < keys; ++key)
        start[key + 1] += start[key];
    std::vector<Index> ordered(items.size());
    for (const Index item : items)
        ordered[start[keyOf(item)]++] = item;
    return ordered;
}

class Checker {
public:
    Checker(Timetable& t, std::vector<Finding>& findings) : m_t(t), m_findings(findings), m_places(placeSlots(t))
    {
        // Sections of one code are one teacher: each known by its first section.
        std::unordered_map<std::string_view, Index> first;
        for (std::size_t s = 0; s < t.teachers.size(); ++s)
            m_teacher.push_back(first.try_emplace(t.teachers[s].code, static_cast<Index>(s)).first->second);
    }

    void run()
    {
        teachers();
        rooms();
    }

private:
    // Section by section: the walk gives each one's activities together, sections in order.
    void teachers()
    {
        m_t.load.assign(m_t.teachers.size(), Timetable::Load{});
        std::vector<Index> inSection;
        std::size_t a = 0;
        for (std::size_t section = 0; section < m_t.teachers.size(); ++section) {
            inSection.clear();
            for (; a < m_t.activities.size() && m_t.activities[a].teacher == section; ++a)
                if (m_t.activities[a].slot != kNone)
                    inSection.push_back(static_cast<Index>(a));
            // A second section of one teacher carries the same rows: its clashes were told.
            const bool again = m_teacher[section] != section;
            sectionChecks(static_cast<Index>(section), inSection, again);
        }
    }

    // One section's activities with a slot: its load, and its clashes unless told already.
    void sectionChecks(Index section, std::vector<Index>& activities, bool again)
    {
        std::stable_sort(activities.begin(), activities.end(),
                         [&](Index a, Index b) { return m_t.activities[a].slot < m_t.activities[b].slot; });
        Timetable::Load& load = m_t.load[section];
        load.perDay.assign(m_t.days.size(), 0);
        std::vector<std::pair<Index, Index>>& placesOfDay = m_placesOfDay; // day, place of each class
        placesOfDay.clear();
        const auto sameClass = [](const Timetable::Activity& x, const Timetable::Activity& y) {
            return x.room == y.room && x.subject == y.subject;
        };
        for (std::size_t from = 0; from < activities.size();) {
            const Index slot = m_t.activities[activities[from]].slot;
            std::size_t to = from;
            while (to < activities.size() && m_t.activities[activities[to]].slot == slot)
                ++to;
            const std::span<const Index> cell(activities.data() + from, to - from);
            std::vector<Index>& classes = m_classes; // one activity of each class
            classes.clear();
            for (const Index a : cell)
                if (std::none_of(classes.begin(), classes.end(),
                                 [&](Index c) { return sameClass(m_t.activities[c], m_t.activities[a]); }))
                    classes.push_back(a);
            load.classes += static_cast<std::uint32_t>(classes.size());
            load.perDay[m_places.day[slot]] += static_cast<std::uint32_t>(classes.size());
            placesOfDay.emplace_back(m_places.day[slot], m_places.place[slot]);
            if (classes.size() > 1 && !again)
                clash(FindingKind::TeacherClash, slot, {cell.begin(), cell.end()},
                      "el profesor " + named(m_t.teachers[section]),
                      classesWords(m_t, cell, [](const Timetable::Activity& x) { return pairKey(x.room, x.subject); },
                                   [&](const Timetable::Activity& x, const std::string& groups) {
                          return codeOf(m_t.subjects, x.subject) + (groups.empty() ? "" : " con " + groups)
                              + (x.room == kNone ? " sin aula" : " en el aula " + codeOf(m_t.rooms, x.room));
                      }));
            from = to;
        }
        // Gaps: slots of a day, between its first and last class, that hold none.
        std::sort(placesOfDay.begin(), placesOfDay.end());
        placesOfDay.erase(std::unique(placesOfDay.begin(), placesOfDay.end()), placesOfDay.end());
        for (std::size_t i = 1; i < placesOfDay.size(); ++i)
            if (placesOfDay[i].first == placesOfDay[i - 1].first)
                load.gaps += placesOfDay[i].second - placesOfDay[i - 1].second - 1;
    }

    // Room by room, slot by slot.
    void rooms()
    {
        std::vector<Index> byRoom;
        for (std::size_t a = 0; a < m_t.activities.size(); ++a) {
            const Timetable::Activity& x = m_t.activities[a];
            if (x.slot != kNone && x.room != kNone && !trimmed(m_t.rooms[x.room].code).empty())
                byRoom.push_back(static_cast<Index>(a));
        }
        // By room, then slot, in the result's order within each: two counting passes, as a
        // million activities would spend longer in a comparison sort than in the whole check.
        byRoom = countedBy(countedBy(byRoom, m_t.slots.size(), [&](Index a) { return m_t.activities[a].slot; }),
                           m_t.rooms.size(), [&](Index a) { return m_t.activities[a].room; });
        const auto teacherOf = [&](const Timetable::Activity& x) -> const std::string& {
            return m_t.teachers[x.teacher].code;
        };
        const auto classOf = [&](const Timetable::Activity& x) { return pairKey(m_teacher[x.teacher], x.subject); };
        for (std::size_t from = 0; from < byRoom.size();) {
            const Timetable::Activity& first = m_t.activities[byRoom[from]];
            std::size_t to = from;
            while (to < byRoom.size() && m_t.activities[byRoom[to]].room == first.room
                   && m_t.activities[byRoom[to]].slot == first.slot)
                ++to;
            if (to - from > 1) {
                const std::span<const Index> cell(byRoom.data() + from, to - from);
                if (differInAll(cell))
                    clash(FindingKind::RoomClash, first.slot, {cell.begin(), cell.end()}, "el aula " + named(m_t.rooms[first.room]),
                          classesWords(m_t, cell, classOf,
                                   [&](const Timetable::Activity& x, const std::string& groups) {
                              return "'" + trimmed(teacherOf(x)) + "' con " + codeOf(m_t.subjects, x.subject)
                                  + (groups.empty() ? "" : " y " + groups);
                          }));
            }
            from = to;
        }
    }

    // Two activities of the cell that differ in teacher, in subject and in group. Of its
    // distinct kinds (teacher, subject, group), one differs in all three from some other when
    // fewer than all share a field with it: counted, by inclusion and exclusion, in one pass.
    bool differInAll(std::span<const Index> cell) const
    {
        // Mostly one class to several groups, or the same teacher or subject throughout: no
        // allocation for those, nor for a few classes compared pair by pair.
        const Timetable::Activity& head = m_t.activities[cell[0]];
        bool oneTeacher = true, oneSubject = true, oneGroup = true;
        for (const Index a : cell) {
            const Timetable::Activity& x = m_t.activities[a];
            oneTeacher = oneTeacher && m_teacher[x.teacher] == m_teacher[head.teacher];
            oneSubject = oneSubject && x.subject == head.subject;
            oneGroup = oneGroup && x.group == head.group;
        }
        if (oneTeacher || oneSubject || oneGroup)
            return false;
        if (cell.size() <= 16) {
            for (std::size_t i = 0; i < cell.size(); ++i)
                for (std::size_t j = 0; j < i; ++j) {
                    const Timetable::Activity& x = m_t.activities[cell[i]];
                    const Timetable::Activity& y = m_t.activities[cell[j]];
                    if (m_teacher[x.teacher] != m_teacher[y.teacher] && x.subject != y.subject && x.group != y.group)
                        return true;
                }
            return false;
        }
        // Distinct kinds, then how many share each field or pair of fields with each, by sorted
        // keys in scratch that serves every cell.
        std::vector<std::array<Index, 3>>& kinds = m_kinds;
        kinds.clear();
        for (const Index a : cell) {
            const Timetable::Activity& x = m_t.activities[a];
            kinds.push_back({m_teacher[x.teacher], x.subject, x.group});
        }
        std::sort(kinds.begin(), kinds.end());
        kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
        const auto keyOf = [](const std::array<Index, 3>& k, int which) -> std::uint64_t {
            switch (which) {
            case 0: return k[0];
            case 1: return k[1];
            case 2: return k[2];
            case 3: return pairKey(k[0], k[1]);
            case 4: return pairKey(k[0], k[2]);
            default: return pairKey(k[1], k[2]);
            }
        };
        std::array<std::vector<std::uint64_t>, 6>& sorted = m_fieldKeys;
        for (int which = 0; which < 6; ++which) {
            sorted[which].clear();
            for (const auto& k : kinds)
                sorted[which].push_back(keyOf(k, which));
            std::sort(sorted[which].begin(), sorted[which].end());
        }
        const auto sharing = [&](const std::array<Index, 3>& k, int which) {
            const auto [from, to] = std::equal_range(sorted[which].begin(), sorted[which].end(), keyOf(k, which));
            return static_cast<std::size_t>(to - from);
        };
        for (const auto& k : kinds) {
            // Those that share a field with k, k itself once among them.
            const std::size_t alike = sharing(k, 0) + sharing(k, 1) + sharing(k, 2) - sharing(k, 3) - sharing(k, 4)
                - sharing(k, 5) + 1;
            if (alike < kinds.size())
                return true;
        }
        return false;
    }

    void clash(FindingKind kind, Index slot, std::vector<Index> cell, const std::string& who, const std::string& classes)
    {
        std::sort(cell.begin(), cell.end());
        Index firstRow = m_t.activities[cell[0]].solucRow;
        for (const Index a : cell)
            firstRow = std::min(firstRow, m_t.activities[a].solucRow);
        m_findings.push_back({kind, tableName(Table::Timetable), firstRow + std::size_t{1},
                              "fila " + std::to_string(firstRow + std::size_t{1}) + ": " + who
                                  + " tiene a la vez el " + slotWords(m_t, slot) + ": " + classes
                                  + "; el resultado las lleva así"});
        m_t.clashes.push_back({kind, firstRow, std::move(cell)});
    }

    Timetable& m_t;
    std::vector<Finding>& m_findings;
    const SlotPlaces m_places;
    std::vector<Index> m_teacher; // per section: the first section of its teacher
    // Scratch a section's check fills again and again.
    std::vector<Index> m_classes;
    std::vector<std::pair<Index, Index>> m_placesOfDay;
    mutable std::vector<std::array<Index, 3>> m_kinds;
    mutable std::array<std::vector<std::uint64_t>, 6> m_fieldKeys;
};

} // namespace

std::string slotWords(const Timetable& t, std::uint32_t slot)
{
    const Timetable::Slot& s = t.slots[slot];
    std::string day = dayName(s.day);
    if (!day.empty() && day[0] >= 'A' && day[0] <= 'Z')
        day[0] = static_cast<char>(day[0] - 'A' + 'a');
    const std::string_view place = slotOfDay(s.key);
    std::string words = day + ", ";
    if (!place.empty() && std::all_of(place.begin(), place.end(), [](char c) { return c >= '0' && c <= '9'; }))
        words += std::string(place) + ".º tramo";
    else
        words += "tramo " + std::string(place);
    const std::string from = trimmed(s.from), to = trimmed(s.to);
    if (!from.empty() || !to.empty())
        words += " " + from + "–" + to;
    return words;
}

void checkTimetable(Timetable& timetable, std::vector<Finding>& findings)
{
    Checker(timetable, findings).run();
}

} // namespace enlazio
