// SPDX-License-Identifier: MIT
// Purpose: what an export changes in the exchange folder, compared by key as the import's lookups find rows.
#include "export/exchange_changes.h"

#include "tables/table_model.h"

#include "dbase/table_writer.h"
#include "exchange/exchange_tables.h"

#include "export_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace enlazio;
using namespace enlazio::testing;

namespace {

using Row = std::vector<std::pair<std::string, std::string>>;

// Tests exchangeChanges, which compares the rows an export would write from service sections with
// the tables already in the exchange folder and reports findings for each table. The fixture's
// writeTable builds an old table in m_exchange from field/text pairs. Each test then fills a
// ServiceSections, calls exchangeChanges and checks the added/removed/changed counts for each
// table. It also checks the finding kinds with their table and position, in order, and chosen
// messages. kindsAndPositions flattens the findings into "kind table position" strings, so a whole
// sequence is checked in one assertion.
class ExchangeChangesTest : public ExchangeFolderTest {
protected:
    // Creates the table, then appends one record per row and sets only the fields that row names.
    // The order is open, then append and post for each record, then close, which finishes writing
    // before exchangeChanges reads the folder.
    void writeTable(const std::string& name, const TableLayout& layout, const std::vector<Row>& rows)
    {
        createTable(m_exchange, name, layout);
        TableWriter table(m_exchange, name);
        table.open();
        for (const Row& row : rows) {
            table.append();
            for (const auto& [field, text] : row)
                table.setText(field, utf8ToCodePage(text));
            table.post();
        }
        table.close();
    }
};

// Keeps the findings' order and joins kind name, table and position with single spaces, so an
// added first row reads "alta ASIGT 1".
std::vector<std::string> kindsAndPositions(const ExchangeChanges& changes)
{
    std::vector<std::string> told;
    for (const Finding& f : changes.findings)
        told.push_back(std::string(findingKindName(f.kind)) + " " + std::string(f.table) + " " + std::to_string(f.position));
    return told;
}

// Keys of two fields stay apart however their texts split; where a key repeats, the first row
// in table order is the one compared, as the import's lookups take it.
TEST_F(ExchangeChangesTest, AssignmentsByBothFieldsAndTheirFirstRow)
{
    // Row 1 is MA+T1A and the new entry is MAT+1A; both join to the text MAT1A, yet they must
    // count as different keys. Rows 2 and 3 share LEN+1A, and only row 2 (HORAS 3, MATERIA G1) is
    // compared; row 3 is ignored.
    writeTable("ASIGT", layoutOf(Table::Assignments),
               {{{"CASIG", "MA"}, {"CGRUP", "T1A"}, {"HORAS", "1"}},
                {{"CASIG", "LEN"}, {"CGRUP", "1A"}, {"HORAS", "3"}, {"MATERIA", "G1"}},
                {{"CASIG", "LEN"}, {"CGRUP", "1A"}, {"HORAS", "1"}, {"SESIONES", "1"}, {"NIVEL", "NIV"}}});
    ServiceSections sections;
    // The eighth value, 60 minutes, gives HORAS 1 and SESIONES '1', and the empty level becomes
    // 'NIV'; the change message shows exactly these against old row 2.
    sections[Table::Assignments] = positional({{"MAT", "1A", "", "", "", "", "", "60", ""},
                                       {"LEN", "1A", "", "", "", "", "", "60", ""}});
    const ExchangeChanges changes = exchangeChanges(sections, m_exchange);
    ASSERT_EQ(changes.tables.size(), 1u);
    EXPECT_EQ(changes.tables[0].table, "ASIGT");
    EXPECT_EQ(std::vector<std::size_t>({changes.tables[0].added, changes.tables[0].removed, changes.tables[0].changed}),
              std::vector<std::size_t>({1, 1, 1}));
    // Added and changed findings carry the new entry's position, and the removal carries the old
    // row's position, so the old MA/T1A row at 1 is reported after both.
    EXPECT_EQ(kindsAndPositions(changes), std::vector<std::string>({"alta ASIGT 1", "cambio ASIGT 2", "baja ASIGT 1"}));
    EXPECT_EQ(changes.findings[1].message, "cambio en CASIG 'LEN' y CGRUP '1A': NIVEL '' → 'NIV', HORAS '3' → '1', "
                                           "SESIONES '' → '1', MATERIA 'G1' → ''");
}

// Only the codes the old tables matched and the new ones do not, in rows the import writes.
TEST_F(ExchangeChangesTest, TimetableRowsLeftWithoutTheirTeacherOrSlot)
{
    writeTable("PROFT", layoutOf(Table::Teachers), {{{"ABREV", "OLD"}}, {{"ABREV", "KEEP"}}});
    writeTable("DIASHORAST", layoutOf(Table::Slots), {{{"DIHO", "L1"}}, {{"DIHO", "M2"}}});
    const TableLayout soluc = {{"PROF", FieldType::Text, 4}, {"DIA", FieldType::Integer, 0},
                               {"HORA", FieldType::Integer, 0}};
    // Row 1 keeps both codes. Row 2 has OLD but DIA 0 and is cited by no finding. ZZZ in row 3
    // matched no old teacher, so it gets no teacher finding. Rows 3 and 4 are the two counted
    // under slot 'M2', and rows 4 and 5 the two under teacher 'OLD'. Each finding cites the first
    // of its rows.
    writeTable("SOLUC", soluc,
               {{{"PROF", "KEEP"}, {"DIA", "1"}, {"HORA", "1"}},
                {{"PROF", "OLD"}, {"DIA", "0"}, {"HORA", "1"}},
                {{"PROF", "ZZZ"}, {"DIA", "2"}, {"HORA", "2"}},
                {{"PROF", "OLD"}, {"DIA", "2"}, {"HORA", "2"}},
                {{"PROF", "OLD"}, {"DIA", "2"}, {"HORA", "3"}}});
    ServiceSections sections;
    // Only KEEP survives among teachers and only L1 among slots, so OLD and M2 are removed at
    // their old positions.
    sections[Table::Teachers] = positional({{"E1", "", "Keep", "KEEP"}});
    sections[Table::Slots] = named({{{"NOMBRE", "L1"}}});
    const ExchangeChanges changes = exchangeChanges(sections, m_exchange);
    EXPECT_EQ(kindsAndPositions(changes), std::vector<std::string>({"cambio PROFT 1", "baja PROFT 1", "cambio DIASHORAST 1",
                                                                   "baja DIASHORAST 2", "fila_huerfana SOLUC 3",
                                                                   "fila_huerfana SOLUC 4"}));
    EXPECT_EQ(changes.findings[4].message,
              "fila 3: el tramo 'M2' de 2 filas deja de estar en DIASHORAST: N_DIASEMANA y X_TRAMO quedarán vacíos");
    EXPECT_EQ(changes.findings[5].message,
              "fila 4: el profesor 'OLD' de 2 filas deja de estar en PROFT: sus clases no pasarán al resultado");
}

// The fixture folder holds no tables here, so nothing is compared: the table list is empty and
// changesText of it gives the empty string.
TEST_F(ExchangeChangesTest, NothingToSayOverAFolderWithoutTables)
{
    ServiceSections sections;
    sections[Table::Teachers] = positional({{"E1", "", "Uno", "UNO"}});
    const ExchangeChanges changes = exchangeChanges(sections, m_exchange);
    EXPECT_TRUE(changes.tables.empty());
    EXPECT_FALSE(changes.any());
    EXPECT_EQ(changesText(changes.tables), "");
}

} // namespace
