// SPDX-License-Identifier: MIT
// Purpose: one run at a time in a folder: a lock on a small file of its own there, met by every build of the tool.
#pragma once

#include <filesystem>
#include <memory>

namespace enlazio::platform {

// The name of the lock file in the exchange folder, there only while a run holds it.
inline constexpr const char* kRunLockFileName = "ENLAZIO.LCK";

// Byte 0 of the lock file, locked for writing through the file system (file_system.h): the
// POSIX build with an open-file-description lock (fcntl), the Windows build with LockFileEx,
// which Wine turns into the same kind of lock on the same file, so runs of either build, in
// this process or another, exclude each other.
class FolderRunLock {
public:
    enum class State {
        Held,         // this run holds it until the object goes
        Busy,         // another run holds it
        NotAvailable, // the folder is missing or takes no new file: there is nothing to guard
    };

    explicit FolderRunLock(const std::filesystem::path& folder);
    ~FolderRunLock();
    FolderRunLock(const FolderRunLock&) = delete;
    FolderRunLock& operator=(const FolderRunLock&) = delete;

    State state() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace enlazio::platform
