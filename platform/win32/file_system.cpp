// SPDX-License-Identifier: MIT
// Purpose: table files on Windows: opened unshared, as the timetable program's engine opens them.
#include "platform/file_system.h"

#include "platform/win32/system_error.h"

#include <windows.h>

namespace enlazio::platform {
namespace {

class OsStream final : public File {
public:
    explicit OsStream(HANDLE file) : m_file(file) {}
    ~OsStream() override { ::CloseHandle(m_file); }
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

    // The file is open unshared already: no other handle, of this or another program, has it.
    bool tryLockExclusive() override { return true; }

    std::string lastError() const override { return m_error; }

private:
    static constexpr DWORD kChunk = 1u << 30;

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

class OsFileSystem final : public FileSystem {
public:
    std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode, IoError& error) override
    {
        DWORD access = GENERIC_READ;
        DWORD disposition = OPEN_EXISTING;
        switch (mode) {
        case OpenMode::Read: break;
        case OpenMode::ReadWrite: access |= GENERIC_WRITE; break;
        case OpenMode::Create:
            access |= GENERIC_WRITE;
            disposition = CREATE_ALWAYS;
            break;
        }
        // Share mode 0: while the tool reads or writes a table no other program opens it, and
        // a table another program holds open is refused here rather than read half-written.
        HANDLE file = ::CreateFileW(path.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD code = ::GetLastError();
            error.notFound = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
            error.inUse = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
            error.reason = systemMessage(code);
            return nullptr;
        }
        return std::make_unique<OsStream>(file);
    }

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
};

} // namespace

FileSystem& osFileSystem()
{
    static OsFileSystem fs;
    return fs;
}

} // namespace enlazio::platform
