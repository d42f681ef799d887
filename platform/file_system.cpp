// SPDX-License-Identifier: MIT
// Purpose: the current file system (the system's, or one a test put in place) and small shapes over it.
#include "platform/file_system.h"

#include <atomic>

namespace enlazio::platform {
namespace {

std::atomic<FileSystem*>& current()
{
    static std::atomic<FileSystem*> fs{nullptr};
    return fs;
}

} // namespace

// Loads the pointer on every call, so a UsingFileSystem made later takes effect for all calls
// after it; while nothing is in place the pointer is null and the system's file system answers.
FileSystem& fileSystem()
{
    FileSystem* fs = current().load();
    return fs != nullptr ? *fs : osFileSystem();
}

// exchange hands back whatever was current (null or an earlier replacement), so nested
// replacements restore one another when destroyed innermost first.
UsingFileSystem::UsingFileSystem(FileSystem& replacement) : m_previous(current().exchange(&replacement)) {}

UsingFileSystem::~UsingFileSystem()
{
    // Restores exactly what was current at construction; destroyed out of order, the last
    // destructor to run decides what stays current.
    current().store(m_previous);
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    FileSystem& fs = fileSystem();
    const std::optional<FileId> first = fs.identity(a);
    // A first name without an identity (missing or unreadable) answers false at once, so two
    // missing names never count as the same file.
    if (!first)
        return false;
    const std::optional<FileId> second = fs.identity(b);
    return second && *first == *second;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path, IoError& error)
{
    std::unique_ptr<File> file = fileSystem().open(path, OpenMode::ReadShared, error);
    if (!file)
        return std::nullopt;
    const std::optional<std::uint64_t> size = file->size();
    std::string bytes;
    // A size that cannot be read, or a failed or short read, ends below with the file's own error
    // text; failures of open itself were already put into error by open.
    if (size) {
        bytes.resize(static_cast<std::size_t>(*size));
        if (file->readAt(0, bytes.data(), bytes.size()))
            return bytes;
    }
    error.reason = file->lastError();
    return std::nullopt;
}

FileStatus StandardFolders::status(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    FileStatus result;
    std::error_code ignored;
    // Errors of symlink_status are ignored, leaving link false; status follows links, so a
    // dangling link reads as Missing with link true, which exists() still counts.
    result.link = fs::is_symlink(fs::symlink_status(path, ignored));
    const fs::file_status found = fs::status(path, result.error);
    switch (found.type()) {
    case fs::file_type::not_found: result.type = EntryType::Missing; break;
    // none means status itself failed; result.error keeps the reason and permissions stay 0.
    case fs::file_type::none: result.type = EntryType::Unknown; return result;
    case fs::file_type::regular: result.type = EntryType::File; break;
    case fs::file_type::directory: result.type = EntryType::Folder; break;
    default: result.type = EntryType::Other; break;
    }
    // status reports a missing name with an error code too; it is cleared so that only an Unknown
    // type carries one.
    result.error.clear();
    if (result.type != EntryType::Missing)
        result.permissions = static_cast<unsigned>(found.permissions() & fs::perms::mask);
    return result;
}

std::optional<std::filesystem::path> StandardFolders::readLink(const std::filesystem::path& path, IoError& error)
{
    std::error_code ec;
    std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec) {
        error.reason = ec.message();
        return std::nullopt;
    }
    return target;
}

std::vector<FolderEntry> StandardFolders::list(const std::filesystem::path& folder, std::error_code& ec)
{
    std::vector<FolderEntry> entries;
    // Stops at the first error; ec then holds it and the entries gathered so far are still
    // returned.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // An entry whose type cannot be read counts as no folder; is_directory follows links, so a
        // link to a folder counts as one.
        entries.push_back({it->path(), it->is_directory(typeError)});
    }
    return entries;
}

bool StandardFolders::createFolder(const std::filesystem::path& folder, std::error_code& ec)
{
    return std::filesystem::create_directory(folder, ec);
}

void StandardFolders::createFolders(const std::filesystem::path& folder, std::error_code& ec)
{
    std::filesystem::create_directories(folder, ec);
}

void StandardFolders::removeAll(const std::filesystem::path& folder, std::error_code& ec)
{
    std::filesystem::remove_all(folder, ec);
}

void StandardFolders::renameFolder(const std::filesystem::path& from, const std::filesystem::path& to,
                                   std::error_code& ec)
{
    std::filesystem::rename(from, to, ec);
}

} // namespace enlazio::platform
