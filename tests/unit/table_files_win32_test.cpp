// SPDX-License-Identifier: MIT
// Purpose: Windows table files are opened unshared: while the tool writes or reads a table, nobody
// else opens it, and a table another program holds stops the tool with the table's name.
#include "exchange/exchange_tables.h"
#include "dbase/table_writer.h"
#include "dbase/table_component.h"

#include "dbase/dbf_format.h"
#include "outcome/error.h"
#include "platform/utf8_path.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <windows.h>

namespace fs = std::filesystem;
using namespace enlazio;

namespace {

class Win32TableFiles : public ::testing::Test {
protected:
    testutil::TempFolder m_folder;
    // m_dir can read m_folder's path here only because members are initialized in declaration
    // order and m_folder is declared first, so the folder already exists.
    fs::path m_dir = m_folder.path();
    // Every table in these tests has a single text field, ABREV, four characters wide.
    const TableLayout m_layout = {{"ABREV", FieldType::Text, 4}};
};

// Another program's attempt to open the file, as any Windows program would: shared reading.
DWORD sharedOpenError(const fs::path& file)
{
    // Asks for read access while letting others both read and write. It returns the Win32 error
    // when the open fails and ERROR_SUCCESS otherwise, closing the handle so the probe itself
    // holds nothing open.
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    ::CloseHandle(handle);
    return ERROR_SUCCESS;
}

} // namespace

TEST_F(Win32TableFiles, NobodyOpensATableTheToolIsWriting)
{
    createTable(m_dir, "PROFT", m_layout);
    {
        TableWriter writer(m_dir, "PROFT");
        writer.open();
        writer.append();
        writer.setText("ABREV", "P1");
        writer.post();
        // The writer is still in scope, so its handle is open; since that handle shares nothing,
        // even this permissive read is refused with ERROR_SHARING_VIOLATION.
        EXPECT_EQ(sharedOpenError(m_dir / "PROFT.DBF"), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    // Leaving the block destroys the writer and releases its handle, so the same probe now
    // succeeds.
    EXPECT_EQ(sharedOpenError(m_dir / "PROFT.DBF"), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(Win32TableFiles, ATableAnotherProgramHoldsStopsTheToolWithItsName)
{
    createTable(m_dir, "AULAT", m_layout);
    const fs::path file = m_dir / "AULAT.DBF";
    // This handle only lets others read. The tool asks for an unshared open, which conflicts with
    // any handle already open on the file, so each later attempt by the tool is refused.
    HANDLE other = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    // Without this handle the test below would prove nothing, so it stops here if the file cannot
    // be opened.
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    TableComponent component("wwTableAulas", "AULAT");
    try {
        component.open(m_dir);
        ADD_FAILURE() << "opened a table another program holds";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::TableLocked);
        EXPECT_NE(std::string(e.what()).find("AULAT.DBF"), std::string::npos) << e.what();
    }
    // Rebuilding the table needs the same file, so it fails in the same way, and its message
    // carries the Spanish text that tells the user another program has the table open.
    try {
        createTable(m_dir, "AULAT", m_layout);
        ADD_FAILURE() << "rebuilt a table another program holds";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::TableLocked);
        EXPECT_NE(std::string(e.what()).find("está abierta en otro programa"), std::string::npos) << e.what();
    }
    ::CloseHandle(other);
    // Once the other handle is closed, nothing else stands in the way and the same component opens
    // without error.
    EXPECT_NO_THROW(component.open(m_dir));
}
