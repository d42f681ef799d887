// SPDX-License-Identifier: MIT
// Purpose: the run lock of a folder on Windows: LockFileEx on byte 0 of its lock file.
#include "platform/run_lock.h"

#include <windows.h>

namespace enlazio::platform {

struct FolderRunLock::Impl {
    std::filesystem::path file;
    HANDLE handle = INVALID_HANDLE_VALUE;
    State state = State::NotAvailable;
};

namespace {

enum class Attempt { Held, Busy, Failed, Stale };

bool sameFile(HANDLE a, HANDLE b)
{
    BY_HANDLE_FILE_INFORMATION x {}, y {};
    return ::GetFileInformationByHandle(a, &x) && ::GetFileInformationByHandle(b, &y)
        && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh
        && x.nFileIndexLow == y.nFileIndexLow;
}

Attempt lockOnce(const std::filesystem::path& file, HANDLE& handle)
{
    // Shared opening: the lock, not the open file, is what excludes; DELETE sharing lets the
    // holder remove the file at its end.
    const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    handle = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        // A file being removed by the run that ends refuses new openings for a moment.
        return ::GetLastError() == ERROR_ACCESS_DENIED && ::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES
            ? Attempt::Stale
            : Attempt::Failed;
    OVERLAPPED at {};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? Attempt::Busy : Attempt::Failed;
    }
    // The run before may have removed the file between our opening and our lock.
    HANDLE named = ::CreateFileW(file.c_str(), 0, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool same = named != INVALID_HANDLE_VALUE && sameFile(handle, named);
    if (named != INVALID_HANDLE_VALUE)
        ::CloseHandle(named);
    if (!same) {
        ::CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        return Attempt::Stale;
    }
    return Attempt::Held;
}

} // namespace

FolderRunLock::FolderRunLock(const std::filesystem::path& folder) : m_impl(std::make_unique<Impl>())
{
    m_impl->file = folder / kRunLockFileName;
    for (int round = 0; round < 100; ++round) {
        switch (lockOnce(m_impl->file, m_impl->handle)) {
        case Attempt::Held: m_impl->state = State::Held; return;
        case Attempt::Busy: m_impl->state = State::Busy; return;
        case Attempt::Failed: return;
        case Attempt::Stale: ::Sleep(1); continue;
        }
    }
    m_impl->state = State::Busy;
}

FolderRunLock::~FolderRunLock()
{
    if (m_impl->handle == INVALID_HANDLE_VALUE)
        return;
    // Removed while still locked, so that the folder is left as the run found it.
    ::DeleteFileW(m_impl->file.c_str());
    ::CloseHandle(m_impl->handle);
}

FolderRunLock::State FolderRunLock::state() const
{
    return m_impl->state;
}

} // namespace enlazio::platform
