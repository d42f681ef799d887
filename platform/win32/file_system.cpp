// SPDX-License-Identifier: MIT
// Purpose: the file system on Windows: tables opened unshared as the timetable program's engine opens them, MoveFileEx written through, LockFileEx.
#include "platform/file_system.h"

#include "platform/win32/system_error.h"

#include <windows.h>

namespace enlazio::platform {
namespace {

class OsStream final : public File {
public:
    explicit OsStream(HANDLE file) : m_file(file) {}
    ~OsStream() override
    {
        if (m_file != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_file);
    }
    OsStream(const OsStream&) = delete;
    OsStream& operator=(const OsStream&) = delete;

    std::optional<std::uint64_t> size() override
    {
        LARGE_INTEGER size {};
        if (!::GetFileSizeEx(m_file, &size)) {
            m_error = systemMessage(::GetLastError());
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(size.QuadPart);
    }

    bool readAt(std::uint64_t offset, void* data, std::size_t size) override
    {
        auto* out = static_cast<char*>(data);
        while (size > 0) {
            OVERLAPPED at = positioned(offset);
            const DWORD chunk = size > kChunk ? kChunk : static_cast<DWORD>(size);
            DWORD got = 0;
            if (!::ReadFile(m_file, out, chunk, &got, &at)) {
                const DWORD error = ::GetLastError();
                m_error = error == ERROR_HANDLE_EOF ? "el archivo termina antes de lo esperado"
                                                    : systemMessage(error);
                return false;
            }
            if (got == 0) {
                m_error = "el archivo termina antes de lo esperado";
                return false;
            }
            out += got;
            offset += got;
            size -= got;
        }
        return true;
    }

    bool writeAt(std::uint64_t offset, const void* data, std::size_t size) override
    {
        const auto* in = static_cast<const char*>(data);
        while (size > 0) {
            OVERLAPPED at = positioned(offset);
            const DWORD chunk = size > kChunk ? kChunk : static_cast<DWORD>(size);
            DWORD put = 0;
            if (!::WriteFile(m_file, in, chunk, &put, &at)) {
                m_error = systemMessage(::GetLastError());
                return false;
            }
            if (put == 0) {
                m_error = "no se escribió nada";
                return false;
            }
            in += put;
            offset += put;
            size -= put;
        }
        return true;
    }

    bool sync() override { return ok(::FlushFileBuffers(m_file)); }

    bool close() override
    {
        HANDLE file = m_file;
        m_file = INVALID_HANDLE_VALUE;
        return ok(::CloseHandle(file));
    }

    // The file is open unshared already: no other handle, of this or another program, has it.
    bool tryLockExclusive() override { return true; }

    LockResult lockFirstByte() override
    {
        OVERLAPPED at {};
        if (::LockFileEx(m_file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
            return LockResult::Held;
        const DWORD error = ::GetLastError();
        m_error = systemMessage(error);
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? LockResult::Busy : LockResult::Failed;
    }

    // Windows keeps no mode bits; its read-only attribute is refused before any replacement.
    bool setPermissions(unsigned) override { return true; }

    std::optional<FileId> identity() override { return identityOf(m_file); }

    std::string lastError() const override { return m_error; }

    static std::optional<FileId> identityOf(HANDLE file)
    {
        BY_HANDLE_FILE_INFORMATION info {};
        if (!::GetFileInformationByHandle(file, &info))
            return std::nullopt;
        return FileId{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    }

private:
    static constexpr DWORD kChunk = 1u << 30;

    bool ok(BOOL done)
    {
        if (!done)
            m_error = systemMessage(::GetLastError());
        return done != FALSE;
    }

    static OVERLAPPED positioned(std::uint64_t offset)
    {
        OVERLAPPED at {};
        at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        return at;
    }

    HANDLE m_file;
    std::string m_error;
};

class OsFileSystem final : public StandardFolders {
public:
    std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode, IoError& error) override
    {
        DWORD access = GENERIC_READ;
        DWORD disposition = OPEN_EXISTING;
        // Share mode 0: while the tool reads or writes a table no other program opens it, and
        // a table another program holds open is refused here rather than read half-written.
        DWORD sharing = 0;
        switch (mode) {
        case OpenMode::Read: break;
        case OpenMode::ReadShared: sharing = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
        case OpenMode::ReadWrite: access |= GENERIC_WRITE; break;
        case OpenMode::Create:
            access |= GENERIC_WRITE;
            disposition = CREATE_ALWAYS;
            break;
        case OpenMode::CreateNew:
            access |= GENERIC_WRITE;
            disposition = CREATE_NEW;
            break;
        case OpenMode::Shared:
            // The lock, not the open file, is what excludes; DELETE sharing lets the holder
            // remove the file at its end.
            access |= GENERIC_WRITE;
            disposition = OPEN_ALWAYS;
            sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
            break;
        }
        HANDLE file = ::CreateFileW(path.c_str(), access, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD code = ::GetLastError();
            error.notFound = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
            error.inUse = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
            error.exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
            // A file being removed refuses new openings for a moment, while still listed.
            error.beingRemoved = code == ERROR_ACCESS_DENIED && ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
            error.reason = systemMessage(code);
            return nullptr;
        }
        return std::make_unique<OsStream>(file);
    }

    std::FILE* openForReading(const std::filesystem::path& path) override { return ::_wfopen(path.c_str(), L"rb"); }

    bool remove(const std::filesystem::path& path, IoError& error) override
    {
        if (::DeleteFileW(path.c_str()))
            return true;
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return true;
        error.inUse = code == ERROR_SHARING_VIOLATION;
        error.reason = systemMessage(code);
        return false;
    }

    bool replace(const std::filesystem::path& from, const std::filesystem::path& to, IoError& error) override
    {
        if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD code = ::GetLastError();
        error.inUse = code == ERROR_SHARING_VIOLATION;
        error.reason = systemMessage(code);
        return false;
    }

    std::optional<FileId> identity(const std::filesystem::path& path) override
    {
        HANDLE named = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (named == INVALID_HANDLE_VALUE)
            return std::nullopt;
        const std::optional<FileId> id = OsStream::identityOf(named);
        ::CloseHandle(named);
        return id;
    }

    bool isReadOnly(const std::filesystem::path& path) override
    {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    }
};

} // namespace

FileSystem& osFileSystem()
{
    static OsFileSystem fs;
    return fs;
}

} // namespace enlazio::platform
