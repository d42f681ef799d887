// SPDX-License-Identifier: MIT
// Purpose: the file-system seam carries every file operation of a real export and import: a recording file system sees them all, and a write it fails stops the run with the old files kept.
#include "exchange/exchange_backup.h"
#include "export/conversions.h"
#include "import/result_document.h"
#include "platform/file_system.h"
#include "platform/run_lock.h"
#include "platform/utf8_path.h"
#include "platform/work_file.h"
#include "outcome/error.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;
using namespace enlazio;

namespace {

const fs::path kSamples = fs::path(ENLAZIO_SOURCE_DIR) / "samples";

// Paths are compared in lexically normal form so that "a/./b" and "a/b" match; every recorded step
// and made file is stored this way, and each lookup must normalize too.
fs::path normal(const fs::path& path)
{
    return path.lexically_normal();
}

// Passes everything to the system's file system and writes down what it was asked; fails the
// writes to the files failWrites picks, in the words of failureText.
class RecordingFileSystem final : public platform::FileSystem {
public:
    // By default no write fails; a test sets this before installing the recorder, and
    // RecordingFile::writeAt asks it with the normalized path of the file being written.
    std::function<bool(const fs::path&)> failWrites = [](const fs::path&) { return false; };
    // lastError gives this text for a failed write, and the failure test looks for it in the
    // thrown error, which shows the reason reached the run's message.
    static constexpr const char* failureText = "fallo de escritura provocado por la prueba";

    // "open", "create", "create-new", "shared", "read-stream", "write", "lock", "remove",
    // "replace", "list", "folder", "rename-folder", "remove-all", each with its path
    // ("replace" and "rename-folder" with the target).
    std::multimap<std::string, fs::path> steps() const
    {
        // Copied under the lock because the import records from a second thread; the caller gets a
        // snapshot that later steps don't change.
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_steps;
    }
    bool saw(const std::string& what, const fs::path& path) const
    {
        // steps() returns a copy, so the search needs no lock; the path is normalized because
        // record stored it that way.
        const auto all = steps();
        const auto [first, last] = all.equal_range(what);
        return std::any_of(first, last, [&](const auto& step) { return step.second == normal(path); });
    }
    // Every file that came into being through here, where it is now.
    std::set<fs::path> made() const
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_made;
    }

