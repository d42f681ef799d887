// SPDX-License-Identifier: MIT
// Purpose: test helper: a file system that passes every operation to another and fails the Nth, or ends the process at it.
#pragma once

#include "platform/file_system.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace enlazio::testutil {

enum class Fault {
    None,  // only counts (and writes down) the operations
    Error, // the Nth operation fails as the system would: disk full, I/O error or access denied
    Crash, // the process ends at once before the Nth operation: no destructor, no flush
};

// The status a process ended by Fault::Crash exits with.
inline constexpr int kCrashStatus = 86;

// Every operation that can fail counts, on the file system and on the files it opens (open,
// read, write, sync, close, size, lock, replace, remove, list, status, folders ...); only
// isReadOnly, which has no way to tell a failure, passes uncounted. The operation that fails
// is told on standard error as "fallo provocado en la operación N: KIND PATH" before it fails
// (or the process ends). A fault fails what the operation is: what creates or writes fails
// with a full disk, what reads or looks with an I/O error, what renames, removes or locks
// with access denied.
class FaultyFileSystem final : public platform::FileSystem {
public:
    // log, when given, receives one line per operation: "KIND\tPATH".
    FaultyFileSystem(platform::FileSystem& real, Fault fault, std::uint64_t at, std::FILE* log = nullptr);

    std::uint64_t operations() const { return m_count.load(); }

    std::unique_ptr<platform::File> open(const std::filesystem::path& path, platform::OpenMode mode,
                                         platform::IoError& error) override;
    std::FILE* openForReading(const std::filesystem::path& path) override;
    bool remove(const std::filesystem::path& path, platform::IoError& error) override;
    bool replace(const std::filesystem::path& from, const std::filesystem::path& to, platform::IoError& error) override;
    platform::FileStatus status(const std::filesystem::path& path) override;
    std::optional<std::filesystem::path> readLink(const std::filesystem::path& path, platform::IoError& error) override;
    std::optional<platform::FileId> identity(const std::filesystem::path& path) override;
    bool isReadOnly(const std::filesystem::path& path) override;
    std::vector<platform::FolderEntry> list(const std::filesystem::path& folder, std::error_code& ec) override;
    bool createFolder(const std::filesystem::path& folder, std::error_code& ec) override;
    void createFolders(const std::filesystem::path& folder, std::error_code& ec) override;
    void removeAll(const std::filesystem::path& folder, std::error_code& ec) override;
    void renameFolder(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec) override;

    // The error an operation of this kind fails with: its errno value.
    static int errorOf(const std::string& kind);
    // True when this operation is the one that fails (the process ends here for a crash).
    bool strikes(const std::string& kind, const std::filesystem::path& path);

private:
    platform::FileSystem& m_real;
    Fault m_fault;
    std::uint64_t m_at;
    std::FILE* m_log;
    std::atomic<std::uint64_t> m_count{0};
    std::mutex m_logMutex; // the import reads its tables on a second thread
};

} // namespace enlazio::testutil
