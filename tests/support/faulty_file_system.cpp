// SPDX-License-Identifier: MIT
// Purpose: test helper: a file system that passes every operation to another and fails the Nth, ends the process at it, or cuts the power there.
#include "faulty_file_system.h"

#include "platform/utf8_path.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace enlazio::testutil {
namespace {

// Turns an errno value into the standard text for it, so a faulted operation reports the same
// reason a real failure with that code would.
std::string reasonOf(int error)
{
    return std::generic_category().message(error);
}

[[noreturn]] void endAtOnce()
{
#ifdef _WIN32
    ::TerminateProcess(::GetCurrentProcess(), kCrashStatus);
#endif
    // _Exit skips destructors, atexit handlers and stdio flushing, so nothing buffered reaches the
    // disk, as at a real crash; on Windows TerminateProcess ends the process first, and _Exit
    // keeps the function [[noreturn]] on every platform.
    std::_Exit(kCrashStatus);
}

// Wraps a real open file so that each of its operations is counted and can be faulted, and, when a
// power cut is tracked, reports every write and sync to the owning file system.
class FaultyFile final : public platform::File {
public:
    FaultyFile(FaultyFileSystem& owner, fs::path path, std::unique_ptr<platform::File> real)
        : m_owner(owner), m_path(std::move(path)), m_real(std::move(real))
    {
        // The owner keeps the real handle, not this wrapper, so a power cut can close it directly
        // without going through strikes again.
        m_owner.noteOpen(m_real.get(), true);
    }
    ~FaultyFile() override { m_owner.noteOpen(m_real.get(), false); }
    FaultyFile(const FaultyFile&) = delete;
    FaultyFile& operator=(const FaultyFile&) = delete;

