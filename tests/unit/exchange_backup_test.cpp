// SPDX-License-Identifier: MIT
// Purpose: the copies of the exchange tables: made whole or not at all, the last ten kept, put back byte for byte.
#include "exchange/exchange_backup.h"
#include "exchange/exchange_restore.h"

#include "dbase/dbf_format.h"
#include "outcome/error.h"
#include "platform/process_tag.h"
#include "platform/utf8_path.h"
#include "platform/work_file.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace enlazio;
namespace fs = std::filesystem;

namespace {

// These are the six tables a copy looks for. SOLUC.DBF is not among them, so it is never copied or
// restored.
constexpr std::array<std::string_view, 6> kTables = {"ASIGNOMT", "PROFT", "AULAT", "GRUPOST", "ASIGT", "DIASHORAST"};

// This maps each file name to its bytes, read in binary so NUL and 0x1A survive. The map is
// ordered, so comparisons do not depend on directory order.
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[utf8Path(entry.path().filename())]
            = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// This counts every entry, hidden folders included, which listBackups does not show, so a half
// copy left behind is noticed.
std::size_t entries(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Each test gets its own temporary folder. The folder of copies is not created here; making a copy
// creates it, so the first copy's parent is root.
class ExchangeBackup : public ::testing::Test {
protected:
    testutil::TempFolder temp;
    fs::path exchange = temp.path() / "ATEMP";
    fs::path root = temp.path() / "datos" / "copias";
    fs::path document = temp.path() / "centro.xml";

    void SetUp() override { fs::create_directories(exchange); }

    // The file is truncated first, so writing a name again replaces its bytes.
    void put(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(exchange / pathFromUtf8(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    // If no copy was made, this records the failure and returns an empty path, so the test goes
    // on.
    fs::path backup() const
    {
        const auto made = backupExchangeTables(exchange, document, kTables, root);
        EXPECT_TRUE(made.has_value());
        return made.value_or(fs::path());
    }
};

} // namespace

TEST_F(ExchangeBackup, RestoresEveryCopiedTableByteForByteAndLeavesTheOthersAlone)
{
    // The thirteen bytes include a NUL and 0x1A, so equal snapshots show the copy is binary, not
    // text.
    put("ASIGNOMT.DBF", std::string("\x03 materias\0\x1A", 13));
    put("proft.dbf", "profesores en minúsculas");
    put("GRUPOST.DBF", "grupos");
    put("GRUPOST.MDX", "índice de grupos");
    put("SOLUC.DBF", "no es de la exportación");
    const auto before = snapshot(exchange);

    const fs::path copy = backup();
    EXPECT_EQ(copy.parent_path(), root);
    // The copy's folder name ends with the document's name without its extension.
    EXPECT_TRUE(utf8Path(copy.filename()).ends_with("-centro")) << copy;
    EXPECT_EQ(snapshot(exchange), before) << "making the copy changed the exchange folder";
    const std::vector<BackupInfo> copies = listBackups(root);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].folder, copy);
    EXPECT_EQ(copies[0].exchange, exchange);
    EXPECT_EQ(copies[0].document, document);
    EXPECT_EQ(copies[0].time.size(), std::string("2026-12-12 19:45:01").size());
    // The files are listed in the order of kTables, with names as found ("proft.dbf" in lower
    // case) and a table's index beside its DBF.
    EXPECT_EQ(copies[0].files, (std::vector<std::string>{"ASIGNOMT.DBF", "proft.dbf", "GRUPOST.DBF", "GRUPOST.MDX"}));

    // What an export and the timetable program might leave afterwards.
    put("ASIGNOMT.DBF", "otras materias");
    fs::remove(exchange / "proft.dbf");
    put("PROFT.DBF", "otros profesores");
    fs::remove(exchange / "GRUPOST.MDX");
    put("AULAT.DBF", "aulas nuevas");
    put("ASIGT.DBF", "asignaciones nuevas");
    put("ASIGT.MDX", "índice de asignaciones nuevas");
    const auto beforeRestore = snapshot(exchange);

    // Only tables held in the copy are restored. The new AULAT and ASIGT files are left as they
    // are, and the names come back in upper case.
    const std::vector<std::string> restored = restoreBackup(copies[0], exchange, root);
    EXPECT_EQ(restored, (std::vector<std::string>{"ASIGNOMT", "PROFT", "GRUPOST"}));
    auto expected = before;
    expected["AULAT.DBF"] = "aulas nuevas";
    expected["ASIGT.DBF"] = "asignaciones nuevas";
    expected["ASIGT.MDX"] = "índice de asignaciones nuevas";
    // PROFT.DBF is the file the timetable program reads for proft.dbf, so the copy goes there.
    expected.erase("proft.dbf");
    expected["PROFT.DBF"] = "profesores en minúsculas";
    EXPECT_EQ(snapshot(exchange), expected);
    // The copy put back stays; the tables it replaced are kept in a newer one, so that the
    // restore can be undone by restoring that.
    const std::vector<BackupInfo> after = listBackups(root);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].folder, copy);
    // The newer copy holds only what the restore replaced: GRUPOST.MDX was missing and AULAT and
    // ASIGT were not touched.
    EXPECT_EQ(after[0].files, (std::vector<std::string>{"ASIGNOMT.DBF", "PROFT.DBF", "GRUPOST.DBF"}));
    restoreBackup(after[0], exchange, root);
    // beforeRestore has no GRUPOST.MDX, so restoring GRUPOST from the newer copy removes the index
    // the first restore brought back. A restored table takes exactly the files of its copy.
    EXPECT_EQ(snapshot(exchange), beforeRestore) << "restoring the newer copy undoes the restore";
}

