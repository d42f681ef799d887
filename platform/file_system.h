// SPDX-License-Identifier: MIT
// Purpose: the one road to the disk: every file and folder the tool opens, writes, replaces, lists, removes or locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace enlazio::platform {

enum class OpenMode {
    Read,       // an existing file, read only (Windows: unshared, as the tables are opened)
    ReadShared, // an existing file, read only, while others may read or write it (not a table)
    ReadWrite,  // an existing file
    Create,     // a new empty file, in place of one of that name
    CreateNew,  // a new file under a name nobody has taken; error.exists when it is taken
    Shared,     // opened or created, read and write, while others may open it too (a lock file)
};

struct IoError {
    std::string reason; // the operating system's words
    bool notFound = false;
    bool inUse = false;        // another program holds the file open (Windows opens tables unshared)
    bool exists = false;       // OpenMode::CreateNew met a file of that name
    bool beingRemoved = false; // Windows: the file is being deleted and refuses new openings for a moment
};

// What names one file on its volume, whatever name or link led to it.
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileId&) const = default;
};

enum class LockResult { Held, Busy, Failed };

class File {
public:
    virtual ~File() = default;
    virtual std::optional<std::uint64_t> size() = 0;
    // All or nothing: false on an error or a short transfer; lastError() then says why.
    virtual bool readAt(std::uint64_t offset, void* data, std::size_t size) = 0;
    virtual bool writeAt(std::uint64_t offset, const void* data, std::size_t size) = 0;
    // What was written reaches the disk; false (and lastError()) when the system says it did not.
    virtual bool sync() = 0;
    // Closes the file now, reporting what the system says; the file is unusable afterwards.
    virtual bool close() = 0;
    // Exclusive advisory lock held until the file is closed; false when another
    // handle (of this or another process) holds it.
    virtual bool tryLockExclusive() = 0;
    // Byte 0 locked for writing until the file is closed, the lock every build of the tool
    // takes on a run lock file (POSIX: an open-file-description lock; Windows: LockFileEx,
    // which Wine turns into the same lock). Busy when another handle holds it; Failed when the
    // file system takes no locks.
    virtual LockResult lockFirstByte() = 0;
    // The permission bits of a file it replaces (POSIX mode bits; nothing on Windows).
    virtual bool setPermissions(unsigned bits) = 0;
    virtual std::optional<FileId> identity() = 0;
    virtual std::string lastError() const = 0;
};

enum class EntryType { Missing, File, Folder, Other, Unknown };

struct FileStatus {
    EntryType type = EntryType::Missing; // of what the name leads to, through symbolic links
    bool link = false;                   // the name itself is a symbolic link (false on Windows)
    unsigned permissions = 0;            // POSIX mode bits (07777)
    std::error_code error;               // why the type is Unknown
};

struct FolderEntry {
    std::filesystem::path path;
    bool folder = false; // a folder, or a link to one
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // nullptr on failure, with the reason in error.
    virtual std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode, IoError& error) = 0;
    // A document read as a stream for the XML parser: fopen(path, "rb") for any path the
    // system can name; nullptr with errno saying why.
    virtual std::FILE* openForReading(const std::filesystem::path& path) = 0;
    // True when the file is gone afterwards (a missing file counts as removed).
    virtual bool remove(const std::filesystem::path& path, IoError& error) = 0;
    // from renamed over to, replacing a file there, the change written through to the disk
    // (the folder's entry too) before it returns; both as they were on failure.
    virtual bool replace(const std::filesystem::path& from, const std::filesystem::path& to, IoError& error) = 0;

    virtual FileStatus status(const std::filesystem::path& path) = 0;
    // The path a symbolic link holds, as written in it; nullopt (and error) when it cannot be read.
    virtual std::optional<std::filesystem::path> readLink(const std::filesystem::path& path, IoError& error) = 0;
    virtual std::optional<FileId> identity(const std::filesystem::path& path) = 0;
    // True for a file that this process may not write (POSIX: no write permission for us;
    // Windows: the read-only attribute). False for a missing file.
    virtual bool isReadOnly(const std::filesystem::path& path) = 0;

    // Folders, with std::filesystem's errors (their texts are the ones the user reads).
    virtual std::vector<FolderEntry> list(const std::filesystem::path& folder, std::error_code& ec) = 0;
    // True when it made the folder; false without ec when one was there.
    virtual bool createFolder(const std::filesystem::path& folder, std::error_code& ec) = 0;
    virtual void createFolders(const std::filesystem::path& folder, std::error_code& ec) = 0;
    // The folder and all it holds; a missing one counts as removed.
    virtual void removeAll(const std::filesystem::path& folder, std::error_code& ec) = 0;
    virtual void renameFolder(const std::filesystem::path& from, const std::filesystem::path& to,
                              std::error_code& ec) = 0;
    // The creations, removals and folder renames made in the folder reach the disk (a power cut
    // afterwards keeps them); false (and error) when the system says they did not. A file system
    // that cannot sync a folder leaves them to its own schedule, and that counts as done.
    virtual bool syncFolder(const std::filesystem::path& folder, IoError& error) = 0;
};

// Status, links and folders through std::filesystem, whose error texts go into the runs'
// messages. Windows replaces all but links with the system's own calls, which take paths past
// MAX_PATH, and gives the same error texts, so that a message reads alike on both builds.
class StandardFolders : public FileSystem {
public:
    FileStatus status(const std::filesystem::path& path) override;
    std::optional<std::filesystem::path> readLink(const std::filesystem::path& path, IoError& error) override;
    std::vector<FolderEntry> list(const std::filesystem::path& folder, std::error_code& ec) override;
    bool createFolder(const std::filesystem::path& folder, std::error_code& ec) override;
    void createFolders(const std::filesystem::path& folder, std::error_code& ec) override;
    void removeAll(const std::filesystem::path& folder, std::error_code& ec) override;
    void renameFolder(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::error_code& ec) override;
};

// The system's own file system (posix/ or win32/, picked at link time).
FileSystem& osFileSystem();

// The file system every part of the tool uses: the system's, unless a test put another in place.
FileSystem& fileSystem();

// Puts another file system in place of the current one while it lives (tests: recording, failing).
class UsingFileSystem {
public:
    explicit UsingFileSystem(FileSystem& replacement);
    ~UsingFileSystem();
    UsingFileSystem(const UsingFileSystem&) = delete;
    UsingFileSystem& operator=(const UsingFileSystem&) = delete;

private:
    FileSystem* m_previous;
};

// Small shapes over the current file system.
inline bool exists(const std::filesystem::path& path)
{
    const FileStatus status = fileSystem().status(path);
    return status.link || (status.type != EntryType::Missing && status.type != EntryType::Unknown);
}
inline bool isFolder(const std::filesystem::path& path)
{
    return fileSystem().status(path).type == EntryType::Folder;
}
inline bool isRegularFile(const std::filesystem::path& path)
{
    return fileSystem().status(path).type == EntryType::File;
}
// Both names lead to one existing file.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);
// The whole file; nullopt (and error) when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, IoError& error);

} // namespace enlazio::platform
