// SPDX-License-Identifier: MIT
// Purpose: the review of an export: what the six conversions would write, and what they would do silently.
#include "export/review.h"

#include "export/entry_rules.h"
#include "tables/table_model.h"

#include "text/codepage.h"
#include "outcome/counted.h"
#include "text/day_letters.h"
#include "text/int_conversion.h"

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace enlazio {
namespace {

// Returns the declared size of the named field, or 0 when the layout has no field of that name;
// with 0, storedKey cuts every key to the same empty text.
std::size_t fieldWidth(const TableLayout& layout, std::string_view field)
{
    for (const FieldDef& def : layout)
        if (def.name == field)
            return static_cast<std::size_t>(def.size);
    return 0;
}

// A text as the table will give it back: cut to the field's width, without trailing blanks.
std::string_view storedKey(std::string_view text, std::size_t width)
{
    // A width beyond the text keeps it whole; with width 6, "MAT1  X" is cut to "MAT1  " and then
    // to "MAT1", the key the table gives back.
    text = text.substr(0, width);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::string entryName(std::size_t entry)
{
    // Entries are shown counted from 1: index 0 is "entrada 1".
    return "entrada " + std::to_string(entry + 1);
}

// "ASIGNOMT, ASIGNOMT y PROFT", for the tables a stopped run leaves rebuilt.
std::string listOf(std::span<const std::string_view> names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // For three names, i = 1 adds ", " and i = 2, the last, adds " y ", giving "A, B y C"; one
        // name comes back alone and none gives an empty text.
        if (i > 0)
            text += i + 1 == names.size() ? " y " : ", ";
        text += names[i];
    }
    return text;
}

// Walks the six sections in the export's order, filling one ExportReview with a count per table
// reached and the findings; run moves the result out, so each Reviewer gives it once.
class Reviewer {
public:
    explicit Reviewer(const ServiceSections& sections) : m_sections(sections) {}

    ExportReview run()
    {
        subjects();
        teachers();
        rooms();
        groups();
        // The slots are reviewed only when no minutes stop the export in ASIGT; otherwise
        // DIASHORAST gets neither findings nor a count, as the export would not reach it.
        if (assignments())
            slots();
        return std::move(m_review);
    }

private:
    void add(FindingKind kind, std::string_view table, std::size_t entry, std::string message)
    {
        // Stores the position counted from 1; section-wide findings push position 0 directly
        // instead of coming through here.
        m_review.findings.push_back({kind, table, entry + 1, std::move(message)});
    }

    // Absent and empty sections; then the characters the code page lacks, wherever they are.
    void sectionFindings(Table of)
    {
        const std::string_view section = tableModel(of).section, table = tableName(of);
        const SectionEntries& entries = m_sections[of];
        // A missing section and an empty one are told apart, and only one of the two is reported.
        if (!entries.present())
            m_review.findings.push_back({FindingKind::SectionMissing, table, 0,
                                         "el documento no tiene la sección " + std::string(section) + ": la tabla "
                                             + std::string(table) + " quedará vacía"});
        else if (entries.entryCount() == 0)
            m_review.findings.push_back({FindingKind::SectionEmpty, table, 0,
                                         "la sección " + std::string(section) + " del documento está vacía: la tabla "
                                             + std::string(table) + " quedará vacía"});
        // Quotes the entry's original UTF-8 next to the text it will give back, with the value's
        // position counted from 1.
        for (const SectionEntries::InexactValue& value : entries.inexactValues())
            add(FindingKind::CharacterReplaced, table, value.entry,
                entryName(value.entry) + ", valor " + std::to_string(value.position + 1) + ": '" + value.utf8
                    + "' se guardará como " + quotedText(entries.text(value.entry, value.position))
                    + " (Windows-1252 no tiene alguno de sus caracteres)");
    }

    // False (and a finding) for an entry the conversion skips; findings for the positions it lacks.
    template <std::size_t N>
    bool entryFindings(const SectionEntries& entries, std::size_t i, std::string_view table,
                       const std::array<std::string_view, N>& fields)
    {
        const std::size_t values = entries.valueCount(i);
        // The same test the conversions skip entries with, so a dropped entry is reported here and
        // left out of the count by the caller.
        if (!hasRecord(entries, i)) {
            add(FindingKind::EntryDropped, table, i,
                entryName(i) + ": tiene " + counted(values, "valor", "valores")
                    + " y hacen falta al menos " + std::to_string(kMinimumValues) + ": no se exporta");
            return false;
        }
        if (values < N) {
            // The names from position values onward are the ones lacking: with six fields and four
            // values, the fifth and sixth are listed.
            std::vector<std::string_view> missing(fields.begin() + static_cast<std::ptrdiff_t>(values), fields.end());
            add(FindingKind::PositionMissing, table, i,
                entryName(i) + ": tiene " + std::to_string(values) + " valores de " + std::to_string(N) + "; "
                    + (missing.size() == 1 ? "falta el de " : "faltan los de ") + listOf(missing)
                    + (missing.size() == 1 ? ", que quedará vacío o con su valor por omisión"
                                           : ", que quedarán vacíos o con su valor por omisión"));
        }
        return true;
    }

    // Keys that become one once cut to their field's width: the table's readers take the first.
    class KeyCheck {
    public:
        // consequence ends with what follows from it; without one, the earlier entry is the one taken.
        KeyCheck(Reviewer& reviewer, std::string_view table, std::string_view field, std::size_t width,
                 std::string consequence = {})
            : m_reviewer(reviewer), m_table(table), m_field(field), m_width(width), m_consequence(std::move(consequence))
        {
        }

        // Keeps the first entry for each key as stored; any later entry whose key cuts to the same
        // text gets a KeyRepeated finding.
        void add(std::size_t entry, std::string_view text)
        {
            if (text.empty())
                return; // an empty key is a missing value, told as such
            const std::string_view key = storedKey(text, m_width);
            // emplace never replaces, so every repeat is compared with the first entry holding
            // that key, not with the one just before.
            const auto [it, first] = m_first.emplace(std::string(key), Earlier{entry, std::string(text)});
            if (first)
                return;
            const Earlier& earlier = it->second;
            // Same text gives the first wording; different texts that meet after the cut give the
            // second, e.g. width 6 turns "AULA 12" and "AULA 13" both into "AULA 1".
            std::string how = text == earlier.text
                ? "tiene el mismo " + std::string(m_field) + " " + quotedText(text) + " que la " + entryName(earlier.entry)
                : "su " + std::string(m_field) + " " + quotedText(text) + " queda en " + quotedText(key) + " al cortarlo a "
                    + std::to_string(m_width) + " caracteres, como " + quotedText(earlier.text) + " de la "
                    + entryName(earlier.entry);
            const std::string consequence = m_consequence.empty()
                ? "el programa de horarios y la importación tomarán siempre la " + entryName(earlier.entry)
                : m_consequence;
            m_reviewer.add(FindingKind::KeyRepeated, m_table, entry, entryName(entry) + ": " + how + ": " + consequence);
        }

    private:
        struct Earlier {
            std::size_t entry;
            std::string text;
        };
        Reviewer& m_reviewer;
        std::string_view m_table, m_field;
        std::size_t m_width;
        std::string m_consequence;
        std::unordered_map<std::string, Earlier> m_first;
    };

    void subjects()
    {
        const SectionEntries& s = m_sections[Table::Subjects];
        sectionFindings(Table::Subjects);
        // The table's first key field; its width in the layout decides where keys are cut.
        const std::string_view key = tableModel(Table::Subjects).key[0];
        KeyCheck keys(*this, tableName(Table::Subjects), key, fieldWidth(layoutOf(Table::Subjects), key));
        // Folded with subjectCodeKey as materiasRecords does, so the review drops exactly the
        // entries the conversion skips, the first entry of a code being kept.
        std::unordered_map<std::string, std::size_t> firstOfCode;
        std::size_t written = 0;
        for (std::size_t i = 0; i < s.entryCount(); ++i) {
            if (!entryFindings(s, i, tableName(Table::Subjects), kSubjectEntryFields))
                continue;
            const std::string_view code = s.text(i, 1);
            const auto [it, first] = firstOfCode.emplace(subjectCodeKey(code), i);
            if (!first) {
                const std::string_view earlier = s.text(it->second, 1);
                add(FindingKind::SubjectRepeated, tableName(Table::Subjects), i,
                    entryName(i) + ": el código " + quotedText(code)
                        + (code == earlier ? " repite el de la " + entryName(it->second)
                                           : " repite, salvo mayúsculas y minúsculas, el " + quotedText(earlier)
                                                 + " de la " + entryName(it->second))
                        + ": no se exporta");
                // A repeated code writes no record, so it is neither counted nor key-checked.
                continue;
            }
            // Codes that survive folding can still meet once cut to COD's width; those are
            // reported here.
            keys.add(i, code);
            ++written;
        }
        m_review.counts.push_back({std::string(tableName(Table::Subjects)), written});
    }

    // A section whose entries each give one record keyed by ABREV: the checks every entry
    // gets, and the keys that become one once cut.
    template <std::size_t N, typename KeyOf>
    void keyedSection(Table of, const std::array<std::string_view, N>& fields, KeyOf keyOf,
                      std::string consequence = {})
    {
        const std::string_view table = tableName(of);
        const SectionEntries& s = m_sections[of];
        sectionFindings(of);
        const std::string_view key = tableModel(of).key[0];
        KeyCheck keys(*this, table, key, fieldWidth(layoutOf(of), key), std::move(consequence));
        std::size_t written = 0;
        for (std::size_t i = 0; i < s.entryCount(); ++i) {
            if (!entryFindings(s, i, table, fields))
                continue;
            // keyOf gives the text the conversion writes to the key field, so the check sees what
            // the table will hold.
            keys.add(i, keyOf(s, i));
            ++written;
        }
        m_review.counts.push_back({std::string(table), written});
    }

    void teachers()
    {
        // Position 3 is the value profesoresRecords writes to ABREV.
        keyedSection(Table::Teachers, kTeacherEntryFields,
                     [](const SectionEntries& s, std::size_t i) { return s.text(i, 3); },
                     "el programa de horarios los verá como un solo profesor y la importación dará a los dos "
                     "las mismas clases");
    }

    void rooms()
    {
        // Uses roomCode, the same value aulasRecords writes to ABREV.
        keyedSection(Table::Rooms, kRoomEntryFields,
                     [](const SectionEntries& s, std::size_t i) { return roomCode(s, i); });
    }

    void groups()
    {
        keyedSection(Table::Groups, kGroupEntryFields,
                     [](const SectionEntries& s, std::size_t i) { return s.text(i, 1); });
    }

    // False when the export would stop in this table.
    bool assignments()
    {
        const SectionEntries& s = m_sections[Table::Assignments];
        sectionFindings(Table::Assignments);
        std::size_t written = 0;
        // Holds the first entry whose minutes are no integer; the loop ends there, so any later
        // bad minutes go unreported.
        std::optional<std::size_t> stopsAt;
        for (std::size_t i = 0; i < s.entryCount(); ++i) {
            if (!entryFindings(s, i, tableName(Table::Assignments), kAssignmentEntryFields))
                continue;
            const std::string_view minutes = s.text(i, 7);
            // Empty minutes pass, as the conversion leaves HORAS as it is and then raises it to at
            // least 1.
            if (!minutes.empty() && !tryStrToInt(minutes)) {
                stopsAt = i;
                // The tables the export rebuilds before this one.
                const auto before = kExportTables.first(indexOf(Table::Assignments));
                add(FindingKind::MinutesNotInteger, tableName(Table::Assignments), i,
                    entryName(i) + ": los minutos " + quotedText(minutes)
                        + " no son un valor entero: la exportación se detendrá aquí, con " + listOf(before)
                        + " ya reconstruidas, ASIGT con " + counted(written, "registro", "registros")
                        + " (los de antes de esta entrada) y "
                        + std::string(tableName(Table::Slots)) + " sin tocar");
                // written excludes this entry, matching the records writeTable keeps in ASIGT
                // after a stop of the data.
                break; // nothing after it is exported
            }
            ++written;
        }
        m_review.counts.push_back({std::string(tableName(Table::Assignments)), written});
        return !stopsAt;
    }

    void slots()
    {
        const SectionEntries& s = m_sections[Table::Slots];
        sectionFindings(Table::Slots);
        const std::string_view key = tableModel(Table::Slots).key[0];
        KeyCheck keys(*this, tableName(Table::Slots), key, fieldWidth(layoutOf(Table::Slots), key));
        // No entryFindings here: tramosRecords writes every entry, so none is dropped and only the
        // name is checked.
        for (std::size_t i = 0; i < s.entryCount(); ++i) {
            const Slot slot = readSlot(s, i);
            if (slot.name.empty())
                add(FindingKind::SlotWithoutName, tableName(Table::Slots), i,
                    entryName(i) + ": el tramo no tiene NOMBRE ni DIA: DIHO y DIA quedarán vacíos y la importación "
                                   "no lo encontrará");
            else if (dayNumberOfLetter(slot.name.front()) == 0)
                add(FindingKind::SlotWithoutDay, tableName(Table::Slots), i,
                    entryName(i) + ": el nombre " + quotedText(slot.name) + " no empieza por una letra de día ("
                        + std::string(kDayLetters) + "): DIA será " + quotedText(slot.name.substr(0, 1))
                        + " y la importación no encontrará este tramo");
            // Empty names are skipped inside KeyCheck, already reported as slots without a name.
            keys.add(i, slot.name);
        }
        // Every entry gives a record, so the count is the entry count.
        m_review.counts.push_back({std::string(tableName(Table::Slots)), s.entryCount()});
    }

    const ServiceSections& m_sections;
    ExportReview m_review;
};

} // namespace

ExportReview reviewExport(const ServiceSections& sections)
{
    ExportReview review = Reviewer(sections).run();
    // Table by table in the export's order, and by entry within each.
    const auto tableIndex = [](std::string_view table) {
        // A table missing from kExportTables gets its size as index and sorts after all the
        // others.
        return std::find(kExportTables.begin(), kExportTables.end(), table) - kExportTables.begin();
    };
    // The sort interleaves sectionFindings' character findings, added before the entry loop, with
    // the per-entry ones; position 0 puts section-wide findings first, and stability keeps one
    // entry's findings in the order they were added.
    std::stable_sort(review.findings.begin(), review.findings.end(), [&](const Finding& a, const Finding& b) {
        return std::pair(tableIndex(a.table), a.position) < std::pair(tableIndex(b.table), b.position);
    });
    return review;
}

} // namespace enlazio
