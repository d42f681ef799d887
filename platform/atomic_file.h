// SPDX-License-Identifier: MIT
// Purpose: a file replaced whole or not at all: written beside its target, flushed to the disk, renamed over it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace enlazio::platform {

// What becomes of the file being replaced, beyond its content.
enum class Replace {
    Name, // a new file under the target's name, a symbolic link there replaced as itself
    // A symbolic link still leads to the file, which is replaced where the link points; the
    // file keeps its permission bits (a new one gets the system's usual ones).
    KeepLinkAndPermissions,
};

// A new, hidden file in the target's folder, named as every work file is (work_file.h). commit() flushes it to the disk and renames it
// over the target; until then the target keeps its old content, and a file never committed
// is removed when this goes. Everything goes through the current file system. Hidden files of
// the same target left by a run that died (its process gone) are removed first.
class ReplacingFile {
public:
    explicit ReplacingFile(const std::filesystem::path& target, Replace how = Replace::Name);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False when the file could not be created; reason() says why.
    bool opened() const;
    // All or nothing; false (and reason()) on a failed or short write.
    bool write(const void* data, std::size_t size);
    // Flushes what was written so far to the disk, keeping the file open for more; false (and
    // reason()) on failure. Lets a caller sync early, while it still has other work to do.
    bool sync();
    // Flush, sync, close and rename over the target; false (and reason()) when any step
    // fails, the target then as it was.
    bool commit();
    // The operating system's words for the first failure; empty while nothing failed.
    const std::string& reason() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace enlazio::platform