TEST_F(ExchangeBackup, RestoringIntoAnotherFolderCreatesTheTables)
{
    put("DIASHORAST.DBF", "tramos");
    // The comma operator runs backup() before listBackups reads the single copy.
    const BackupInfo copy = (backup(), listBackups(root).at(0));
    const fs::path other = temp.path() / "otra";
    fs::create_directory(other);
    EXPECT_EQ(restoreBackup(copy, other, root), std::vector<std::string>{"DIASHORAST"});
    EXPECT_EQ(snapshot(other), (std::map<std::string, std::string>{{"DIASHORAST.DBF", "tramos"}}));

    try {
        // A target folder that does not exist is an error, and the restore does not create it.
        restoreBackup(copy, temp.path() / "no-existe", root);
        FAIL() << "restored into a folder that does not exist";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), ErrorCode::BackupFailed);
        EXPECT_FALSE(fs::exists(temp.path() / "no-existe"));
    }
}

TEST_F(ExchangeBackup, AFolderWithoutTablesGivesNoCopy)
{
    put("SOLUC.DBF", "solo la solución");
    EXPECT_FALSE(backupExchangeTables(exchange, document, kTables, root).has_value());
    // A folder with none of the tables, or no folder at all, gives no copy rather than an error.
    EXPECT_FALSE(backupExchangeTables(temp.path() / "no-existe", document, kTables, root).has_value());
    EXPECT_TRUE(listBackups(root).empty());
}

TEST_F(ExchangeBackup, ACopyThatCannotBeMadeLeavesNoTraceAndSaysWhere)
{
    put("PROFT.DBF", "profesores");
    const auto before = snapshot(exchange);
    // A file where the folder of copies should be: no permission trick, so it holds for root too.
    fs::create_directories(root.parent_path());
    // A plain file at root makes creating anything under root fail, whoever runs the test.
    std::ofstream(root) << "no es una carpeta";
    try {
        backupExchangeTables(exchange, document, kTables, root / "dentro");
        FAIL() << "a copy was made under a file";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), ErrorCode::BackupFailed);
        // The message names the folder where the copy was to go.
        EXPECT_NE(std::string(error.what()).find(utf8Path(root / "dentro")), std::string::npos) << error.what();
    }
    EXPECT_EQ(snapshot(exchange), before);
}

TEST_F(ExchangeBackup, ATableHeldByAnotherProgramStopsTheCopyAndTheRestore)
{
    put("ASIGNOMT.DBF", "materias");
    put("AULAT.DBF", "aulas");
    const BackupInfo copy = (backup(), listBackups(root).at(0));
    put("ASIGNOMT.DBF", "materias cambiadas");
    put("AULAT.DBF", "aulas cambiadas");
    const auto before = snapshot(exchange);

    // Another program's handle: unshared on Windows, the tables' own lock elsewhere.
    dbf::IoError error;
    // The table is opened and locked as another program would hold it. If either step fails, the
    // test stops before reaching the restore.
    auto holder = dbf::osFileSystem().open(exchange / "AULAT.DBF", dbf::OpenMode::Read, error);
    ASSERT_TRUE(holder) << error.reason;
    ASSERT_TRUE(holder->tryLockExclusive());

    try {
        // The restore is refused and names AULAT.DBF. Since the snapshot taken before is
        // unchanged, ASIGNOMT.DBF was not restored either.
        restoreBackup(copy, exchange, root);
        FAIL() << "restored over a table held open";
    } catch (const Error& failure) {
        EXPECT_EQ(failure.code(), ErrorCode::TableLocked);
        EXPECT_NE(std::string(failure.what()).find("AULAT.DBF"), std::string::npos) << failure.what();
    }
    try {
        backupExchangeTables(exchange, document, kTables, root);
        FAIL() << "copied a table held open";
    } catch (const Error& failure) {
        EXPECT_EQ(failure.code(), ErrorCode::BackupFailed);
    }
    // The lock is released before the snapshot reads AULAT.DBF.
    holder.reset();
    EXPECT_EQ(snapshot(exchange), before);
    EXPECT_EQ(listBackups(root).size(), 1u);
    // One entry means the failed copy left no hidden folder behind.
    EXPECT_EQ(entries(root), 1u) << "a half copy was left behind";
}

