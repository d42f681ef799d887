// SPDX-License-Identifier: MIT
// Purpose: test helper: a file system that passes every operation to another and fails the Nth, or ends the process at it.
#include "faulty_file_system.h"

#include "platform/utf8_path.h"

#include <cerrno>
#include <cstdlib>
#include <map>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace enlazio::testutil {
namespace {

std::string reasonOf(int error)
{
    return std::generic_category().message(error);
}

[[noreturn]] void endAtOnce()
{
#ifdef _WIN32
    ::TerminateProcess(::GetCurrentProcess(), kCrashStatus);
#endif
    std::_Exit(kCrashStatus);
}

class FaultyFile final : public platform::File {
public:
    FaultyFile(FaultyFileSystem& owner, fs::path path, std::unique_ptr<platform::File> real)
        : m_owner(owner), m_path(std::move(path)), m_real(std::move(real))
    {
    }

    std::optional<std::uint64_t> size() override
    {
        if (strikes("size"))
            return std::nullopt;
        return m_real->size();
    }
    bool readAt(std::uint64_t offset, void* data, std::size_t size) override
    {
        return !strikes("read") && m_real->readAt(offset, data, size);
    }
    bool writeAt(std::uint64_t offset, const void* data, std::size_t size) override
    {
        return !strikes("write") && m_real->writeAt(offset, data, size);
    }
    bool sync() override { return !strikes("sync") && m_real->sync(); }
    bool close() override
    {
        // The system lets go of the file also when it reports that closing it failed.
        const bool failed = strikes("close");
        return m_real->close() && !failed;
    }
    bool tryLockExclusive() override { return !strikes("lock") && m_real->tryLockExclusive(); }
    platform::LockResult lockFirstByte() override
    {
        if (strikes("lock-first"))
            return platform::LockResult::Failed;
        return m_real->lockFirstByte();
    }
    bool setPermissions(unsigned bits) override { return !strikes("permissions") && m_real->setPermissions(bits); }
    std::optional<platform::FileId> identity() override
    {
        if (strikes("file-identity"))
            return std::nullopt;
        return m_real->identity();
    }
    std::string lastError() const override { return m_failure.empty() ? m_real->lastError() : m_failure; }

private:
    bool strikes(const char* kind)
    {
        if (!m_owner.strikes(kind, m_path))
            return false;
        m_failure = reasonOf(FaultyFileSystem::errorOf(kind));
        return true;
    }

    FaultyFileSystem& m_owner;
    fs::path m_path;
    std::unique_ptr<platform::File> m_real;
    std::string m_failure;
};

void failWith(platform::IoError& error, const std::string& kind)
{
    error = platform::IoError {};
    error.reason = reasonOf(FaultyFileSystem::errorOf(kind));
}

std::error_code codeOf(const std::string& kind)
{
    return {FaultyFileSystem::errorOf(kind), std::generic_category()};
}

} // namespace

FaultyFileSystem::FaultyFileSystem(platform::FileSystem& real, Fault fault, std::uint64_t at, std::FILE* log)
    : m_real(real), m_fault(fault), m_at(at), m_log(log)
{
}

int FaultyFileSystem::errorOf(const std::string& kind)
{
    static const std::map<std::string, int> errors = {
        {"create", ENOSPC},        {"create-new", ENOSPC},   {"shared", ENOSPC},      {"write", ENOSPC},
        {"sync", ENOSPC},          {"close", ENOSPC},        {"folder", ENOSPC},      {"folders", ENOSPC},
        {"permissions", EACCES},   {"open-read", EIO},       {"open-write", EIO},     {"read-stream", EIO},
        {"read", EIO},             {"size", EIO},            {"status", EIO},         {"read-link", EIO},
        {"identity", EIO},         {"file-identity", EIO},   {"list", EIO},           {"lock", EACCES},
        {"lock-first", EACCES},    {"remove", EACCES},       {"replace", EACCES},     {"remove-all", EACCES},
        {"rename-folder", EACCES},
    };
    const auto found = errors.find(kind);
    return found != errors.end() ? found->second : EIO;
}

