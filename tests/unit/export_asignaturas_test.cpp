// SPDX-License-Identifier: MIT
// Purpose: teaching assignments to ASIGT: copied positions, "NIV", and minutes to HORAS and SESIONES.
#include "export/conversions.h"

#include "export_test_support.h"
#include "outcome/error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace enlazio;
using namespace enlazio::testing;

namespace {

// Tests exportarAsignaturas, which writes the positional teaching-assignment entries of a section
// into ASIGT in the fixture's exchange folder and returns the number of records written.
// assignment builds one nine-value entry with the minutes in the eighth position. The tests read
// HORAS back as floats and the other fields as text. They cover the rule from minutes to hours and
// sessions, minute texts that are refused, and the cutting and defaulting of copied positions.
class ExportAsignaturas : public ExchangeFolderTest { };

// Only the eighth value varies, so the rows of a table-driven test differ just in their minutes.
std::vector<std::string> assignment(const std::string& minutes)
{
    return { "MAT1", "1ESA", "A1", "M", "ESO", "1º", "A", minutes, "1001" };
}

} // namespace

TEST_F(ExportAsignaturas, MinutesBecomeHoursAndSessions)
{
    struct Row {
        std::string minutes;
        double hours;
        std::string sessions;
    };
    const std::string ones13(13, '1');
    // Up to 60 minutes, including empty, zero and negative values, give 1 hour and one session.
    // Above that, hours are minutes/60, and sessions are the whole hours rounded up: 61 gives 2,
    // 150 gives 3. Up to 13 sessions are written as that many '1's. Beyond 13, the count minus 13
    // is written in decimal before thirteen '1's: 900 minutes are 15 sessions, written '2' plus 13
    // ones, and 1380 minutes are 23 sessions, written '10' plus 13 ones. '$5A' and '0x5a' are read
    // as hexadecimal 90.
    const std::vector<Row> rows = {
        { "", 1, "1" },
        { "0", 1, "1" },
        { "-30", 1, "1" },
        { "45", 1, "1" },
        { "59", 1, "1" },
        { "60", 1, "1" },
        { "61", 61 / 60.0, "11" },
        { "90", 1.5, "11" },
        { "150", 2.5, "111" },
        { "780", 13, ones13 },
        { "781", 781 / 60.0, "1" + ones13 },
        { "840", 14, "1" + ones13 },
        { "900", 15, "2" + ones13 },
        { "1380", 23, "10" + ones13 },
        { "+90", 1.5, "11" },
        { "$5A", 1.5, "11" },
        { "0x5a", 1.5, "11" },
        { "$FFFFFFFF", 1, "1" }, // the pattern of -1
        { "-2147483648", 1, "1" },
        // 35 791 395 sessions: the pattern has 21 characters and is cut to the field's 20.
        { "2147483647", 2147483647 / 60.0, std::string("35791382" + ones13).substr(0, 20) },
    };
    // Values are added without a name, so they count by position; each text passes through
    // utf8ToCodePage before being stored.
    SectionEntries section;
    for (const Row& row : rows) {
        section.beginEntry();
        for (const std::string& text : assignment(row.minutes))
            section.addValue(std::nullopt, utf8ToCodePage(text));
    }
    // Two values only: no minutes at all.
    section.beginEntry();
    section.addValue(std::nullopt, "PLAS");
    section.addValue(std::nullopt, "1ESA");

    // The two-value entry is written as well, giving one record more than the table rows.
    ASSERT_EQ(exportarAsignaturas(section, m_exchange), rows.size() + 1);
    const auto hours = readFloats(m_exchange, "ASIGT", "HORAS");
    const auto sessions = readRows(m_exchange, "ASIGT", { "SESIONES" });
    ASSERT_EQ(hours.size(), rows.size() + 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("minutes '" + rows[i].minutes + "'");
        EXPECT_NEAR(hours[i], rows[i].hours, 1e-4);
        EXPECT_EQ(sessions[i][0], rows[i].sessions);
    }
    // The two-value entry is the last record, so back() reads it: exactly 1.0 hours and one
    // session, as with empty minutes.
    EXPECT_EQ(hours.back(), 1.0);
    EXPECT_EQ(sessions.back()[0], "1");
}

TEST_F(ExportAsignaturas, BadMinutesStopAfterTheRecordsBefore)
{
    // Each text is refused: a decimal, letters, one past 2147483647, a nine-digit hexadecimal, and
    // a fraction character.
    for (const std::string bad : { "45.5", "abc", "2147483648", "$123456789", "1½" }) {
        SCOPED_TRACE(bad);
        // The bad minutes are in the second of three entries, so exactly one record comes before
        // the failure and the third entry is never reached.
        const SectionEntries section = positional({ assignment("60"), assignment(bad), assignment("60") });
        try {
            exportarAsignaturas(section, m_exchange);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(error.code(), ErrorCode::InvalidInteger);
            EXPECT_EQ(std::string(error.what()), "'" + bad + "' no es un valor entero válido");
        }
        // The record under construction is not stored, and the table is free again for the
        // next round, which rebuilds it.
        EXPECT_EQ(readRows(m_exchange, "ASIGT", { "CASIG" }).size(), 1u);
    }
}

TEST_F(ExportAsignaturas, CopiesPositionsAndKeepsDuplicates)
{
    // Entries 1 and 2 differ only in level and both are written. The entries with one value and
    // with none are skipped, while the two-value entry is written, so 3 of 5 entries are written.
    const SectionEntries section = positional({
        { "LENGUA", "1ESAX", "INFOR", "MT", "", "1º", "A", "120", "1006" },
        { "LENGUA", "1ESAX", "INFOR", "MT", "ESPAÑA", "1º", "A", "120", "1006" },
        { "PLAS" },
        {},
        { "PLAS", "2BTB" },
    });
    EXPECT_EQ(exportarAsignaturas(section, m_exchange), 3u);
    // Texts are cut to the field widths, e.g. LENGUA to LENG, MT to M and ESPAÑA to ESPAÑ. CPROF
    // takes no input position and stays empty. An empty or absent level becomes NIV. 120 minutes
    // give SESIONES '11'.
    const std::vector<std::vector<std::string>> expected = {
        { "LENG", "", "1ESA", "INFO", "M", "NIV", "1º", "A", "11", "1006" },
        { "LENG", "", "1ESA", "INFO", "M", "ESPAÑ", "1º", "A", "11", "1006" },
        { "PLAS", "", "2BTB", "", "", "NIV", "", "", "1", "" },
    };
    EXPECT_EQ(readRows(m_exchange, "ASIGT",
                       { "CASIG", "CPROF", "CGRUP", "CAULA", "TURNO", "NIVEL", "CURSO", "GRUPO", "SESIONES",
                         "MATERIA" }),
              expected);
}
