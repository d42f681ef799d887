// SPDX-License-Identifier: MIT
// Purpose: the texts the import plan reads without a copy are textAt's, and are offered only where the bytes are that text.
#include "dbase/table_component.h"
#include "dbase/table_layout.h"
#include "import_fixture.h"

#include <gtest/gtest.h>

using namespace enlazio;
using namespace import_test;

namespace {

const TableLayout kLayout = {{"ABREV", FieldType::Text, 6}, {"NUM", FieldType::Integer, 0}, {"NOMBRE", FieldType::Text, 8}};
const std::vector<std::string> kColumns = {"ABREV", "NUM", "NOMBRE"};
const Rows kRows = {{"A1", "7", "Peña \xE9"}, {"  x", "", ""}, {"\xD1\xF1&<", "-3", "12345678"}, {"", "0", " b "}};

// The views a table gives, field by field, each checked against textAt.
std::size_t viewsAgreeingWithTextAt(const TableComponent& table)
{
    std::size_t views = 0;
    for (std::size_t row = 0; row < table.rowCount(); ++row) {
        for (const std::string& name : kColumns) {
            const std::size_t field = table.fieldIndex(name);
            if (const std::optional<std::string_view> view = table.textViewAt(row, field)) {
                EXPECT_EQ(std::string(*view), table.textAt(row, field)) << name << " at row " << row;
                ++views;
            }
        }
    }
    return views;
}

TEST(ImportTableText, ViewsOfCharacterFieldsAreTheirTextsWithoutTrailingBlanksOrNuls)
{
    TempFolder temp;
    writeTable(temp.path(), "PROFT", kLayout, kColumns, kRows);
    // A NUL where a blank would pad: the reader drops both at the end of a text.
    std::string bytes = readFile(temp.path() / "PROFT.DBF");
    const std::size_t headerSize = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
    bytes[headerSize + 1 + 5] = '\0'; // last byte of ABREV in the first record
    writeFile(temp.path() / "PROFT.DBF", bytes);

    TableComponent table("wwTableProfesor", "PROFT");
    table.open(temp.path());
    // Two character fields in four rows; the number field never gives a view.
    EXPECT_EQ(viewsAgreeingWithTextAt(table), 8u);
    EXPECT_FALSE(table.textViewAt(0, table.fieldIndex("NUM")));
    EXPECT_EQ(*table.textViewAt(0, table.fieldIndex("ABREV")), "A1");
    EXPECT_EQ(*table.textViewAt(1, table.fieldIndex("ABREV")), "  x");
}

TEST(ImportTableText, TableInAnotherCodePageGivesNoViews)
{
    TempFolder temp;
    writeTable(temp.path(), "PROFT", kLayout, kColumns, kRows);
    std::string bytes = readFile(temp.path() / "PROFT.DBF");
    bytes[29] = '\x01'; // language driver: code page 437, whose bytes are not the Windows-1252 text
    writeFile(temp.path() / "PROFT.DBF", bytes);

    TableComponent table("wwTableProfesor", "PROFT");
    table.open(temp.path());
    EXPECT_EQ(viewsAgreeingWithTextAt(table), 0u);
    EXPECT_NE(table.textAt(2, table.fieldIndex("ABREV")), "\xD1\xF1&<"); // recoded, so a view would be wrong
}

} // namespace
