// SPDX-License-Identifier: MIT
// Purpose: a file replaced whole over the file system: a new hidden name taken, written, synced, renamed over the target.
#include "platform/atomic_file.h"

#include "platform/file_system.h"
#include "platform/process_tag.h"
#include "platform/utf8_path.h"
#include "platform/work_file.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <random>

namespace enlazio::platform {

struct ReplacingFile::Impl {
    FileSystem& fs;
    std::filesystem::path target;
    std::filesystem::path path; // the hidden file while it exists
    std::unique_ptr<File> file;
    std::uint64_t written = 0;
    std::string reason;

    explicit Impl(FileSystem& system) : fs(system) {}

    // The hidden files of this target that a run which died left beside it: the process
    // their name carries is gone. One that cannot go now goes another time.
    void removeAbandoned()
    {
        const std::string own = utf8Path(target.filename());
        std::error_code ec;
        for (const FolderEntry& it : fs.list(target.parent_path(), ec)) {
            if (it.folder)
                continue;
            const std::optional<WorkFile> work = parseWorkFileName(utf8Path(it.path.filename()));
            if (!work || work->target != own || processRunning(work->process))
                continue;
            IoError ignored;
            fs.remove(it.path, ignored);
        }
    }

    void fail(const std::string& why)
    {
        if (reason.empty())
            reason = why;
    }
};

ReplacingFile::ReplacingFile(const std::filesystem::path& target, Replace how)
    : m_impl(std::make_unique<Impl>(fileSystem()))
{
    Impl& self = *m_impl;
    self.target = target;
    std::optional<unsigned> permissions;
    if (how == Replace::KeepLinkAndPermissions) {
        FileStatus status = self.fs.status(target);
        if (status.link) {
            IoError error;
            const std::optional<std::filesystem::path> linked = self.fs.readLink(target, error);
            if (!linked) {
                self.fail(error.reason);
                return;
            }
            self.target = linked->is_relative() ? target.parent_path() / *linked : *linked;
            status = self.fs.status(self.target);
        }
        if (status.type == EntryType::File)
            permissions = status.permissions;
    }

    self.removeAbandoned();
    // A name nobody has taken, tried afresh while another file has it; it carries the
    // process's number, so that a later run knows when the process that made it is gone.
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    IoError error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string serial = std::to_string(random()) + "-" + std::to_string(counter++);
        const std::filesystem::path candidate = self.target.parent_path()
                                              / pathFromUtf8(workFileName(utf8Path(self.target.filename()), serial));
        error = IoError {};
        self.file = self.fs.open(candidate, OpenMode::CreateNew, error);
        if (self.file) {
            self.path = candidate;
            if (permissions && !self.file->setPermissions(*permissions))
                self.fail(self.file->lastError());
            return;
        }
        if (!error.exists)
            break;
    }
    self.fail(error.reason);
}

ReplacingFile::~ReplacingFile()
{
    m_impl->file.reset();
    if (!m_impl->path.empty()) {
        IoError ignored;
        m_impl->fs.remove(m_impl->path, ignored);
    }
}

bool ReplacingFile::opened() const
{
    return m_impl->file != nullptr;
}

bool ReplacingFile::write(const void* data, std::size_t size)
{
    Impl& self = *m_impl;
    if (!self.file || !self.reason.empty())
        return false;
    if (!self.file->writeAt(self.written, data, size)) {
        self.fail(self.file->lastError());
        return false;
    }
    self.written += size;
    return true;
}

bool ReplacingFile::sync()
{
    Impl& self = *m_impl;
    if (!self.file || !self.reason.empty())
        return false;
    if (!self.file->sync()) {
        self.fail(self.file->lastError());
        return false;
    }
    return true;
}

bool ReplacingFile::commit()
{
    Impl& self = *m_impl;
    if (!self.file || !self.reason.empty())
        return false;
    if (!self.file->sync())
        self.fail(self.file->lastError());
    if (!self.file->close())
        self.fail(self.file->lastError());
    self.file.reset();
    if (!self.reason.empty())
        return false;
    IoError error;
    if (!self.fs.replace(self.path, self.target, error)) {
        self.reason = error.reason;
        return false;
    }
    self.path.clear();
    return true;
}

const std::string& ReplacingFile::reason() const
{
    return m_impl->reason;
}

} // namespace enlazio::platform
