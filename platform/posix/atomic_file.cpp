// SPDX-License-Identifier: MIT
// Purpose: replacing a file whole on POSIX systems: O_EXCL, fsync, rename, and the folder synced.
#include "platform/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <system_error>
#include <unistd.h>

namespace enlazio::platform {
namespace {

std::string reasonOf(int errnoValue)
{
    return std::error_code(errnoValue, std::generic_category()).message();
}

// The rename reaches the disk with the folder's entry; a folder that cannot be opened or
// synced (some network file systems) leaves the rename to the system's own schedule.
void syncFolder(const std::filesystem::path& folder)
{
    // An empty parent path (a bare file name) means the current folder; neither fsync nor close is
    // checked.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

// path is non-empty while the hidden file exists under its own name; fd is -1 once closed or when
// opening failed; reason holds the first failure only.
struct ReplacingFile::Impl {
    std::filesystem::path target;
    std::filesystem::path path;
    int fd = -1;
    std::string reason;

    void fail(int errnoValue)
    {
        // Only the first failure is kept; any non-empty reason makes write, sync and commit refuse
        // from then on.
        if (reason.empty())
            reason = reasonOf(errnoValue);
    }
};

ReplacingFile::ReplacingFile(const std::filesystem::path& target) : m_impl(std::make_unique<Impl>())
{
    // Shared by every instance in the process, so two files made at once still get different names
    // should random_device repeat itself.
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    m_impl->target = target;
    // O_EXCL makes a taken name fail with EEXIST, which tries another; any other errno stops at
    // once, and 100 taken names in a row leave EEXIST's text as the reason.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string unique = std::to_string(random()) + "-" + std::to_string(counter++);
        const std::filesystem::path candidate = target.parent_path() / pathFromUtf8(hiddenTemporaryName(target, unique));
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_impl->fd = fd;
            m_impl->path = candidate;
            return;
        }
        if (errno != EEXIST) {
            m_impl->fail(errno);
            return;
        }
    }
    m_impl->fail(EEXIST);
}

ReplacingFile::~ReplacingFile()
{
    if (m_impl->fd >= 0)
        ::close(m_impl->fd);
    if (!m_impl->path.empty())
        ::unlink(m_impl->path.c_str());
}

bool ReplacingFile::opened() const
{
    return m_impl->fd >= 0;
}

bool ReplacingFile::write(const void* data, std::size_t size)
{
    if (m_impl->fd < 0 || !m_impl->reason.empty())
        return false;
    const auto* in = static_cast<const char*>(data);
    while (size > 0) {
        // EINTR retries; a short write loops on the rest (10 bytes: 4 put, then the other 6); a
        // write of 0 bytes is recorded as EIO.
        const ssize_t put = ::write(m_impl->fd, in, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            m_impl->fail(put < 0 ? errno : EIO);
            return false;
        }
        in += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool ReplacingFile::sync()
{
    if (m_impl->fd < 0 || !m_impl->reason.empty())
        return false;
    if (::fsync(m_impl->fd) != 0) {
        m_impl->fail(errno);
        return false;
    }
    return true;
}

bool ReplacingFile::commit()
{
    if (m_impl->fd < 0 || !m_impl->reason.empty())
        return false;
    if (::fsync(m_impl->fd) != 0)
        m_impl->fail(errno);
    // Closed even after a failed fsync, and fd reset either way, so a failed commit cannot be
    // repeated; the destructor then only unlinks the hidden file.
    if (::close(m_impl->fd) != 0)
        m_impl->fail(errno);
    m_impl->fd = -1;
    if (!m_impl->reason.empty())
        return false;
    std::string reason;
    if (!replaceFile(m_impl->path, m_impl->target, reason)) {
        // The hidden file stays at path and the destructor removes it, the target keeping its old
        // content.
        m_impl->reason = reason;
        return false;
    }
    // Cleared so the destructor does not unlink what is now the target's name.
    m_impl->path.clear();
    return true;
}

const std::string& ReplacingFile::reason() const
{
    return m_impl->reason;
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string& reason)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        reason = reasonOf(errno);
        return false;
    }
    // A folder that cannot be synced still leaves this returning true.
    syncFolder(to.parent_path());
    return true;
}

} // namespace enlazio::platform
