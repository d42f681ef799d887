// SPDX-License-Identifier: MIT
// Purpose: the run lock of a folder on POSIX systems: an open-file-description lock on its lock file.
#include "platform/run_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace enlazio::platform {

struct FolderRunLock::Impl {
    std::filesystem::path file;
    int fd = -1;
    State state = State::NotAvailable;
};

namespace {

enum class Attempt { Held, Busy, Failed, Stale };

Attempt lockOnce(const std::filesystem::path& file, int& fd)
{
    do {
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Attempt::Failed;
    // Open-file-description locks, not flock: they are the ones Wine's LockFileEx meets,
    // and unlike classic fcntl locks two of them in one process exclude each other too.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    int result;
    do {
        result = ::fcntl(fd, F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const bool busy = errno == EAGAIN || errno == EACCES;
        ::close(fd);
        fd = -1;
        // A file system without locks cannot guard the runs; they go on as before.
        return busy ? Attempt::Busy : Attempt::Failed;
    }
    // The run before may have removed the file between our open and our lock: then the lock
    // is on a file nobody else will find, and the name has to be opened again.
    struct stat held {}, named {};
    if (::fstat(fd, &held) != 0 || ::stat(file.c_str(), &named) != 0 || held.st_dev != named.st_dev
        || held.st_ino != named.st_ino) {
        ::close(fd);
        fd = -1;
        return Attempt::Stale;
    }
    return Attempt::Held;
}

} // namespace

FolderRunLock::FolderRunLock(const std::filesystem::path& folder) : m_impl(std::make_unique<Impl>())
{
    m_impl->file = folder / kRunLockFileName;
    for (int round = 0; round < 100; ++round) {
        switch (lockOnce(m_impl->file, m_impl->fd)) {
        case Attempt::Held: m_impl->state = State::Held; return;
        case Attempt::Busy: m_impl->state = State::Busy; return;
        case Attempt::Failed: return;
        case Attempt::Stale: continue;
        }
    }
    m_impl->state = State::Busy;
}

FolderRunLock::~FolderRunLock()
{
    if (m_impl->fd < 0)
        return;
    // Removed while still locked, so that the folder is left as the run found it; a run
    // that opened the old file meanwhile sees it is gone once it gets the lock.
    ::unlink(m_impl->file.c_str());
    ::close(m_impl->fd);
}

FolderRunLock::State FolderRunLock::state() const
{
    return m_impl->state;
}

} // namespace enlazio::platform