bool FaultyFileSystem::strikes(const std::string& kind, const fs::path& path)
{
    const std::uint64_t number = ++m_count;
    if (m_log) {
        std::lock_guard<std::mutex> hold(m_logMutex);
        std::fprintf(m_log, "%s\t%s\n", kind.c_str(), utf8Path(path).c_str());
    }
    if (m_fault == Fault::None || number != m_at)
        return false;
    std::fprintf(stderr, "fallo provocado en la operación %llu: %s %s\n", static_cast<unsigned long long>(number),
                 kind.c_str(), utf8Path(path).c_str());
    if (m_fault == Fault::Crash) {
        if (m_log)
            std::fflush(m_log);
        endAtOnce();
    }
    return true;
}

std::unique_ptr<platform::File> FaultyFileSystem::open(const fs::path& path, platform::OpenMode mode,
                                                       platform::IoError& error)
{
    static const std::map<platform::OpenMode, std::string> kinds = {
        {platform::OpenMode::Read, "open-read"},      {platform::OpenMode::ReadShared, "open-read"},
        {platform::OpenMode::ReadWrite, "open-write"}, {platform::OpenMode::Create, "create"},
        {platform::OpenMode::CreateNew, "create-new"}, {platform::OpenMode::Shared, "shared"},
    };
    const std::string& kind = kinds.at(mode);
    if (strikes(kind, path)) {
        failWith(error, kind);
        return nullptr;
    }
    std::unique_ptr<platform::File> file = m_real.open(path, mode, error);
    if (!file)
        return nullptr;
    return std::make_unique<FaultyFile>(*this, path, std::move(file));
}

std::FILE* FaultyFileSystem::openForReading(const fs::path& path)
{
    if (strikes("read-stream", path)) {
        errno = errorOf("read-stream");
        return nullptr;
    }
    return m_real.openForReading(path);
}

bool FaultyFileSystem::remove(const fs::path& path, platform::IoError& error)
{
    if (strikes("remove", path)) {
        failWith(error, "remove");
        return false;
    }
    return m_real.remove(path, error);
}

bool FaultyFileSystem::replace(const fs::path& from, const fs::path& to, platform::IoError& error)
{
    if (strikes("replace", to)) {
        failWith(error, "replace");
        return false;
    }
    return m_real.replace(from, to, error);
}

platform::FileStatus FaultyFileSystem::status(const fs::path& path)
{
    if (strikes("status", path)) {
        platform::FileStatus failed;
        failed.type = platform::EntryType::Unknown;
        failed.error = codeOf("status");
        return failed;
    }
    return m_real.status(path);
}

std::optional<fs::path> FaultyFileSystem::readLink(const fs::path& path, platform::IoError& error)
{
    if (strikes("read-link", path)) {
        failWith(error, "read-link");
        return std::nullopt;
    }
    return m_real.readLink(path, error);
}

std::optional<platform::FileId> FaultyFileSystem::identity(const fs::path& path)
{
    if (strikes("identity", path))
        return std::nullopt;
    return m_real.identity(path);
}

bool FaultyFileSystem::isReadOnly(const fs::path& path)
{
    return m_real.isReadOnly(path);
}

std::vector<platform::FolderEntry> FaultyFileSystem::list(const fs::path& folder, std::error_code& ec)
{
    if (strikes("list", folder)) {
        ec = codeOf("list");
        return {};
    }
    return m_real.list(folder, ec);
}

bool FaultyFileSystem::createFolder(const fs::path& folder, std::error_code& ec)
{
    if (strikes("folder", folder)) {
        ec = codeOf("folder");
        return false;
    }
    return m_real.createFolder(folder, ec);
}

void FaultyFileSystem::createFolders(const fs::path& folder, std::error_code& ec)
{
    if (strikes("folders", folder)) {
        ec = codeOf("folders");
        return;
    }
    m_real.createFolders(folder, ec);
}

void FaultyFileSystem::removeAll(const fs::path& folder, std::error_code& ec)
{
    if (strikes("remove-all", folder)) {
        ec = codeOf("remove-all");
        return;
    }
    m_real.removeAll(folder, ec);
}

void FaultyFileSystem::renameFolder(const fs::path& from, const fs::path& to, std::error_code& ec)
{
    if (strikes("rename-folder", to)) {
        ec = codeOf("rename-folder");
        return;
    }
    m_real.renameFolder(from, to, ec);
}

} // namespace enlazio::testutil
