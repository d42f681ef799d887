// SPDX-License-Identifier: MIT
// Purpose: the file system on POSIX systems: positioned reads and writes, fsync of files and folders, rename with the folder synced, flock and open-file-description locks.
#include "platform/file_system.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace enlazio::platform {
namespace {

class OsStream final : public File {
public:
    explicit OsStream(int fd) : m_fd(fd) {}
    ~OsStream() override
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing drops the locks too
    }
    OsStream(const OsStream&) = delete;
    OsStream& operator=(const OsStream&) = delete;

    std::optional<std::uint64_t> size() override
    {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0) {
            m_error = std::strerror(errno);
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(st.st_size);
    }

    bool readAt(std::uint64_t offset, void* data, std::size_t size) override
    {
        auto* out = static_cast<char*>(data);
        while (size > 0) {
            ssize_t got = ::pread(m_fd, out, size, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                m_error = std::strerror(errno);
                return false;
            }
            if (got == 0) {
                m_error = "el archivo termina antes de lo esperado";
                return false;
            }
            out += got;
            offset += static_cast<std::uint64_t>(got);
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }

    bool writeAt(std::uint64_t offset, const void* data, std::size_t size) override
    {
        const auto* in = static_cast<const char*>(data);
        while (size > 0) {
            ssize_t put = ::pwrite(m_fd, in, size, static_cast<off_t>(offset));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                m_error = put < 0 ? std::strerror(errno) : "no se escribió nada";
                return false;
            }
            in += put;
            offset += static_cast<std::uint64_t>(put);
            size -= static_cast<std::size_t>(put);
        }
        writeBehind(offset);
        return true;
    }

    bool sync() override { return ok(::fsync(m_fd) == 0); }

    // A large file written on from start to end (a result, a report) has the system start
    // writing each few MB to the disk as it goes, so that its sync at the end has less left to
    // wait for. Only a hint: the sync still says whether it all got there.
    void writeBehind(std::uint64_t writtenTo)
    {
#ifdef __linux__
        constexpr std::uint64_t kStep = 4u << 20;
        if (writtenTo < m_startedTo + kStep)
            return;
        const std::uint64_t end = writtenTo - writtenTo % kStep;
        (void)::sync_file_range(m_fd, static_cast<off_t>(m_startedTo), static_cast<off_t>(end - m_startedTo),
                                SYNC_FILE_RANGE_WRITE);
        m_startedTo = end;
#else
        (void)writtenTo;
#endif
    }

    bool close() override
    {
        const int fd = m_fd;
        m_fd = -1;
        return ok(::close(fd) == 0);
    }

    bool tryLockExclusive() override
    {
        // flock, not fcntl: its locks belong to the open file, so two handles in one
        // process exclude each other as two processes do.
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno == EWOULDBLOCK)
                return false;
            // A file system without locks (ENOLCK, EINVAL) cannot be shared safely
            // either way; the tables stay usable on it.
            return true;
        }
        return true;
    }

    LockResult lockFirstByte() override
    {
        // Open-file-description locks, not flock: they are the ones Wine's LockFileEx meets,
        // and unlike classic fcntl locks two of them in one process exclude each other too.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 1;
        int result;
        do {
            result = ::fcntl(m_fd, F_OFD_SETLK, &lock);
        } while (result != 0 && errno == EINTR);
        if (result == 0)
            return LockResult::Held;
        m_error = std::strerror(errno);
        return errno == EAGAIN || errno == EACCES ? LockResult::Busy : LockResult::Failed;
    }

    bool setPermissions(unsigned bits) override { return ok(::fchmod(m_fd, static_cast<mode_t>(bits)) == 0); }

    std::optional<FileId> identity() override
    {
        struct stat st {};
        if (!ok(::fstat(m_fd, &st) == 0))
            return std::nullopt;
        return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    }

    std::string lastError() const override { return m_error; }

private:
    bool ok(bool done)
    {
        if (!done)
            m_error = std::strerror(errno);
        return done;
    }

    int m_fd;
    std::uint64_t m_startedTo = 0; // where the system was last told to start writing back
    std::string m_error;
};

class OsFileSystem final : public StandardFolders {
public:
    std::unique_ptr<File> open(const fs::path& path, OpenMode mode, IoError& error) override
    {
        int flags = O_CLOEXEC;
        switch (mode) {
        case OpenMode::Read:
        case OpenMode::ReadShared: flags |= O_RDONLY; break;
        case OpenMode::ReadWrite: flags |= O_RDWR; break;
        case OpenMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        case OpenMode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
        case OpenMode::Shared: flags |= O_RDWR | O_CREAT; break;
        }
        int fd;
        do {
            fd = ::open(path.c_str(), flags, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            error.notFound = errno == ENOENT;
            error.exists = errno == EEXIST;
            error.reason = std::strerror(errno);
            return nullptr;
        }
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            error.reason = std::strerror(EISDIR);
            return nullptr;
        }
        return std::make_unique<OsStream>(fd);
    }

    std::FILE* openForReading(const fs::path& path) override { return std::fopen(path.c_str(), "rb"); }

    bool remove(const fs::path& path, IoError& error) override
    {
        if (::unlink(path.c_str()) == 0 || errno == ENOENT)
            return true;
        error.reason = std::strerror(errno);
        return false;
    }

    bool replace(const fs::path& from, const fs::path& to, IoError& error) override
    {
        if (::rename(from.c_str(), to.c_str()) != 0) {
            error.reason = std::strerror(errno);
            return false;
        }
        // The rename reaches the disk with the folder's entry; a folder that cannot be opened
        // or synced (some network file systems) leaves it to the system's own schedule.
        IoError ignored;
        syncFolder(to.parent_path(), ignored);
        return true;
    }

    bool syncFolder(const fs::path& folder, IoError& error) override
    {
        int dir;
        do {
            dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (dir < 0 && errno == EINTR);
        if (dir < 0) {
            error.notFound = errno == ENOENT;
            error.reason = std::strerror(errno);
            return false;
        }
        const bool synced = ::fsync(dir) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EROFS;
        if (!synced)
            error.reason = std::strerror(errno);
        ::close(dir);
        return synced;
    }

    std::optional<FileId> identity(const fs::path& path) override
    {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return std::nullopt;
        return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    }

    bool isReadOnly(const fs::path& path) override
    {
        // The effective ids, as open() would judge: root may write what its mode bits deny.
        return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
    }
};

} // namespace

FileSystem& osFileSystem()
{
    static OsFileSystem fs;
    return fs;
}

} // namespace enlazio::platform
