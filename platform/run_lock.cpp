// SPDX-License-Identifier: MIT
// Purpose: the run lock of a folder over the file system: its lock file opened, byte 0 locked, retried while the file changes hands.
#include "platform/run_lock.h"

#include "platform/file_system.h"

#include <chrono>
#include <thread>

namespace enlazio::platform {

struct FolderRunLock::Impl {
    FileSystem& fs;
    std::filesystem::path file;
    std::unique_ptr<File> handle;
    State state = State::NotAvailable;

    explicit Impl(FileSystem& system) : fs(system) {}
};

namespace {

enum class Attempt { Held, Busy, Failed, Stale };

Attempt lockOnce(FileSystem& fs, const std::filesystem::path& file, std::unique_ptr<File>& handle)
{
    IoError error;
    std::unique_ptr<File> opened = fs.open(file, OpenMode::Shared, error);
    if (!opened)
        // A file being removed by the run that ends refuses new openings for a moment.
        return error.beingRemoved ? Attempt::Stale : Attempt::Failed;
    LockResult locked = opened->lockFirstByte();
    // A lock refused by an error rather than by another run is tried once more: a passing
    // failure must not leave the run unguarded, nor the lock file behind it.
    if (locked == LockResult::Failed)
        locked = opened->lockFirstByte();
    switch (locked) {
    case LockResult::Held: break;
    case LockResult::Busy: return Attempt::Busy;
    // A file system without locks cannot guard the runs: they go on unguarded, as in a folder
    // that takes no lock file (State::NotAvailable).
    case LockResult::Failed: return Attempt::Failed;
    }
    // The run before may have removed the file between our opening and our lock: then the
    // lock is on a file nobody else will find, and the name has to be opened again.
    const std::optional<FileId> held = opened->identity();
    const std::optional<FileId> named = fs.identity(file);
    if (!held || !named || *held != *named)
        return Attempt::Stale;
    handle = std::move(opened);
    return Attempt::Held;
}

} // namespace

FolderRunLock::FolderRunLock(const std::filesystem::path& folder) : m_impl(std::make_unique<Impl>(fileSystem()))
{
    m_impl->file = folder / kRunLockFileName;
    for (int round = 0; round < 100; ++round) {
        switch (lockOnce(m_impl->fs, m_impl->file, m_impl->handle)) {
        case Attempt::Held: m_impl->state = State::Held; return;
        case Attempt::Busy: m_impl->state = State::Busy; return;
        case Attempt::Failed: return;
        case Attempt::Stale: std::this_thread::sleep_for(std::chrono::milliseconds(1)); continue;
        }
    }
    m_impl->state = State::Busy;
}

FolderRunLock::~FolderRunLock()
{
    if (!m_impl->handle)
        return;
    // Removed while still locked, so that the folder is left as the run found it; a run
    // that opened the old file meanwhile sees it is gone once it gets the lock. A removal
    // that fails is tried again; a file that still stays holds no lock once the handle is
    // closed, and the next run takes it and removes it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        IoError error;
        if (m_impl->fs.remove(m_impl->file, error))
            break;
    }
    m_impl->handle.reset();
}

FolderRunLock::State FolderRunLock::state() const
{
    return m_impl->state;
}

} // namespace enlazio::platform
