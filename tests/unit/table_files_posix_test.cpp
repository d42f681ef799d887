// SPDX-License-Identifier: MIT
// Purpose: what POSIX table files allow that Windows' unshared ones do not: reading a table while
// it is written, and Debian's own dBase reader run beside ours.
#include "exchange/exchange_tables.h"
#include "dbase/table_writer.h"
#include "dbase/table_component.h"

#include "dbase/dbf_format.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using namespace enlazio;

namespace {

class PosixTableFiles : public ::testing::Test {
protected:
    testutil::TempFolder m_folder;
    fs::path m_dir = m_folder.path();
};

} // namespace

// Records are stored a run at a time: while the writer is open the table on disk is valid
// and holds a prefix of what was posted; closing, or leaving by an error, stores the rest.
TEST_F(PosixTableFiles, WriterStoresEveryPostedRecordInOrder)
{
    const std::size_t kRecords = 5000; // several runs of stored records, and a part run
    for (const bool leaveByError : {false, true}) {
        createTable(m_dir, "PROFT", {{"ABREV", FieldType::Text, 4}, {"DNI", FieldType::Integer, 0}});
        std::size_t storedWhileOpen = 0;
        try {
            TableWriter w(m_dir, "PROFT");
            w.open();
            for (std::size_t i = 0; i < kRecords; ++i) {
                w.append();
                w.setText("ABREV", "P" + std::to_string(i % 1000));
                w.setInteger("DNI", static_cast<std::int32_t>(i));
                w.post();
            }
            EXPECT_EQ(w.recordCount(), kRecords);
            const dbf::Reader partial = dbf::Reader::open(m_dir / "PROFT.DBF");
            storedWhileOpen = partial.recordCount();
            for (std::size_t i = 0; i < storedWhileOpen; ++i)
                ASSERT_EQ(partial.value(i, 1).text, std::to_string(i));
            if (leaveByError)
                throw std::runtime_error("la conversión falla");
            w.close();
        } catch (const std::runtime_error&) {
            EXPECT_TRUE(leaveByError);
        }
        EXPECT_GT(storedWhileOpen, 0u);
        EXPECT_LT(storedWhileOpen, kRecords);
        TableComponent c("wwTableProfesor", "PROFT");
        c.open(m_dir);
        ASSERT_EQ(c.rowCount(), kRecords) << leaveByError;
        const std::size_t dni = c.fieldIndex("DNI");
        for (std::size_t i = 0; i < kRecords; ++i)
            ASSERT_EQ(c.integerAt(i, dni), static_cast<std::int32_t>(i)) << leaveByError;
    }
}

// Debian's python3-dbfread, a reader that shares no code with ours, sees the fields,
// widths and values we wrote. Without it the test fails: the set-up installs it.
TEST_F(PosixTableFiles, IndependentReaderSeesWhatWeWrote)
{
    const TableLayout layout = {{"COD", FieldType::Text, 4}, {"NOMBRE", FieldType::Text, 40},
                                {"DNI", FieldType::Integer, 0}, {"HORAS", FieldType::Float, 0},
                                {"EDIFICIO", FieldType::Text, 1}};
    createTable(m_dir, "PRUEBA", layout);
    {
        TableWriter w(m_dir, "PRUEBA");
        w.open();
        w.append();
        w.setText("COD", "MATEM");
        w.setText("NOMBRE", "\xD1" "and\xFA" " P\xE9" "rez"); // Ñandú Pérez in Windows-1252
        w.setInteger("DNI", -12345);
        w.setFloat("HORAS", 1.5);
        w.setText("EDIFICIO", "B");
        w.post();
        w.append();
        w.post();
        w.append();
        w.setText("COD", "O'B");
        w.setInteger("DNI", 2147483647);
        w.setFloat("HORAS", 100.0 / 60.0);
        w.post();
    }
    std::ofstream(m_dir / "leer.py") << "import sys, dbfread\n"
                                        "t = dbfread.DBF(sys.argv[1], load=True)\n"
                                        "print('ENCODING', t.encoding)\n"
                                        "for f in t.fields:\n"
                                        "    print('FIELD', f.name, f.type, f.length, f.decimal_count)\n"
                                        "for r in t.records:\n"
                                        "    print('RECORD', '|'.join(repr(v) for v in r.values()))\n";
    const std::string command = "PYTHONIOENCODING=utf-8 /usr/bin/python3 '" + (m_dir / "leer.py").string() + "' '"
        + (m_dir / "PRUEBA.DBF").string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe) != nullptr)
        output += buf;
    const int status = ::pclose(pipe);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output, "ENCODING cp1252\n"
                      "FIELD COD C 4 0\n"
                      "FIELD NOMBRE C 40 0\n"
                      "FIELD DNI N 11 0\n"
                      "FIELD HORAS N 20 4\n"
                      "FIELD EDIFICIO C 1 0\n"
                      "RECORD 'MATE'|'Ñandú Pérez'|-12345|1.5|'B'\n"
                      "RECORD ''|''|None|None|''\n"
                      "RECORD \"O'B\"|''|2147483647|1.6667|''\n");
}
