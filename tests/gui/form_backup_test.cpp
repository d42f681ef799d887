// SPDX-License-Identifier: MIT
// Purpose: the window's export keeps a copy of the tables it replaces, and stops with every table as it was without one.
#include "app/form/main_form.h"
#include "fake_desktop.h"
#include "exchange/exchange_backup.h"
#include "platform/windows_paths.h"
#include "platform/utf8_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;
using namespace enlazio;

namespace {

// A view that does nothing, so the export runs against the form alone, with no host window to
// embed into or close.
class FakeView : public FormView {
public:
    void embedInto(std::uint32_t) override {}
    void closeWindow() override {}
};

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, because
// the stream yields no characters.
std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets a fresh exchange folder holding one old PROFT.DBF, and a work folder with the
// sample document. XDG_DATA_HOME is saved here and restored in TearDown, since exportWith changes
// it.
class FormBackup : public testing::Test {
protected:
    void SetUp() override
    {
        // Drive C: is the test's own (ENLAZIO_DRIVE_C).
        m_exchange = exchangeFolder();
        // Removing the folder first drops tables left by earlier runs, so PROFT.DBF below is the
        // only table present.
        fs::remove_all(m_exchange);
        fs::create_directories(m_exchange);
        // The random suffix keeps separate runs from sharing one work folder.
        m_work = fs::temp_directory_path() / ("enlazio-form-copia-" + std::to_string(std::random_device {}()));
        fs::create_directories(m_work);
        fs::copy_file(pathFromUtf8(ENLAZIO_GUI_DATA_DIR) / "servicio.xml", m_work / "servicio.xml");
        // Known bytes, so the tests can tell whether the export replaced the table and whether a
        // copy holds the old content.
        std::ofstream(m_exchange / "PROFT.DBF", std::ios::binary) << "los profesores de antes";
        if (const char* data = std::getenv("XDG_DATA_HOME"))
            m_savedDataHome = data;
    }
    void TearDown() override
    {
        // Puts the variable back as SetUp found it, or removes it, so one test's data folder does
        // not reach the next.
        if (m_savedDataHome)
            ::setenv("XDG_DATA_HOME", m_savedDataHome->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        // The error_code overloads keep cleanup from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(m_work, ec);
        fs::remove_all(m_exchange, ec);
    }

    // A stand-alone window's export of the sample, with the user's data folder in dataHome.
    test::FakeDesktop exportWith(const fs::path& dataHome) const
    {
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        test::FakeDesktop desktop;
        FakeView view;
        MainForm form(desktop, view, {});
        form.FormCreate();
        form.FormShow();
        // The path the file dialog answers when the click asks for a document.
        desktop.answers.push_back(utf8Path(m_work / "servicio.xml"));
        form.BExportarClick();
        // The desktop outlives the form and view, and carries the messages the export showed.
        return desktop;
    }

    fs::path m_exchange;
    fs::path m_work;
    std::optional<std::string> m_savedDataHome;
};

} // namespace

TEST_F(FormBackup, ExportKeepsACopyOfTheTablesItReplaces)
{
    const test::FakeDesktop desktop = exportWith(m_work / "datos");
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text, "Proceso finalizado");
    EXPECT_NE(bytesOf(m_exchange / "PROFT.DBF"), "los profesores de antes");

    // With the data home at m_work/datos, copies are expected under datos/enlazio/copias.
    const std::vector<BackupInfo> copies = listBackups(m_work / "datos" / "enlazio" / "copias");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].exchange, m_exchange);
    EXPECT_EQ(copies[0].document, m_work / "servicio.xml");
    EXPECT_EQ(copies[0].files, std::vector<std::string>{"PROFT.DBF"});
    EXPECT_EQ(bytesOf(copies[0].folder / "PROFT.DBF"), "los profesores de antes");
}

TEST_F(FormBackup, ACopyThatCannotBeMadeStopsTheExportWithTheTablesAsTheyWere)
{
    // A file where the tool's data folder should be.
    fs::create_directories(m_work / "bloqueado");
    // A plain file named enlazio sits where the data folder must be created, so no copy can be
    // made.
    std::ofstream(m_work / "bloqueado" / "enlazio") << "no es una carpeta";
    const test::FakeDesktop desktop = exportWith(m_work / "bloqueado");
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(desktop.messages[0].failure);
    EXPECT_TRUE(desktop.messages[0].text.starts_with("No se puede hacer la copia de las tablas de "
                                                     + utf8Path(m_exchange)))
        << desktop.messages[0].text;
    // The old table keeps its bytes, and the folder gains nothing, so the export wrote no table.
    EXPECT_EQ(bytesOf(m_exchange / "PROFT.DBF"), "los profesores de antes");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_exchange))
        names.push_back(utf8Path(entry.path().filename()));
    EXPECT_EQ(names, std::vector<std::string>{"PROFT.DBF"});
}