    std::optional<std::uint64_t> size() override
    {
        if (strikes("size"))
            return std::nullopt;
        return m_real->size();
    }
    bool readAt(std::uint64_t offset, void* data, std::size_t size) override
    {
        // The fault is checked first, so on a struck read the real read is never attempted.
        return !strikes("read") && m_real->readAt(offset, data, size);
    }
    bool writeAt(std::uint64_t offset, const void* data, std::size_t size) override
    {
        if (strikes("write"))
            return false;
        // The write is noted before it reaches the disk; the read callback runs only when this
        // path has no unsynced entry yet, and then supplies the content that counts as durable.
        if (m_owner.tracking())
            m_owner.noteWrite(m_path, {offset, std::string(static_cast<const char*>(data), size)}, [this] {
                // Through this handle: on Windows a file open unshared takes no second one.
                std::string bytes;
                // If the size cannot be read, the durable base is taken as empty; a failed read
                // likewise leaves it empty.
                if (const std::optional<std::uint64_t> size = m_real->size()) {
                    bytes.resize(static_cast<std::size_t>(*size));
                    if (!m_real->readAt(0, bytes.data(), bytes.size()))
                        bytes.clear();
                }
                return bytes;
            });
        // The real write happens even after noting, so a write the disk then refuses still sits
        // among the unsynced writes a cut may replay.
        return m_real->writeAt(offset, data, size);
    }
    bool sync() override
    {
        // Only a sync the real disk accepted clears the file's unsynced writes; a faulted or
        // failed sync leaves them to be kept, lost or torn by a cut.
        if (strikes("sync") || !m_real->sync())
            return false;
        if (m_owner.tracking())
            m_owner.noteSync(m_path);
        return true;
    }
    bool close() override
    {
        // The system lets go of the file also when it reports that closing it failed.
        const bool failed = strikes("close");
        // Unregistered before the real close so a later power cut does not close this handle a
        // second time.
        m_owner.noteOpen(m_real.get(), false);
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
    // Once a fault has struck this handle its reason is returned for every later error query, in
    // place of the real handle's message.
    std::string lastError() const override { return m_failure.empty() ? m_real->lastError() : m_failure; }

private:
    // Every operation of the handle goes through the owner's counter under the handle's path, so
    // file and file-system operations share one numbering.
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

// Reads a whole file through the real file system, uncounted and untracked; a missing file, failed
// size or failed read gives an empty string.
std::string contentOf(platform::FileSystem& real, const fs::path& path)
{
    platform::IoError ignored;
    std::unique_ptr<platform::File> file = real.open(path, platform::OpenMode::ReadShared, ignored);
    std::string bytes;
    if (const std::optional<std::uint64_t> size = file ? file->size() : std::nullopt) {
        bytes.resize(static_cast<std::size_t>(*size));
        if (!file->readAt(0, bytes.data(), bytes.size()))
            bytes.clear();
    }
    return bytes;
}

// Rewrites a file through the real file system, uncounted; errors are ignored, since it only sets
// the disk state a cut leaves.
void putContent(platform::FileSystem& real, const fs::path& path, const std::string& bytes)
{
    platform::IoError ignored;
    if (std::unique_ptr<platform::File> file = real.open(path, platform::OpenMode::Create, ignored)) {
        file->writeAt(0, bytes.data(), bytes.size());
        file->close();
    }
}

// path itself or something inside it.
bool within(const fs::path& path, const fs::path& folder)
{
    // Compares whole components, so "a/bc" is not within "a/b"; the path is within when every
    // component of folder matched.
    auto [end, inside] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

// Rebases a path from one folder to another: moved("a/b/f", "a/b", "c") gives "c/f"; a path
// outside from comes back unchanged.
fs::path moved(const fs::path& path, const fs::path& from, const fs::path& to)
{
    if (!within(path, from))
        return path;
    fs::path result = to;
    auto it = path.begin();
    for (auto skip = from.begin(); skip != from.end(); ++skip)
        ++it;
    for (; it != path.end(); ++it)
        result /= *it;
    return result;
}

// A bare name maps to "." so that changes in the current folder share a key with syncFolder of an
// empty or "." path.
fs::path folderOf(const fs::path& path)
{
    const fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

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

// at is compared with the running count after it is incremented, so the first operation is number
// 1 and an at of 0 never matches.
FaultyFileSystem::FaultyFileSystem(platform::FileSystem& real, Fault fault, std::uint64_t at, std::FILE* log,
                                   std::uint64_t seed)
    : m_real(real), m_fault(fault), m_at(at), m_log(log), m_seed(seed)
{
}

// Counts each unsynced folder change plus each recorded write of each file; a truncation noted on
// open counts as one write.
std::size_t FaultyFileSystem::unsyncedChanges()
{
    std::lock_guard<std::recursive_mutex> hold(m_stateMutex);
    std::size_t count = m_changes.size();
    for (const auto& [path, file] : m_files)
        count += file.writes.size();
    return count;
}

void FaultyFileSystem::noteOpen(platform::File* file, bool open)
{
    std::lock_guard<std::recursive_mutex> hold(m_stateMutex);
    if (open)
        m_open.insert(file);
    else
        m_open.erase(file);
}

// Only the first unsynced write of a path calls read to capture the durable base; later writes are
// appended to the same entry until a sync clears it.
void FaultyFileSystem::noteWrite(const fs::path& path, Write write, const std::function<std::string()>& read)
{
    std::lock_guard<std::recursive_mutex> hold(m_stateMutex);
    auto found = m_files.find(path);
    if (found == m_files.end())
        found = m_files.emplace(path, Unsynced {read(), {}}).first;
    found->second.writes.push_back(std::move(write));
}

// After a successful sync the disk holds the file's current content, so its unsynced record is
// dropped entirely.
void FaultyFileSystem::noteSync(const fs::path& path)
{
    std::lock_guard<std::recursive_mutex> hold(m_stateMutex);
    m_files.erase(path);
}

// Callers hold m_stateMutex. Takes the file's unsynced record out of m_files; with none, the
// current content read from the real disk is all durable.
FaultyFileSystem::Unsynced FaultyFileSystem::stateOf(const fs::path& path)
{
    const auto found = m_files.find(path);
    if (found == m_files.end())
        return Unsynced {contentOf(m_real, path), {}};
    Unsynced state = std::move(found->second);
    m_files.erase(found);
    return state;
}

// A file's unsynced writes go with it to its new name, as does all a renamed folder holds.
void FaultyFileSystem::moveUnder(const fs::path& from, const fs::path& to)
{
    // The map is rebuilt because its keys change; each recorded change has its folder, path and
    // old name rebased too.
    std::map<fs::path, Unsynced> files;
    for (auto& [path, state] : m_files)
        files.emplace(moved(path, from, to), std::move(state));
    m_files = std::move(files);
    for (Change& change : m_changes) {
        change.folder = moved(change.folder, from, to);
        change.path = moved(change.path, from, to);
        change.from = moved(change.from, from, to);
    }
}

// The removals that removing path makes: each file, then each folder from the deepest up.
void FaultyFileSystem::noteRemovals(const fs::path& path, bool folder)
{
    // Contents are noted before the folder itself, so when undone in reverse the folder is
    // recreated before its files are put back; a link to a folder is noted as a file and not
    // followed.
    if (folder) {
        std::error_code ec;
        for (const platform::FolderEntry& entry : m_real.list(path, ec))
            noteRemovals(entry.path, entry.folder && !m_real.status(entry.path).link);
        m_changes.push_back({Change::RemovedFolder, folderOf(path), path, {}, {}});
        return;
    }
    // stateOf pulls the file's unsynced writes out of m_files, so after the removal they live only
    // in the change, ready to be replayed if the removal is undone.
    m_changes.push_back({Change::RemovedFile, folderOf(path), path, {}, stateOf(path)});
}

void FaultyFileSystem::cutPower(std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    // With seed 0 every choice is 1: each write lost, each truncation and folder change undone, so
    // only synced state survives.
    cutPower([&](unsigned ways) { return seed == 0 ? 1u : static_cast<unsigned>(random() % ways); });
}

void FaultyFileSystem::cutPower(const std::function<unsigned(unsigned)>& choose)
{
    std::lock_guard<std::recursive_mutex> hold(m_stateMutex);
    // What the process held open goes with it; Windows would refuse to rewrite a file it holds.
    for (platform::File* file : m_open)
        file->close();
    // The real handles are already closed, so the wrappers left open must not be closed again by a
    // later cut.
    m_open.clear();
    applyCut(choose);
    // Cleared after applying, so the disk as left counts as fully durable for any later cut.
    m_files.clear();
    m_changes.clear();
}

void FaultyFileSystem::applyCut(const std::function<unsigned(unsigned)>& choose)
{
    constexpr std::uint64_t kSector = 512;
    // Replays a file's writes on its durable base, each by its chosen fate; put pads with zero
    // bytes when a write lands past the current end.
    const auto contentAfter = [&](const Unsynced& state) {
        std::string bytes = state.durable;
        const auto put = [&](std::uint64_t offset, std::string_view piece) {
            if (bytes.size() < offset + piece.size())
                bytes.resize(static_cast<std::size_t>(offset + piece.size()), '\0');
            std::copy(piece.begin(), piece.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        };
        for (const Write& write : state.writes) {
            if (write.truncate) {
                // A truncation applies on 0 and is skipped on 1; it never lengthens the file.
                if (choose(2) == 0)
                    bytes.resize(std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(write.offset)));
                continue;
            }
            const unsigned fate = choose(3);
            if (fate == 1)
                continue;
            if (fate == 0) {
                put(write.offset, write.data);
                continue;
            }
            // Torn: each sector the write touches is there or not.
            const std::uint64_t end = write.offset + write.data.size();
            for (std::uint64_t at = write.offset; at < end;) {
                // Splits at 512-byte boundaries: a write at offset 500 of 30 bytes gives pieces
                // 500-512 and 512-530, each kept or lost on its own.
                const std::uint64_t next = std::min(end, (at / kSector + 1) * kSector);
                if (choose(2) == 0)
                    put(at, std::string_view(write.data).substr(static_cast<std::size_t>(at - write.offset),
                                                                static_cast<std::size_t>(next - at)));
                at = next;
            }
        }
        return bytes;
    };

    // The files' data first, under their present names.
    for (const auto& [path, state] : m_files)
        if (m_real.status(path).type == platform::EntryType::File)
            putContent(m_real, path, contentAfter(state));

    // Which folder changes stay: a kept one keeps the earlier ones of its folder on its names.
    const std::size_t count = m_changes.size();
    // Decided from the latest change backwards, so each change sees whether any later one on a
    // shared name was kept.
    std::vector<bool> kept(count, false);
    const auto names = [](const Change& change) {
        std::vector<fs::path> touched {change.path};
        if (!change.from.empty())
            touched.push_back(change.from);
        return touched;
    };
    // Example: MadeFile d/x then RemovedFile d/x; if the removal is kept, the creation is forced
    // kept, since a journal cannot hold the removal of a file that was never made.
    for (std::size_t i = count; i-- > 0;) {
        const Change& change = m_changes[i];
        bool forced = false;
        for (std::size_t j = i + 1; j < count && !forced; ++j) {
            if (!kept[j] || m_changes[j].folder != change.folder)
                continue;
            for (const fs::path& a : names(change))
                for (const fs::path& b : names(m_changes[j]))
                    forced = forced || a == b;
        }
        kept[i] = forced || choose(2) == 0;
    }

    // The rest undone, the latest first; the names an undone folder rename gave go back to the old.
    std::vector<std::pair<fs::path, fs::path>> renamedBack;
    // Undone latest first, so each step meets the disk as it was just after that change.
    for (std::size_t i = count; i-- > 0;) {
        Change change = m_changes[i];
        // Earlier changes were rebased to a folder's new name when it was renamed; after that
        // rename is undone their paths are mapped back to the old name, kept changes included.
        for (const auto& [to, from] : renamedBack) {
            change.folder = moved(change.folder, to, from);
            change.path = moved(change.path, to, from);
            change.from = moved(change.from, to, from);
        }
        if (kept[i])
            continue;
        // A folder whose own creation or removal was undone takes what was in it along.
        const bool folderThere = m_real.status(change.folder).type == platform::EntryType::Folder;
        std::error_code ignored;
        platform::IoError alsoIgnored;
        switch (change.kind) {
        // A made file is removed; a made folder goes with all it holds.
        case Change::MadeFile: m_real.remove(change.path, alsoIgnored); break;
        case Change::MadeFolder: m_real.removeAll(change.path, ignored); break;
        // The removed file comes back with its content after its own unsynced writes are replayed,
        // only if its folder is still there.
        case Change::RemovedFile:
            if (folderThere)
                putContent(m_real, change.path, contentAfter(change.removed));
            break;
        case Change::RemovedFolder:
            if (folderThere)
                m_real.createFolder(change.path, ignored);
            break;
        case Change::RenamedFolder:
            // Undone only if the new name is still a folder; the pair is recorded so earlier
            // changes are mapped back.
            if (m_real.status(change.path).type == platform::EntryType::Folder) {
                m_real.renameFolder(change.path, change.from, ignored);
                renamedBack.emplace_back(change.path, change.from);
            }
            break;
        }
    }
}

// Reading or looking fails with an I/O error, creating or writing with a full disk, removing,
// renaming, locking or permission changes with access denied; an unknown kind gives an I/O error.
int FaultyFileSystem::errorOf(const std::string& kind)
{
    static const std::map<std::string, int> errors = {
        {"create", ENOSPC},        {"create-new", ENOSPC},   {"shared", ENOSPC},      {"write", ENOSPC},
        {"sync", ENOSPC},          {"close", ENOSPC},        {"folder", ENOSPC},      {"folders", ENOSPC},
        {"permissions", EACCES},   {"open-read", EIO},       {"open-write", EIO},     {"read-stream", EIO},
        {"read", EIO},             {"size", EIO},            {"status", EIO},         {"read-link", EIO},
        {"identity", EIO},         {"file-identity", EIO},   {"list", EIO},           {"lock", EACCES},
        {"lock-first", EACCES},    {"remove", EACCES},       {"replace", EACCES},     {"remove-all", EACCES},
        {"rename-folder", EACCES}, {"sync-folder", EIO},
    };
    const auto found = errors.find(kind);
    return found != errors.end() ? found->second : EIO;
}

bool FaultyFileSystem::strikes(const std::string& kind, const fs::path& path)
{
    // Counted before anything else, so every call, faulted or not, advances the numbering that at
    // and the log refer to.
    const std::uint64_t number = ++m_count;
    if (m_log) {
        std::lock_guard<std::mutex> hold(m_logMutex);
        std::fprintf(m_log, "%s\t%s\n", kind.c_str(), utf8Path(path).c_str());
    }
    // Once the power is going, nothing else reaches the disk: another thread waits for the end.
    while (m_cut.load())
        std::this_thread::sleep_for(std::chrono::seconds(1));
    if (m_fault == Fault::None || number != m_at)
        return false;
    if (m_fault == Fault::PowerCut)
        m_cut.store(true);
    std::fprintf(stderr, "fallo provocado en la operación %llu: %s %s\n", static_cast<unsigned long long>(number),
                 kind.c_str(), utf8Path(path).c_str());
    if (m_fault == Fault::PowerCut) {
        std::fprintf(stderr, "corte de luz con la semilla %llu: %zu cambios sin sincronizar\n",
                     static_cast<unsigned long long>(m_seed), unsyncedChanges());
        cutPower(m_seed);
    }
    if (m_fault == Fault::Crash || m_fault == Fault::PowerCut) {
        if (m_log)
            std::fflush(m_log);
        // The log is flushed by hand because endAtOnce skips the normal flushing at exit.
        endAtOnce();
    }
    // Only Fault::Error reaches here: the caller must report the failure as the system would.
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
    // at throws std::out_of_range for a mode missing from the table.
    const std::string& kind = kinds.at(mode);
    if (strikes(kind, path)) {
        failWith(error, kind);
        return nullptr;
    }
    const bool creates = mode == platform::OpenMode::Create || mode == platform::OpenMode::CreateNew
                      || mode == platform::OpenMode::Shared;
    // Status is asked of the real file system before opening, so the open can tell whether it
    // created the file; this check is not counted.
    const bool existed = tracking() && creates && m_real.status(path).type != platform::EntryType::Missing;
    std::optional<std::string> before;
    // Only Create on an existing file keeps the old content, as the durable base for the
    // truncation recorded below.
    if (tracking() && existed && mode == platform::OpenMode::Create)
        before = contentOf(m_real, path);
    std::unique_ptr<platform::File> file = m_real.open(path, mode, error);
    if (!file)
        return nullptr;
    if (tracking() && creates) {
        std::lock_guard<std::recursive_mutex> hold(m_stateMutex);
        if (!existed) {
            // Any stale record under this name is dropped, so the first write reads the new file
            // as its durable base.
            m_files.erase(path);
            m_changes.push_back({Change::MadeFile, folderOf(path), path, {}, {}});
        } else if (before) {
            // Recorded as a truncation to 0 whose base is the content before the open, so a cut
            // may leave the old content in place.
            noteWrite(path, {0, {}, true}, [&] { return *before; });
        }
    }
    return std::make_unique<FaultyFile>(*this, path, std::move(file));
}

std::FILE* FaultyFileSystem::openForReading(const fs::path& path)
{
    if (strikes("read-stream", path)) {
        // errno is set as a failed C stream open would leave it, since this call has no other way
        // to report.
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
    if (!tracking())
        return m_real.remove(path, error);
    std::lock_guard<std::recursive_mutex> hold(m_stateMutex);
    const bool there = m_real.status(path).type == platform::EntryType::File;
    // The file's unsynced state is taken before the removal and put back if the real removal
    // fails, so nothing is lost on failure.
    Unsynced content = there ? stateOf(path) : Unsynced {};
    if (!m_real.remove(path, error)) {
        if (there)
            m_files[path] = std::move(content);
        return false;
    }
    if (there)
        m_changes.push_back({Change::RemovedFile, folderOf(path), path, {}, std::move(content)});
    return true;
}

bool FaultyFileSystem::replace(const fs::path& from, const fs::path& to, platform::IoError& error)
{
    // Counted against the destination path, the name the replace writes.
    if (strikes("replace", to)) {
        failWith(error, "replace");
        return false;
    }
    if (!m_real.replace(from, to, error))
        return false;
    if (tracking()) {
        // Written through with the folder's entry: every change of the folder is durable now.
        std::lock_guard<std::recursive_mutex> hold(m_stateMutex);
        // The destination's old unsynced writes are overwritten; the source's move to its name,
        // then every change in either folder is treated as durable.
        m_files.erase(to);
        moveUnder(from, to);
        std::erase_if(m_changes, [&](const Change& change) {
            return change.folder == folderOf(to) || change.folder == folderOf(from);
        });
    }
    return true;
}

platform::FileStatus FaultyFileSystem::status(const fs::path& path)
{
    if (strikes("status", path)) {
        // A struck status reports an unknown type together with the error code, not a missing
        // entry.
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
    if (!m_real.createFolder(folder, ec))
        return false;
    if (tracking()) {
        std::lock_guard<std::recursive_mutex> hold(m_stateMutex);
        m_changes.push_back({Change::MadeFolder, folderOf(folder), folder, {}, {}});
    }
    return true;
}

// Ancestors that do not exist yet are collected deepest first, stopping at a root, whose parent is
// itself.
void FaultyFileSystem::createFolders(const fs::path& folder, std::error_code& ec)
{
    if (strikes("folders", folder)) {
        ec = codeOf("folders");
        return;
    }
    std::vector<fs::path> missing;
    if (tracking())
        for (fs::path at = folder; !at.empty() && m_real.status(at).type == platform::EntryType::Missing;
             at = at.parent_path()) {
            missing.push_back(at);
            if (at == at.parent_path())
                break;
        }
    m_real.createFolders(folder, ec);
    std::lock_guard<std::recursive_mutex> hold(m_stateMutex);
    // Walked in reverse so parents are recorded before children; only folders that now exist are
    // recorded, so a partial failure records just what was made. Example: a/b/c with only a
    // present records a/b, then a/b/c.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (m_real.status(*it).type == platform::EntryType::Folder)
            m_changes.push_back({Change::MadeFolder, folderOf(*it), *it, {}, {}});
}

void FaultyFileSystem::removeAll(const fs::path& folder, std::error_code& ec)
{
    if (strikes("remove-all", folder)) {
        ec = codeOf("remove-all");
        return;
    }
    if (!tracking()) {
        m_real.removeAll(folder, ec);
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(m_stateMutex);
    const platform::FileStatus status = m_real.status(folder);
    // A missing path that is not a link has nothing to note and is passed straight through.
    if (status.type == platform::EntryType::Missing && !status.link) {
        m_real.removeAll(folder, ec);
        return;
    }
    // What goes, noted before it goes; what stays (a removal that failed half way) is taken back.
    const std::size_t first = m_changes.size();
    noteRemovals(folder, status.type == platform::EntryType::Folder && !status.link);
    m_real.removeAll(folder, ec);
    // Walked from the end so erasing an entry does not shift those still to visit; anything still
    // present gets its unsynced content back and its change dropped.
    for (std::size_t i = m_changes.size(); i-- > first;) {
        Change& change = m_changes[i];
        if (m_real.status(change.path).type == platform::EntryType::Missing)
            continue;
        if (change.kind == Change::RemovedFile)
            m_files[change.path] = std::move(change.removed);
        m_changes.erase(m_changes.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void FaultyFileSystem::renameFolder(const fs::path& from, const fs::path& to, std::error_code& ec)
{
    // Counted against the new name.
    if (strikes("rename-folder", to)) {
        ec = codeOf("rename-folder");
        return;
    }
    m_real.renameFolder(from, to, ec);
    // Entries under the old name are rebased first, then the rename is recorded under the new
    // name's folder, to be undone by renaming back.
    if (!ec && tracking()) {
        std::lock_guard<std::recursive_mutex> hold(m_stateMutex);
        moveUnder(from, to);
        m_changes.push_back({Change::RenamedFolder, folderOf(to), to, from, {}});
    }
}

bool FaultyFileSystem::syncFolder(const fs::path& folder, platform::IoError& error)
{
    if (strikes("sync-folder", folder)) {
        failWith(error, "sync-folder");
        return false;
    }
    if (!m_real.syncFolder(folder, error))
        return false;
    if (tracking()) {
        std::lock_guard<std::recursive_mutex> hold(m_stateMutex);
        // An empty path means the current folder, matching the "." that folderOf gives bare names.
        const fs::path synced = folder.empty() ? fs::path(".") : folder;
        // Only folder changes become durable here; unsynced file data in m_files stays until each
        // file is synced.
        std::erase_if(m_changes, [&](const Change& change) { return change.folder == synced; });
    }
    return true;
}

} // namespace enlazio::testutil
