// SPDX-License-Identifier: MIT
// Purpose: Windows paths past MAX_PATH: the prefixed form the system calls get, and every kind of
// file and folder operation in a folder deeper than 260 characters, with the user's path in what comes back.
#include "platform/file_system.h"
#include "platform/win32/long_path.h"
#include "platform/utf8_path.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <windows.h>

namespace fs = std::filesystem;
using namespace enlazio;

namespace {

// The first call, with a zero size, returns the length needed including the terminating NUL. The
// second returns the count written without it, so the resize drops the NUL.
std::wstring currentFolder()
{
    std::wstring folder(::GetCurrentDirectoryW(0, nullptr), L'\0');
    folder.resize(::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    // The trailing backslash lets the relative case add a file name directly to this folder.
    if (folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

// A folder inside parent whose full path passes MAX_PATH by far: names of 60 characters, one
// with letters beyond ASCII.
fs::path deepFolder(const fs::path& parent)
{
    // Nests numbered 60-character names until the native path is over 300 characters, which is
    // well past MAX_PATH (260). This only builds the path; nothing is created on disk.
    fs::path deep = parent;
    const std::wstring name = L"carpeta con un nombre largo, ñ y € para pasar del límite ";
    for (int level = 0; deep.native().size() <= 300; ++level)
        deep /= name + std::to_wstring(level);
    return deep;
}

} // namespace

TEST(LongPath, TakesThePathAsWindowsWouldThenPrefixesIt)
{
    const std::wstring here = currentFolder();
    const struct {
        std::wstring given;
        std::wstring expected;
    } cases[] = {
        {LR"(C:\ATEMP\PROFT.DBF)", LR"(\\?\C:\ATEMP\PROFT.DBF)"},
        {LR"(C:/ATEMP/./copias/../PROFT.DBF)", LR"(\\?\C:\ATEMP\PROFT.DBF)"},
        {LR"(C:\ATEMP\PROFT.DBF. )", LR"(\\?\C:\ATEMP\PROFT.DBF)"},
        {LR"(\\servidor\horarios\ATEMP)", LR"(\\?\UNC\servidor\horarios\ATEMP)"},
        {LR"(//servidor/horarios/ATEMP)", LR"(\\?\UNC\servidor\horarios\ATEMP)"},
        {LR"(\\?\C:\ya\.\así)", LR"(\\?\C:\ya\.\así)"},
        {LR"(\\?\UNC\servidor\horarios)", LR"(\\?\UNC\servidor\horarios)"},
        {LR"(\\.\COM1)", LR"(\\.\COM1)"},
        {L"PROFT.DBF", LR"(\\?\)" + here + L"PROFT.DBF"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::longPath(fs::path(c.given)), c.expected) << utf8Path(fs::path(c.given));
}

// Windows error codes that have a std::errc equivalent must compare equal to the generic error
// codes std::filesystem reports.
TEST(LongPath, FolderErrorsReadAsStdFilesystemsOwn)
{
    const struct {
        DWORD code;
        std::errc expected;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, std::errc::no_such_file_or_directory},
        {ERROR_PATH_NOT_FOUND, std::errc::no_such_file_or_directory},
        {ERROR_ACCESS_DENIED, std::errc::permission_denied},
        {ERROR_ALREADY_EXISTS, std::errc::file_exists},
        {ERROR_DIR_NOT_EMPTY, std::errc::directory_not_empty},
        {ERROR_DISK_FULL, std::errc::no_space_on_device},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::folderError(c.code), std::make_error_code(c.expected)) << c.code;
    // What has no such word keeps the system's code.
    EXPECT_EQ(platform::folderError(ERROR_CRC), std::error_code(ERROR_CRC, std::system_category()));
}

// Runs every platform operation on a path past MAX_PATH. Each assertion stops the test at the
// first step that fails.
TEST(LongPath, EveryOperationWorksInAFolderPastMaxPath)
{
    testutil::TempFolder temp;
    platform::FileSystem& fs = platform::fileSystem();
    const fs::path deep = deepFolder(temp.path());
    ASSERT_GT(deep.native().size(), static_cast<std::size_t>(MAX_PATH));

    std::error_code ec;
    fs.createFolders(deep, ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(fs.status(deep).type, platform::EntryType::Folder);
    // createFolder reports whether it made the folder. If the folder exists already, it returns
    // false with ec clear.
    EXPECT_FALSE(fs.createFolder(deep, ec)); // there already: no error
    EXPECT_FALSE(ec) << ec.message();
    ASSERT_TRUE(fs.createFolder(deep / L"copias", ec)) << ec.message();

    // A file made, written, synced, replaced over another, read back, then locked.
    const fs::path table = deep / L"PROFT.DBF";
    const fs::path fresh = deep / L".PROFT.DBF.4242_1.tmp";
    platform::IoError error;
    // Each file holds its own name. After replace, the table's content shows that it was
    // overwritten by the temporary file.
    for (const fs::path& name : {table, fresh}) {
        std::unique_ptr<platform::File> file = fs.open(name, platform::OpenMode::CreateNew, error);
        ASSERT_TRUE(file) << error.reason;
        const std::string bytes = utf8Path(name.filename());
        ASSERT_TRUE(file->writeAt(0, bytes.data(), bytes.size())) << file->lastError();
        ASSERT_TRUE(file->sync()) << file->lastError();
        EXPECT_TRUE(file->identity());
        ASSERT_TRUE(file->close()) << file->lastError();
    }
    EXPECT_EQ(fs.status(table).type, platform::EntryType::File);
    EXPECT_TRUE(fs.identity(table));
    EXPECT_FALSE(fs.isReadOnly(table));
    ASSERT_TRUE(fs.replace(fresh, table, error)) << error.reason;
    EXPECT_EQ(platform::readWholeFile(table, error), std::optional<std::string>(".PROFT.DBF.4242_1.tmp")) << error.reason;
    std::FILE* stream = fs.openForReading(table);
    ASSERT_NE(stream, nullptr) << std::strerror(errno);
    std::fclose(stream);
    {
        // The lock lives in this block, so its handle is out of scope before the lock file is
        // removed.
        std::unique_ptr<platform::File> lock = fs.open(deep / L"ENLAZIO.LCK", platform::OpenMode::Shared, error);
        ASSERT_TRUE(lock) << error.reason;
        EXPECT_EQ(lock->lockFirstByte(), platform::LockResult::Held) << lock->lastError();
    }
    ASSERT_TRUE(fs.remove(deep / L"ENLAZIO.LCK", error)) << error.reason;

    // Listed under the path as given, never the prefixed one the system was handed.
    std::vector<platform::FolderEntry> entries = fs.list(deep, ec);
    ASSERT_FALSE(ec) << ec.message();
    std::sort(entries.begin(), entries.end(),
              [](const platform::FolderEntry& a, const platform::FolderEntry& b) { return a.path < b.path; });
    // Once the lock file is removed and the temporary file has replaced the table, only the table
    // and the copias folder are left.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, table);
    EXPECT_FALSE(entries[0].folder);
    EXPECT_EQ(entries[1].path, deep / L"copias");
    EXPECT_TRUE(entries[1].folder);

    fs.renameFolder(deep / L"copias", deep / L"copias.hechas", ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(fs.status(deep / L"copias.hechas").type, platform::EntryType::Folder);
    EXPECT_EQ(fs.status(deep / L"copias").type, platform::EntryType::Missing);

    // The whole tree goes, from its top.
    const fs::path top = temp.path() / *deep.lexically_relative(temp.path()).begin();
    fs.removeAll(top, ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(fs.status(top).type, platform::EntryType::Missing);
    fs.removeAll(top, ec); // a missing folder counts as removed
    EXPECT_FALSE(ec) << ec.message();
}

// The deep folder is never created here, so every call on it meets a missing path. The plain file
// is used where a folder is expected.
TEST(LongPath, FailuresKeepStdFilesystemsErrorsAndTheUsersPath)
{
    testutil::TempFolder temp;
    platform::FileSystem& fs = platform::fileSystem();
    const fs::path deep = deepFolder(temp.path());
    const fs::path file = temp.write("archivo", "x");
    std::error_code ec;

    fs.list(deep, ec);
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory) << ec.message();
    fs.list(file, ec);
    EXPECT_EQ(ec, std::errc::not_a_directory) << ec.message();
    EXPECT_FALSE(fs.createFolder(file, ec));
    EXPECT_EQ(ec, std::errc::file_exists) << ec.message();
    // Creating folders below a file fails with not_a_directory, not with file_exists.
    fs.createFolders(file / L"dentro", ec);
    EXPECT_EQ(ec, std::errc::not_a_directory) << ec.message();
    fs.renameFolder(deep, temp.path() / L"otra", ec);
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory) << ec.message();

    platform::IoError error;
    EXPECT_FALSE(fs.open(deep / L"PROFT.DBF", platform::OpenMode::Read, error));
    EXPECT_TRUE(error.notFound) << error.reason;
    EXPECT_EQ(fs.status(deep / L"PROFT.DBF").type, platform::EntryType::Missing);
    // The stdio-style opener reports failure with a null stream and sets errno rather than an
    // IoError.
    EXPECT_EQ(fs.openForReading(deep / L"PROFT.DBF"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}
