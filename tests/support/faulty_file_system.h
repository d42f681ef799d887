// SPDX-License-Identifier: MIT
// Purpose: test helper: a file system that passes every operation to another and fails the Nth, ends the process at it, or cuts the power there.
#pragma once

#include "platform/file_system.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace enlazio::testutil {

enum class Fault {
    None,  // only counts (and writes down) the operations
    Error, // the Nth operation fails as the system would: disk full, I/O error or access denied
    Crash, // the process ends at once before the Nth operation: no destructor, no flush
    // The power goes before the Nth operation: the process ends, and the disk is left in one of
    // the states a real one could hold after it comes back (see cutPower).
    PowerCut,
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
//
// For a power cut it keeps what the disk has not been told to make durable: per file, the
// writes since its last sync (and the content the disk held before the first of them); per
// folder, the creations, removals and folder renames since its last sync (and what each
// replaced or removed, to put back). A replace() is written through with its folder's entry by
// the seam's promise (POSIX: the folder synced; Win32: MOVEFILE_WRITE_THROUGH), so it syncs
// that folder here too; a sync() makes the file's data durable (fsync, FlushFileBuffers);
// syncFolder() makes the folder's changes durable.
class FaultyFileSystem final : public platform::FileSystem {
public:
    // log, when given, receives one line per operation: "KIND\tPATH". seed picks the state a
    // power cut leaves (cutPower).
    FaultyFileSystem(platform::FileSystem& real, Fault fault, std::uint64_t at, std::FILE* log = nullptr,
                     std::uint64_t seed = 0);

    std::uint64_t operations() const { return m_count.load(); }

    // The writes and folder changes not yet made durable (kept for Fault::PowerCut only).
    std::size_t unsyncedChanges();

    // Sets the disk to one state a power cut could leave now: each unsynced write kept, lost or
    // torn (a random part of its 512-byte sectors kept), each unsynced folder change kept or
    // undone; a change kept keeps the earlier ones of its folder on the same names, as a
    // file system's journal would. choose(n) picks one of n ways: for a write 0 kept, 1 lost,
    // 2 torn; for a sector of a torn write, a truncation or a folder change, 0 kept, 1 lost.
    // The files this file system opened are closed first. What was synced stays.
    void cutPower(const std::function<unsigned(unsigned)>& choose);
    // The same with choices drawn from seed; seed 0 loses everything that was not synced.
    void cutPower(std::uint64_t seed);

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
    bool syncFolder(const std::filesystem::path& folder, platform::IoError& error) override;

    // The error an operation of this kind fails with: its errno value.
    static int errorOf(const std::string& kind);
    // True when this operation is the one that fails (the process ends here for a crash).
    bool strikes(const std::string& kind, const std::filesystem::path& path);

    // What the opened files tell (FaultyFile): a write about to be made, a sync made.
    struct Write {
        std::uint64_t offset = 0;
        std::string data;
        bool truncate = false; // the file cut to offset bytes
    };
    struct Unsynced {
        std::string durable; // what the disk holds of the file for sure
        std::vector<Write> writes;
    };
    bool tracking() const { return m_fault == Fault::PowerCut; }
    // read gives the file's content as it is before its first unsynced write.
    void noteWrite(const std::filesystem::path& path, Write write, const std::function<std::string()>& read);
    void noteSync(const std::filesystem::path& path);
    void noteOpen(platform::File* file, bool open);

private:
    struct Change {
        enum Kind { MadeFile, RemovedFile, MadeFolder, RemovedFolder, RenamedFolder } kind;
        std::filesystem::path folder; // the folder whose sync makes it durable
        std::filesystem::path path;   // what it made, removed, or renamed to
        std::filesystem::path from;   // a rename's old name
        Unsynced removed;             // a removed file's content
    };
    Unsynced stateOf(const std::filesystem::path& path);
    void moveUnder(const std::filesystem::path& from, const std::filesystem::path& to);
    void noteRemovals(const std::filesystem::path& path, bool folder);
    void applyCut(const std::function<unsigned(unsigned)>& choose);

    platform::FileSystem& m_real;
    Fault m_fault;
    std::uint64_t m_at;
    std::FILE* m_log;
    std::uint64_t m_seed;
    std::atomic<std::uint64_t> m_count{0};
    std::atomic<bool> m_cut{false};
    std::mutex m_logMutex; // the import reads its tables on a second thread
    std::recursive_mutex m_stateMutex;
    std::map<std::filesystem::path, Unsynced> m_files; // by the file's present name
    std::vector<Change> m_changes;                      // in the order they were made
    std::set<platform::File*> m_open;                   // the real files behind the open ones
};

} // namespace enlazio::testutil