    // The real open runs first so that a creating mode counts as a made file only when a file
    // actually came back.
    std::unique_ptr<platform::File> open(const fs::path& path, platform::OpenMode mode, platform::IoError& error) override
    {
        // kinds.at throws std::out_of_range for a mode not listed here, so an unlisted mode makes
        // the test fail instead of passing unrecorded.
        static const std::map<platform::OpenMode, std::string> kinds = {
            {platform::OpenMode::Read, "open"},         {platform::OpenMode::ReadShared, "open"},
            {platform::OpenMode::ReadWrite, "open"},    {platform::OpenMode::Create, "create"},
            {platform::OpenMode::CreateNew, "create-new"}, {platform::OpenMode::Shared, "shared"},
        };
        // Shared is counted as creating, so a file it brings into being lands in made() and
        // expectNothingAroundTheSeam accepts it.
        const bool creates = mode == platform::OpenMode::Create || mode == platform::OpenMode::CreateNew
                          || mode == platform::OpenMode::Shared;
        std::unique_ptr<platform::File> file = m_real.open(path, mode, error);
        record(kinds.at(mode), path, creates && file != nullptr);
        if (!file)
            return nullptr;
        // Wrapping the file is what lets its writes and locks be recorded and failed; the stored
        // path is normalized so failWrites and saw see the same form.
        return std::make_unique<RecordingFile>(*this, normal(path), std::move(file));
    }
    std::FILE* openForReading(const fs::path& path) override
    {
        // Only the path is recorded; the stream returned is the real one, so reads through it
        // leave no steps.
        record("read-stream", path);
        return m_real.openForReading(path);
    }
    bool remove(const fs::path& path, platform::IoError& error) override
    {
        record("remove", path);
        // A failed remove leaves made() untouched.
        if (!m_real.remove(path, error))
            return false;
        std::lock_guard<std::mutex> hold(m_mutex);
        // A removed file no longer exists, so it leaves made(); the run lock file, for one, is
        // created and then removed, and ends absent from it.
        m_made.erase(normal(path));
        return true;
    }
    bool replace(const fs::path& from, const fs::path& to, platform::IoError& error) override
    {
        // Recorded under the target, which is how saw("replace", table) finds the table a work
        // file became.
        record("replace", to);
        if (!m_real.replace(from, to, error))
            return false;
        std::lock_guard<std::mutex> hold(m_mutex);
        // Only a file made through the seam is moved: a work file created under its hidden name
        // takes the table's name, so the table counts as made; a replace from a file not in made()
        // adds nothing.
        if (m_made.erase(normal(from)) != 0)
            m_made.insert(normal(to));
        return true;
    }
    platform::FileStatus status(const fs::path& path) override { return m_real.status(path); }
    std::optional<fs::path> readLink(const fs::path& path, platform::IoError& error) override
    {
        return m_real.readLink(path, error);
    }
    std::optional<platform::FileId> identity(const fs::path& path) override { return m_real.identity(path); }
    bool isReadOnly(const fs::path& path) override { return m_real.isReadOnly(path); }
    std::vector<platform::FolderEntry> list(const fs::path& folder, std::error_code& ec) override
    {
        record("list", folder);
        return m_real.list(folder, ec);
    }
    bool createFolder(const fs::path& folder, std::error_code& ec) override
    {
        record("folder", folder);
        return m_real.createFolder(folder, ec);
    }
    void createFolders(const fs::path& folder, std::error_code& ec) override
    {
        record("folder", folder);
        m_real.createFolders(folder, ec);
    }
    void removeAll(const fs::path& folder, std::error_code& ec) override
    {
        record("remove-all", folder);
        m_real.removeAll(folder, ec);
    }
    void renameFolder(const fs::path& from, const fs::path& to, std::error_code& ec) override
    {
        // Recorded under the target, so a test can look for the final name of a folder of copies.
        record("rename-folder", to);
        m_real.renameFolder(from, to, ec);
        if (ec)
            return;
        // What was made inside moves with the folder.
        std::lock_guard<std::mutex> hold(m_mutex);
        std::set<fs::path> moved;
        for (auto it = m_made.begin(); it != m_made.end();) {
            // A made file inside from gets a relative path without a leading ".."; with from
            // /t/ATEMP/x, /t/ATEMP/x/PROFT.DBF gives "PROFT.DBF" and moves to to/PROFT.DBF, while
            // /t/ATEMP/SOLUC.DBF gives "../SOLUC.DBF" and stays.
            const fs::path inside = it->lexically_relative(normal(from));
            if (!inside.empty() && *inside.begin() != "..") {
                moved.insert(normal(to / inside));
                it = m_made.erase(it);
            } else {
                ++it;
            }
        }
        // New paths are inserted after the loop so the erase-while-iterating pass never visits
        // them.
        m_made.insert(moved.begin(), moved.end());
    }
    bool syncFolder(const fs::path& folder, platform::IoError& error) override
    {
        record("sync-folder", folder);
        return m_real.syncFolder(folder, error);
    }

private:
    // Reads pass straight to the real file, while writes and first-byte locks are recorded and
    // writes can be made to fail.
    class RecordingFile final : public platform::File {
    public:
        RecordingFile(RecordingFileSystem& owner, fs::path path, std::unique_ptr<platform::File> real)
            : m_owner(owner), m_path(std::move(path)), m_real(std::move(real))
        {
        }
        std::optional<std::uint64_t> size() override { return m_real->size(); }
        bool readAt(std::uint64_t offset, void* data, std::size_t size) override
        {
            return m_real->readAt(offset, data, size);
        }
        bool writeAt(std::uint64_t offset, const void* data, std::size_t size) override
        {
            // Recorded before failWrites is asked, so a write made to fail still shows up as a
            // step.
            m_owner.record("write", m_path);
            if (m_owner.failWrites(m_path)) {
                // The real file saw no error, so this flag is what makes lastError report
                // failureText afterwards.
                m_failed = true;
                // Returns without touching the real file, so the bytes on disk stay as they were.
                return false;
            }
            return m_real->writeAt(offset, data, size);
        }
        bool sync() override { return m_real->sync(); }
        bool close() override { return m_real->close(); }
        bool tryLockExclusive() override { return m_real->tryLockExclusive(); }
        platform::LockResult lockFirstByte() override
        {
            m_owner.record("lock", m_path);
            return m_real->lockFirstByte();
        }
        bool setPermissions(unsigned bits) override { return m_real->setPermissions(bits); }
        std::optional<platform::FileId> identity() override { return m_real->identity(); }
        std::string lastError() const override { return m_failed ? failureText : m_real->lastError(); }

    private:
        RecordingFileSystem& m_owner;
        fs::path m_path;
        std::unique_ptr<platform::File> m_real;
        bool m_failed = false;
    };

