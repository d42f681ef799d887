// SPDX-License-Identifier: MIT
// Purpose: the file system on Windows: tables opened unshared as the timetable program's engine opens them, MoveFileEx written through, LockFileEx, every path past MAX_PATH.
#include "platform/file_system.h"

#include "platform/win32/long_path.h"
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
        const std::wstring name = longPath(path);
        HANDLE file = ::CreateFileW(name.c_str(), access, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD code = ::GetLastError();
            error.notFound = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
            error.inUse = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
            error.exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
            // A file being removed refuses new openings for a moment, while still listed.
            error.beingRemoved = code == ERROR_ACCESS_DENIED && ::GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
            error.reason = systemMessage(code);
            return nullptr;
        }
        return std::make_unique<OsStream>(file);
    }

    std::FILE* openForReading(const std::filesystem::path& path) override { return ::_wfopen(longPath(path).c_str(), L"rb"); }

    bool remove(const std::filesystem::path& path, IoError& error) override
    {
        if (::DeleteFileW(longPath(path).c_str()))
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
        if (::MoveFileExW(longPath(from).c_str(), longPath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD code = ::GetLastError();
        error.inUse = code == ERROR_SHARING_VIOLATION;
        error.reason = systemMessage(code);
        return false;
    }

    std::optional<FileId> identity(const std::filesystem::path& path) override
    {
        HANDLE named = ::CreateFileW(longPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (named == INVALID_HANDLE_VALUE)
            return std::nullopt;
        const std::optional<FileId> id = OsStream::identityOf(named);
        ::CloseHandle(named);
        return id;
    }

    bool isReadOnly(const std::filesystem::path& path) override
    {
        const DWORD attributes = ::GetFileAttributesW(longPath(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    }

    // The folders through the system's own calls rather than std::filesystem's, whose listing
    // (the C runtime's opendir) stops at MAX_PATH whatever the path's prefix.

    FileStatus status(const std::filesystem::path& path) override
    {
        FileStatus result;
        const std::wstring name = longPath(path);
        const std::optional<DWORD> attributes = attributesOf(name, result.error);
        if (!attributes) {
            result.type = result.error ? EntryType::Unknown : EntryType::Missing;
            return result;
        }
        result.type = (*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryType::Folder
                      : (*attributes & FILE_ATTRIBUTE_DEVICE) != 0  ? EntryType::Other
                                                                     : EntryType::File;
        // As the C runtime shows them: readable always, writable unless read-only.
        result.permissions = (*attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0555u : 0777u;
        if (result.type == EntryType::File)
            result.permissions &= 0666u;
        return result;
    }

    std::vector<FolderEntry> list(const std::filesystem::path& folder, std::error_code& ec) override
    {
        ec.clear();
        std::vector<FolderEntry> entries;
        forEachEntry(longPath(folder), ec, [&](const WIN32_FIND_DATAW& found) {
            const std::filesystem::path entry = folder / found.cFileName;
            bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            // A link is listed as what it leads to.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                isFolder = status(entry).type == EntryType::Folder;
            entries.push_back({entry, isFolder});
        });
        return entries;
    }

    bool createFolder(const std::filesystem::path& folder, std::error_code& ec) override
    {
        ec.clear();
        const std::wstring name = longPath(folder);
        if (::CreateDirectoryW(name.c_str(), nullptr))
            return true;
        const DWORD code = ::GetLastError();
        // One there already is no failure; a file of that name is.
        if (code != ERROR_ALREADY_EXISTS || status(folder).type != EntryType::Folder)
            ec = folderError(code);
        return false;
    }

    void createFolders(const std::filesystem::path& folder, std::error_code& ec) override
    {
        ec.clear();
        // The missing folders from the deepest up, then made from the top down.
        std::filesystem::path at = folder.lexically_normal();
        if (at.has_relative_path() && at.filename().empty())
            at = at.parent_path(); // "a\b\" names b
        std::vector<std::filesystem::path> missing;
        while (!at.empty()) {
            const FileStatus found = status(at);
            if (found.type == EntryType::Folder)
                break;
            if (found.type != EntryType::Missing) {
                ec = found.error ? found.error : std::make_error_code(std::errc::not_a_directory);
                return;
            }
            missing.push_back(at);
            if (!at.has_relative_path())
                break; // a root that is not there: making it fails with the system's reason
            at = at.parent_path();
        }
        for (auto it = missing.rbegin(); it != missing.rend() && !ec; ++it)
            createFolder(*it, ec);
    }

    void removeAll(const std::filesystem::path& folder, std::error_code& ec) override
    {
        ec.clear();
        const std::wstring name = longPath(folder);
        std::error_code found;
        const std::optional<DWORD> attributes = attributesOf(name, found, false);
        if (!attributes) {
            ec = found; // a missing folder counts as removed
            return;
        }
        removeTree(name, *attributes, ec);
    }

    void renameFolder(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::error_code& ec) override
    {
        ec.clear();
        if (!::MoveFileExW(longPath(from).c_str(), longPath(to).c_str(), MOVEFILE_WRITE_THROUGH))
            ec = folderError(::GetLastError());
    }

    // Windows has no call documented to make a folder's new entries durable: MoveFileEx's
    // MOVEFILE_WRITE_THROUGH covers a rename only, and nothing a creation or a removal.
    // FlushFileBuffers on the folder's own handle (opened for writing, with backup semantics)
    // sends the flush request that commits a handle's metadata, which the driver documentation
    // admits for folders; a system that refuses the handle or the flush leaves the folder to its
    // own schedule, as a network share does.
    bool syncFolder(const std::filesystem::path& folder, IoError& error) override
    {
        HANDLE handle = ::CreateFileW(longPath(folder).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_ACCESS_DENIED || code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED)
                return true;
            error.notFound = missingCode(code);
            error.reason = systemMessage(code);
            return false;
        }
        const bool flushed = ::FlushFileBuffers(handle) != FALSE;
        const DWORD code = ::GetLastError();
        ::CloseHandle(handle);
        if (flushed || code == ERROR_ACCESS_DENIED || code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED)
            return true;
        error.reason = systemMessage(code);
        return false;
    }

private:
    static bool missingCode(DWORD code)
    {
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME
               || code == ERROR_INVALID_DRIVE || code == ERROR_BAD_NETPATH || code == ERROR_BAD_NET_NAME
               || code == ERROR_DIRECTORY;
    }

    // The attributes of what the name leads to (through a link when follow), nullopt when it is
    // missing (error clear) or cannot be told (error set).
    static std::optional<DWORD> attributesOf(const std::wstring& name, std::error_code& error, bool follow = true)
    {
        error.clear();
        WIN32_FILE_ATTRIBUTE_DATA data {};
        if (!::GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) {
            const DWORD code = ::GetLastError();
            if (!missingCode(code))
                error = folderError(code);
            return std::nullopt;
        }
        if (!follow || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
            return data.dwFileAttributes;
        HANDLE target = ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (target == INVALID_HANDLE_VALUE) {
            const DWORD code = ::GetLastError();
            if (!missingCode(code))
                error = folderError(code);
            return std::nullopt; // a link that leads nowhere
        }
        BY_HANDLE_FILE_INFORMATION info {};
        const bool known = ::GetFileInformationByHandle(target, &info) != FALSE;
        const DWORD code = ::GetLastError();
        ::CloseHandle(target);
        if (!known) {
            error = folderError(code);
            return std::nullopt;
        }
        return info.dwFileAttributes;
    }

    // Calls each(entry) for every entry of the folder but "." and "..".
    template <typename Each>
    static void forEachEntry(const std::wstring& folder, std::error_code& ec, Each&& each)
    {
        std::wstring pattern = folder;
        if (!pattern.empty() && pattern.back() != L'\\')
            pattern += L'\\';
        pattern += L'*';
        WIN32_FIND_DATAW found {};
        HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            const DWORD code = ::GetLastError();
            // No entry at all (a drive's root may have none): empty, if the folder is there.
            std::error_code missing;
            const std::optional<DWORD> attributes = attributesOf(folder, missing);
            if (code == ERROR_FILE_NOT_FOUND && attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                return;
            ec = attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0
                     ? std::make_error_code(std::errc::not_a_directory)
                     : folderError(code == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : code);
            return;
        }
        do {
            const std::wstring_view entry = found.cFileName;
            if (entry != L"." && entry != L"..")
                each(found);
        } while (::FindNextFileW(search, &found));
        const DWORD code = ::GetLastError();
        ::FindClose(search);
        if (code != ERROR_NO_MORE_FILES)
            ec = folderError(code);
    }

    // The file or folder (a link itself, never what it leads to) and, for a folder, all it holds.
    static void removeTree(const std::wstring& name, DWORD attributes, std::error_code& ec)
    {
        const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            if (!::DeleteFileW(name.c_str()))
                failUnlessMissing(::GetLastError(), ec);
            return;
        }
        if (!link) {
            forEachEntry(name, ec, [&](const WIN32_FIND_DATAW& found) {
                if (!ec)
                    removeTree(name + L'\\' + found.cFileName, found.dwFileAttributes, ec);
            });
            if (ec)
                return;
        }
        if (!::RemoveDirectoryW(name.c_str()))
            failUnlessMissing(::GetLastError(), ec);
    }

    static void failUnlessMissing(DWORD code, std::error_code& ec)
    {
        if (!missingCode(code))
            ec = folderError(code);
    }
};

} // namespace

FileSystem& osFileSystem()
{
    static OsFileSystem fs;
    return fs;
}

} // namespace enlazio::platform