TEST_F(ExchangeBackup, KeepsTheLastTenNewestFirst)
{
    put("GRUPOST.DBF", "grupos");
    std::vector<fs::path> made;
    for (int i = 1; i <= 13; ++i) {
        document = temp.path() / ("doc" + std::to_string(i) + ".xml");
        // Thirteen copies are made, each for a different document, so the list shows which ones
        // survive.
        made.push_back(backup());
    }
    const std::vector<BackupInfo> copies = listBackups(root);
    ASSERT_EQ(copies.size(), kBackupsKept);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        // The newest comes first, so the first listed copy is the last one made.
        EXPECT_EQ(copies[i].folder, made[made.size() - 1 - i]);
        EXPECT_EQ(copies[i].document, temp.path() / ("doc" + std::to_string(13 - i) + ".xml"));
    }
    // The three oldest are removed from disk, not merely left out of the list.
    EXPECT_EQ(entries(root), kBackupsKept) << "older copies are still there";
}

TEST_F(ExchangeBackup, AHalfCopyLeftByARunThatDiedGoes)
{
    put("ASIGT.DBF", "asignaciones");
    // Hidden folders named by the local time they began and the process making them, as the
    // copies being made are: a day old, or of a process that is gone, they were left by a run
    // that died; this process's own is still being made.
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    // The stamp is the current local time in the same form as the copies' names, so only the
    // process part of each name decides its fate.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    const fs::path dead = root / ".20200101-000000-centro.4242.tmp";
    const fs::path gone = root / (std::string(".") + stamp + "-centro.99999999.tmp"); // no process has it
    // This is a work folder named for this process, as a copy still being made would be.
    const fs::path running = root / platform::workFileName(std::string(stamp) + "-otro");
    // An earlier process with this one's number, as a run that died and the next one may have.
    const std::string number = platform::processTag().substr(0, platform::processTag().find('_'));
    const fs::path reused = root / (std::string(".") + stamp + "-centro." + number + "_1.tmp");
    // Without ".tmp" the name is not a copy being made, so it is left alone.
    const fs::path other = root / ".20200101-000000-nota";
    for (const fs::path& folder : {dead, gone, running, reused, other})
        fs::create_directories(folder);
    backup();
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists(gone)) << "a copy whose process is gone stayed";
    EXPECT_FALSE(fs::exists(reused)) << "a copy of an earlier process with this number stayed";
    EXPECT_TRUE(fs::exists(running)) << "a copy still being made went";
    EXPECT_TRUE(fs::exists(other)) << "a folder that is no copy of ours went";
    EXPECT_EQ(listBackups(root).size(), 1u);
}

TEST_F(ExchangeBackup, FolderNamesTakeTheDocumentsNameAsEverySystemAcceptsIt)
{
    put("ASIGT.DBF", "asignaciones");
    // A repeated name within one second gets "-2". Each of | * ? < > becomes '_'. Leading dots are
    // dropped, letters outside ASCII are kept, and a name of only dots becomes "documento".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"centro.xml", "-centro"},
        {"centro.xml", "-centro-2"}, // the same second: the name is taken
        {"a|b*c?<d>.xml", "-a_b_c__d_"},
        {".oculto.xml", "-oculto"},
        {"Año 2026 ñ€.xml", "-Año 2026 ñ€"},
        {"....xml", "-documento"},
    };
    for (const auto& [name, ending] : cases) {
        document = temp.path() / pathFromUtf8(name);
        const std::string folder = utf8Path(backup().filename());
        // Within one second the second "centro" takes a number; a later second needs none.
        if (ending == "-centro-2" && !folder.ends_with(ending))
            EXPECT_TRUE(folder.ends_with("-centro")) << folder;
        else
            EXPECT_TRUE(folder.ends_with(ending)) << name << " -> " << folder;
        // Whatever the ending, the rest of the name is a stamp of fifteen characters.
        EXPECT_EQ(folder.size() - ending.size(), std::string("20261212-194501").size()) << folder;
    }
}

TEST(ExchangeBackupNames, TableOfFileIgnoresLetterCaseAndExtension)
{
    // The table name is upper-cased with the extension dropped, and a name with no extension is
    // kept as it is.
    EXPECT_EQ(tableOfFile("asignomt.dbf"), "ASIGNOMT");
    EXPECT_EQ(tableOfFile("Grupost.Mdx"), "GRUPOST");
    EXPECT_EQ(tableOfFile("PROFT"), "PROFT");
}