    // creates is true only from open, after the real open succeeded.
    void record(const std::string& what, const fs::path& path, bool creates = false)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_steps.emplace(what, normal(path));
        if (creates)
            m_made.insert(normal(path));
    }

    // Bound to the system's file system rather than the current one, so installing the recorder as
    // current doesn't route its own calls back into itself.
    platform::FileSystem& m_real = platform::osFileSystem();
    mutable std::mutex m_mutex; // the import reads its tables on a second thread
    std::multimap<std::string, fs::path> m_steps;
    std::set<fs::path> m_made;
};

// Reads the whole file as raw bytes; a file that can't be opened gives an empty string.
std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file under the folders, with its bytes and which file it is on the disk.
struct Seen {
    std::string bytes;
    // Compared along with the bytes, so a file swapped for a new one with identical content still
    // counts as changed.
    std::optional<platform::FileId> id;
    bool operator==(const Seen&) const = default;
};
// Keys are normalized to match made(); a folder that doesn't exist yet, such as the copies folder
// before any backup, is skipped.
std::map<fs::path, Seen> filesUnder(const std::vector<fs::path>& folders)
{
    std::map<fs::path, Seen> files;
    for (const fs::path& folder : folders) {
        if (!fs::exists(folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files[normal(entry.path())] = {contentOf(entry.path()), platform::osFileSystem().identity(entry.path())};
    }
    return files;
}

// The user's data folder, where the copies go, moved into the test's own folder while it lives.
class DataHome {
public:
#ifdef _WIN32
    // A length of 0 means unset or empty and one of 32768 or more means it didn't fit; in both
    // cases nothing is kept and the destructor removes the variable.
    explicit DataHome(const fs::path& folder)
    {
        wchar_t value[32768];
        const DWORD length = ::GetEnvironmentVariableW(kName, value, 32768);
        if (length > 0 && length < 32768)
            m_previous = std::wstring(value, length);
        ::SetEnvironmentVariableW(kName, folder.c_str());
    }
    // A null value removes the variable, restoring one that was unset before.
    ~DataHome() { ::SetEnvironmentVariableW(kName, m_previous ? m_previous->c_str() : nullptr); }

private:
    static constexpr const wchar_t* kName = L"LOCALAPPDATA";
    std::optional<std::wstring> m_previous;
#else
    explicit DataHome(const fs::path& folder)
    {
        // The value is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* value = std::getenv(kName))
            m_previous = value;
        ::setenv(kName, folder.c_str(), 1);
    }
    ~DataHome()
    {
        if (m_previous)
            ::setenv(kName, m_previous->c_str(), 1);
        else
            ::unsetenv(kName);
    }

private:
    static constexpr const char* kName = "XDG_DATA_HOME";
    std::optional<std::string> m_previous;
#endif
};

class FileSystemSeam : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Order matters: the exchange tables and result must exist before backupFolder and the
        // snapshots the tests take.
        fs::create_directories(exchange);
        fs::create_directories(documents);
        fs::copy_file(kSamples / "ies_fuente_nueva.xml", document);
        // An earlier export's tables, so that the export under test keeps copies of them,
        // and the timetable the import reads beside them.
        runExport(document, exchange);
        fs::copy_file(kSamples / "SOLUC.DBF", exchange / "SOLUC.DBF");
        // The result is seeded with known text so the import test can tell it was replaced rather
        // than left.
        result = resultPathFor(document);
        std::ofstream(result, std::ios::binary) << "el resultado anterior";
        // Read after DataHome has redirected the data folder, so the copies lie under the test's
        // own folder.
        copies = backupFolder();
        roots = {exchange, documents, copies};
    }

    // Every file under the run's folders either came into being through the seam or is the
    // very file it was before the run, byte for byte.
    void expectNothingAroundTheSeam(const std::map<fs::path, Seen>& before, const RecordingFileSystem& recorder) const
    {
        // Taken once, since made() copies the set under the lock.
        const std::set<fs::path> made = recorder.made();
        for (const auto& [path, seen] : filesUnder(roots)) {
            if (made.count(path) != 0)
                continue;
            const auto was = before.find(path);
            // A file that is new, or whose bytes or identity differ from before, fails unless the
            // seam made it.
            EXPECT_TRUE(was != before.end() && was->second == seen) << utf8Path(path) << " changed outside the seam";
        }
    }

    testutil::TempFolder temp;
    // Declared after temp, so temp is constructed first; it redirects the data folder before SetUp
    // runs, so even SetUp's export keeps its copies inside the test.
    DataHome home{temp.path() / "datos"};
    fs::path exchange = temp.path() / "ATEMP";
    fs::path documents = temp.path() / "delphos";
    fs::path document = documents / "ies_fuente_nueva.xml";
    fs::path result;
    fs::path copies;
    std::vector<fs::path> roots;
};

const std::vector<std::string> kTables = {"ASIGNOMT", "PROFT", "AULAT", "GRUPOST", "ASIGT", "DIASHORAST"};

