// SPDX-License-Identifier: MIT
// Purpose: two results compared teacher by teacher: sections matched, activities added, removed and moved.
#include "import/earlier_result.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace enlazio {
namespace {

// An activity as its six values: X_ACTIVIDAD, N_DIASEMANA, X_TRAMO, X_DEPCENTRO, X_UNIDAD, X_MATERIAOMC.
using Activity = std::array<std::string, 6>;
// One teacher section as the cases write it: the X_EMPLEADO and taking-office texts that head it,
// then its activities in order.
struct Week {
    std::string employee, takingOffice;
    std::vector<Activity> activities;
};

// Turns the cases' weeks into the importer's ResultActivities, numbering every text through one
// TextNumbering that writes into result.texts. Each section gets its two text numbers, the index
// of its first activity and its count, so a section's activities lie together in week order. For
// example, E1 with two activities followed by E2 with none gives sections starting at 0 with count
// 2 and at 2 with count 0.
ResultActivities resultOf(const std::vector<Week>& weeks)
{
    ResultActivities result;
    TextNumbering<std::string> numbering(result.texts);
    for (const Week& week : weeks) {
        // activities.size() is read before this week's activities are appended, so it is the index
        // of the section's first one.
        result.sections.push_back({numbering.number(week.employee), numbering.number(week.takingOffice),
                                   result.activities.size(), week.activities.size()});
        for (const Activity& activity : week.activities) {
            // The six values are filled in Activity's column order, so value[k] keeps the meaning
            // of activity[k].
            ResultActivities::Activity& values = result.activities.emplace_back();
            for (std::size_t k = 0; k < 6; ++k)
                values.value[k] = numbering.number(activity[k]);
        }
    }
    return result;
}

// Joins the six texts behind the numbers, looked up in the comparison's own texts, with "/": kMat1
// reads "G1/1/T1/D1/U1/M1". at() throws on a number outside texts, which fails the case instead of
// reading past the end.
std::string valuesOf(const ResultComparison& c, const std::uint32_t (&value)[6])
{
    std::string out;
    for (std::size_t k = 0; k < 6; ++k)
        out += (k == 0 ? "" : "/") + c.texts.at(value[k]);
    return out;
}

// Changes point at current activities by index, so their values are read through the current
// result's texts, not through the comparison's.
std::string valuesOf(const ResultActivities& r, std::size_t activity)
{
    std::string out;
    for (std::size_t k = 0; k < 6; ++k)
        out += (k == 0 ? "" : "/") + r.texts.at(r.activities.at(activity).value[k]);
    return out;
}

// The comparison in words, one line per fact, to set beside what a case expects.
std::string describe(const ResultComparison& c, const ResultActivities& current)
{
    // The first line holds the teacher totals, then the activity totals as +added -removed ~moved.
    std::string out = "profesores: " + std::to_string(c.teachersChanged) + " cambiados, " + std::to_string(c.teachersNew)
        + " nuevos, " + std::to_string(c.teachersGone) + " idos; actividades: +" + std::to_string(c.added) + " -"
        + std::to_string(c.removedCount) + " ~" + std::to_string(c.moved) + "\n";
    // A section whose current is kNone is reported as gone ("ida"). Otherwise the line gives the
    // index of its current section, and isNew adds "nueva".
    for (const ResultComparison::Section& s : c.sections) {
        out += "sección " + c.texts.at(s.employee) + " " + c.texts.at(s.takingOffice);
        out += s.current == ResultComparison::kNone ? " (ida)" : " en " + std::to_string(s.current);
        out += std::string(s.isNew ? " nueva" : "") + ": +" + std::to_string(s.added) + " -" + std::to_string(s.removed)
            + " ~" + std::to_string(s.moved) + "\n";
    }
    // A change is an addition unless movedFrom indexes c.was. In that case it also prints the
    // earlier values and the employee of the earlier section they came from.
    for (const ResultComparison::Change& change : c.changes) {
        out += (change.movedFrom == ResultComparison::kNone ? "añadida " : "movida ") + std::to_string(change.activity)
            + " " + valuesOf(current, change.activity);
        if (change.movedFrom != ResultComparison::kNone) {
            const ResultComparison::EarlierActivity& was = c.was.at(change.movedFrom);
            out += " desde " + valuesOf(c, was.value) + " en " + c.texts.at(c.sections.at(was.section).employee);
        }
        out += "\n";
    }
    // Removed activities have no current activity to point at, so they carry their own values and
    // section index.
    for (const ResultComparison::EarlierActivity& removed : c.removed)
        out += "quitada " + valuesOf(c, removed.value) + " de " + c.texts.at(c.sections.at(removed.section).employee)
            + "\n";
    return out;
}

// kMat1 and kMat2 differ only in N_DIASEMANA and X_TRAMO. The cases show that such a change, or
// one of X_DEPCENTRO, counts as a move, while a change of X_UNIDAD gives one addition and one
// removal.
const Activity kMat1 = {"G1", "1", "T1", "D1", "U1", "M1"};
const Activity kMat2 = {"G1", "2", "T3", "D1", "U1", "M1"};
const Activity kLen = {"G2", "3", "T2", "D2", "U1", "M2"};

// One scenario: the earlier and current weeks, and the text describe() must give for them.
struct ComparisonCase {
    const char* name;
    std::vector<Week> earlier, current;
    std::string expected; // describe(); "" when nothing changed
};

// Built once in a function-local static and handed out by reference to each run of the test.
const std::vector<ComparisonCase>& comparisonCases()
{
    // Worked example for MoreAddedThanRemovedOfASubject. The earlier side has one M1 activity on
    // day 2, and the current side has M1 on day 4 (index 0) and on day 1 (index 1). Taken in day
    // order, the day-1 activity pairs with the earlier one as a move, and the day-4 one is left
    // over as added. That gives +1 -0 ~1.
    static const std::vector<ComparisonCase> cases = {
        {"Unchanged", {{"E1", "2020", {kMat1, kLen}}, {"E2", "2021", {}}},
         {{"E1", "2020", {kMat1, kLen}}, {"E2", "2021", {}}}, ""},
        {"TheSameWeekInAnotherOrderIsUnchanged", {{"E1", "2020", {kMat1, kLen, kMat1}}},
         {{"E1", "2020", {kLen, kMat1, kMat1}}}, ""},
        {"AClassMoved", {{"E1", "2020", {kMat1, kLen}}}, {{"E1", "2020", {kLen, kMat2}}},
         "profesores: 1 cambiados, 0 nuevos, 0 idos; actividades: +0 -0 ~1\n"
         "sección E1 2020 en 0: +0 -0 ~1\n"
         "movida 1 G1/2/T3/D1/U1/M1 desde G1/1/T1/D1/U1/M1 en E1\n"},
        {"AnotherRoomIsAMoveToo", {{"E1", "2020", {kMat1}}}, {{"E1", "2020", {{"G1", "1", "T1", "D9", "U1", "M1"}}}},
         "profesores: 1 cambiados, 0 nuevos, 0 idos; actividades: +0 -0 ~1\n"
         "sección E1 2020 en 0: +0 -0 ~1\n"
         "movida 0 G1/1/T1/D9/U1/M1 desde G1/1/T1/D1/U1/M1 en E1\n"},
        {"Added", {{"E1", "2020", {kMat1}}, {"E2", "2021", {kLen}}},
         {{"E1", "2020", {kMat1}}, {"E2", "2021", {kLen, kMat2}}},
         "profesores: 1 cambiados, 0 nuevos, 0 idos; actividades: +1 -0 ~0\n"
         "sección E2 2021 en 1: +1 -0 ~0\n"
         "añadida 2 G1/2/T3/D1/U1/M1\n"},
        {"RemovedOneOfTwoAlike", {{"E1", "2020", {kMat1, kLen, kMat1}}}, {{"E1", "2020", {kMat1, kLen}}},
         "profesores: 1 cambiados, 0 nuevos, 0 idos; actividades: +0 -1 ~0\n"
         "sección E1 2020 en 0: +0 -1 ~0\n"
         "quitada G1/1/T1/D1/U1/M1 de E1\n"},
        {"AnotherGroupIsNoMove", {{"E1", "2020", {kMat1}}}, {{"E1", "2020", {{"G1", "2", "T3", "D1", "U2", "M1"}}}},
         "profesores: 1 cambiados, 0 nuevos, 0 idos; actividades: +1 -1 ~0\n"
         "sección E1 2020 en 0: +1 -1 ~0\n"
         "añadida 0 G1/2/T3/D1/U2/M1\n"
         "quitada G1/1/T1/D1/U1/M1 de E1\n"},
        {"ASectionNewAndOneGone", {{"E1", "2020", {kMat1}}, {"E2", "2021", {kLen}}},
         {{"E3", "2022", {kMat2}}, {"E1", "2020", {kMat1}}},
         "profesores: 0 cambiados, 1 nuevos, 1 idos; actividades: +1 -1 ~0\n"
         "sección E3 2022 en 0 nueva: +1 -0 ~0\n"
         "sección E2 2021 (ida): +0 -1 ~0\n"
         "añadida 0 G1/2/T3/D1/U1/M1\n"
         "quitada G2/3/T2/D2/U1/M2 de E2\n"},
        {"AnotherTakingOfficeIsAnotherSection", {{"E1", "2020", {kMat1}}},
         {{"E1", "2020", {kMat1}}, {"E1", "2024", {kMat1}}},
         "profesores: 0 cambiados, 1 nuevos, 0 idos; actividades: +1 -0 ~0\n"
         "sección E1 2024 en 1 nueva: +1 -0 ~0\n"
         "añadida 1 G1/1/T1/D1/U1/M1\n"},
        {"SectionsOfOnePairMatchedInOrder", {{"E1", "2020", {kMat1}}, {"E1", "2020", {kLen}}},
         {{"E1", "2020", {kMat1}}, {"E1", "2020", {kLen, kMat2}}},
         "profesores: 1 cambiados, 0 nuevos, 0 idos; actividades: +1 -0 ~0\n"
         "sección E1 2020 en 1: +1 -0 ~0\n"
         "añadida 2 G1/2/T3/D1/U1/M1\n"},
        // Taken by day, then by slot as a number (9 before 10), each side in its own order.
        {"TwoMovesOfASubjectPairedInDayAndSlotOrder",
         {{"E1", "2020", {{"G1", "3", "10", "D1", "U1", "M1"}, {"G1", "3", "9", "D1", "U1", "M1"}, kLen}}},
         {{"E1", "2020", {kLen, {"G1", "5", "1", "D1", "U1", "M1"}, {"G1", "2", "4", "D1", "U1", "M1"}}}},
         "profesores: 1 cambiados, 0 nuevos, 0 idos; actividades: +0 -0 ~2\n"
         "sección E1 2020 en 0: +0 -0 ~2\n"
         "movida 1 G1/5/1/D1/U1/M1 desde G1/3/10/D1/U1/M1 en E1\n"
         "movida 2 G1/2/4/D1/U1/M1 desde G1/3/9/D1/U1/M1 en E1\n"},
        {"MoreAddedThanRemovedOfASubject", {{"E1", "2020", {kMat2}}},
         {{"E1", "2020", {{"G1", "4", "T1", "D1", "U1", "M1"}, kMat1}}},
         "profesores: 1 cambiados, 0 nuevos, 0 idos; actividades: +1 -0 ~1\n"
         "sección E1 2020 en 0: +1 -0 ~1\n"
         "añadida 0 G1/4/T1/D1/U1/M1\n"
         "movida 1 G1/1/T1/D1/U1/M1 desde G1/2/T3/D1/U1/M1 en E1\n"},
    };
    return cases;
}

TEST(ResultComparison, EachCaseTellsWhatChanged)
{
    for (const ComparisonCase& c : comparisonCases()) {
        SCOPED_TRACE(c.name);
        const ResultActivities earlier = resultOf(c.earlier), current = resultOf(c.current);
        // The path passed in is only checked as comparison.earlier, which must hold it as given.
        const ResultComparison comparison = compareResults(earlier, current, "/carpeta/anterior.xml");
        EXPECT_EQ(comparison.earlier, "/carpeta/anterior.xml");
        // anyChange() must agree with the case. An unchanged case still describes to the all-zero
        // header line.
        EXPECT_EQ(comparison.anyChange(), !c.expected.empty());
        EXPECT_EQ(describe(comparison, current),
                  c.expected.empty() ? "profesores: 0 cambiados, 0 nuevos, 0 idos; actividades: +0 -0 ~0\n" : c.expected);
        // Text number 0 of the comparison is the empty text in every case, including the unchanged
        // ones.
        EXPECT_EQ(comparison.texts.at(0), "");
    }
}

// Texts are compared as texts, whatever their numbers on either side: a plan's texts hold
// ones no activity uses, and two 8-bit texts may give one UTF-8 text.
TEST(ResultComparison, TextsAreMatchedByContentNotByNumber)
{
    ResultActivities earlier = resultOf({{"E1", "2020", {kMat1}}});
    ResultActivities current;
    // The same texts as the earlier side but in another order, with "sobra" used by no activity
    // and "G1" at both 7 and 10. A number-by-number comparison would differ even though every text
    // matches.
    current.texts = {"", "sobra", "M1", "U1", "D1", "T1", "1", "G1", "2020", "E1", "G1"};
    // Section E1/2020: text numbers 9 and 8, with one activity starting at index 0.
    current.sections = {{9, 8, 0, 1}};
    // 10, 6, 5, 4, 3, 2 read G1, 1, T1, D1, U1, M1, which is kMat1 once more.
    current.activities = {{{10, 6, 5, 4, 3, 2}}};
    EXPECT_FALSE(compareResults(earlier, current, "").anyChange());
}

// A million activities over two thousand teachers, one in a hundred moved: the counts come
// out right (the hashing keeps it linear: well under a second in a release build).
TEST(ResultComparison, AMillionActivities)
{
    ResultActivities earlier;
    TextNumbering<std::string> numbering(earlier.texts);
    // Numbers prefix followed by n, e.g. ("T", 10) numbers "T10".
    const auto text = [&](const char* prefix, int n) { return numbering.number(prefix + std::to_string(n)); };
    const std::uint32_t since = numbering.number("2020"), elsewhere = numbering.number("T99");
    for (int t = 0; t < 2000; ++t) {
        earlier.sections.push_back({text("E", t), since, earlier.activities.size(), 500});
        // Activity a of teacher t has group a%40, day 1+a%5, slot a%30, room a%7, unit t%50 and
        // subject a. Each subject therefore occurs once within a section.
        for (int a = 0; a < 500; ++a)
            earlier.activities.push_back({{text("G", a % 40), text("", 1 + a % 5), text("T", a % 30), text("D", a % 7),
                                           text("U", t % 50), text("M", a)}});
    }
    ResultActivities current = earlier;
    // Indexes 0, 100, …, 999900 get slot T99: 10000 activities, five in each 500-activity section.
    // Every section changes, and nothing is added or removed.
    for (std::size_t a = 0; a < current.activities.size(); a += 100)
        current.activities[a].value[2] = elsewhere;
    const ResultComparison c = compareResults(earlier, current, "");
    EXPECT_EQ(c.teachersChanged, 2000u);
    EXPECT_EQ(c.moved, 10000u);
    EXPECT_EQ(c.added + c.removedCount + c.teachersNew + c.teachersGone, 0u);
    ASSERT_EQ(c.changes.size(), 10000u);
    // changes[1] being activity 100 shows that changes follow current activity order. Its earlier
    // slot was T(100 % 30), which is T10.
    EXPECT_EQ(c.changes[1].activity, 100u);
    EXPECT_EQ(c.texts.at(c.was.at(c.changes[1].movedFrom).value[2]), "T10");
}

TEST(ResultComparison, DifferentCentreOrYearIsSaidAndAMissingOneIsNotChecked)
{
    ResultActivities earlier;
    earlier.centre = "18000001";
    earlier.year = "2023";
    // A matching centre and year give no reason.
    EXPECT_EQ(whyNotComparable(earlier, "18000001", "2023"), std::nullopt);
    // Empty centre and year on the chosen document's side skip both checks.
    EXPECT_EQ(whyNotComparable(earlier, "", ""), std::nullopt);
    EXPECT_EQ(whyNotComparable(earlier, "99009901", ""),
              "El resultado anterior es de otro centro (X_CENTRO '18000001'; en el documento elegido, '99009901')");
    EXPECT_EQ(whyNotComparable(earlier, "18000001", "2024"),
              "El resultado anterior es de otro curso (C_ANNO '2023'; en el documento elegido, '2024')");
    // With the earlier centre cleared, it is reported as "ausente" while the year is still
    // compared. The two reasons are joined with " y ".
    earlier.centre.clear();
    EXPECT_EQ(whyNotComparable(earlier, "99009901", "2024"),
              "El resultado anterior es de otro centro (X_CENTRO ausente; en el documento elegido, '99009901') y de otro "
              "curso (C_ANNO '2023'; en el documento elegido, '2024')");
}

} // namespace
} // namespace enlazio