TEST_F(FileSystemSeam, ExportTakesEveryStepThroughTheCurrentFileSystem)
{
    // Taken after SetUp, so the tables of SetUp's export count as files that were there before.
    const auto before = filesUnder(roots);
    RecordingFileSystem recorder;
    {
        // The scope ends before the checks, so listBackups and filesUnder below run on the real
        // file system and add no steps.
        platform::UsingFileSystem using_(recorder);
        runExport(document, exchange);
    }
    EXPECT_TRUE(recorder.saw("read-stream", document));
    EXPECT_TRUE(recorder.saw("lock", exchange / platform::kRunLockFileName));
    EXPECT_TRUE(recorder.saw("remove", exchange / platform::kRunLockFileName));
    const std::vector<BackupInfo> kept = listBackups(copies);
    // ASSERT because kept[0] is read below; this run is expected to keep exactly one folder of
    // copies, made from SetUp's tables.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(recorder.saw("rename-folder", kept[0].folder));
    for (const std::string& table : kTables) {
        SCOPED_TRACE(table);
        EXPECT_TRUE(recorder.saw("replace", exchange / (table + ".DBF")));
        // Written whole under a hidden name, which the replace puts in the table's place.
        EXPECT_TRUE(recorder.saw("write", exchange / platform::workFileName(table + ".DBF")));
        EXPECT_TRUE(recorder.made().count(normal(exchange / (table + ".DBF"))));
        // made() follows the folder rename, so the copies count as made under their final folder.
        EXPECT_TRUE(recorder.made().count(normal(kept[0].folder / (table + ".DBF"))));
    }
    expectNothingAroundTheSeam(before, recorder);
}

TEST_F(FileSystemSeam, ImportTakesEveryStepThroughTheCurrentFileSystem)
{
    const auto before = filesUnder(roots);
    RecordingFileSystem recorder;
    {
        platform::UsingFileSystem using_(recorder);
        runImport(document, exchange);
    }
    EXPECT_TRUE(recorder.saw("read-stream", document));
    EXPECT_TRUE(recorder.saw("lock", exchange / platform::kRunLockFileName));
    EXPECT_TRUE(recorder.saw("remove", exchange / platform::kRunLockFileName));
    // SOLUC.DBF is copied in by SetUp, and the import must open it through the seam as well.
    EXPECT_TRUE(recorder.saw("open", exchange / "SOLUC.DBF"));
    for (const std::string& table : kTables)
        EXPECT_TRUE(recorder.saw("open", exchange / (table + ".DBF"))) << table;
    EXPECT_TRUE(recorder.saw("replace", result));
    EXPECT_TRUE(recorder.made().count(normal(result)));
    // The replace above put a new result in place, so the seeded text must be gone.
    EXPECT_NE(contentOf(result), "el resultado anterior");
    expectNothingAroundTheSeam(before, recorder);
}

// A disk that fails a write: the run stops with its reason, and what was there stays.
TEST_F(FileSystemSeam, FailedWriteStopsTheRunAndKeepsTheOldFiles)
{
    struct Case {
        const char* run;
        std::function<bool(const fs::path&)> failing; // the writes that fail
        std::function<void(const fs::path&, const fs::path&)> start;
    };
    const std::vector<Case> cases = {
        {"exportar", // a table's rebuild, not the copy made before it
         [this](const fs::path& file) {
             // Only work files directly in the exchange folder fail, so the copies written into
             // the backup folder succeed and the failure lands on a table's rebuild.
             return file.parent_path() == exchange && platform::parseWorkFileName(utf8Path(file.filename()));
         },
         [](const fs::path& doc, const fs::path& folder) { runExport(doc, folder); }},
        {"importar", [](const fs::path& file) { return utf8Path(file.filename()).starts_with(".ResultadoAulix"); },
         [](const fs::path& doc, const fs::path& folder) { runImport(doc, folder); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        // Only the exchange and document folders must match; the copies folder is left out of this
        // comparison.
        const auto before = filesUnder({exchange, documents});
        RecordingFileSystem recorder;
        // Set before the recorder becomes current, so the very first write already sees it.
        recorder.failWrites = c.failing;
        std::string message;
        {
            platform::UsingFileSystem using_(recorder);
            // A run that doesn't throw leaves message empty and fails the check below; an
            // exception of another type escapes and fails the test.
            try {
                c.start(document, exchange);
            } catch (const Error& error) {
                message = error.what();
            }
        }
        EXPECT_NE(message.find(RecordingFileSystem::failureText), std::string::npos) << message;
        // The tables and the result as they were, and nothing left beside them.
        EXPECT_EQ(filesUnder({exchange, documents}), before);
    }
}

} // namespace
