// SPDX-License-Identifier: MIT
// Purpose: the one road to the disk: files opened, read, written and removed through one small interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace enlazio::platform {

enum class OpenMode { Read, ReadWrite, Create };

struct IoError {
    std::string reason; // the operating system's words
    bool notFound = false;
    bool inUse = false; // another program holds the file open (Windows opens tables unshared)
};

class File {
public:
    virtual ~File() = default;
    virtual std::optional<std::uint64_t> size() = 0;
    // All or nothing: false on an error or a short transfer; lastError() then says why.
    virtual bool readAt(std::uint64_t offset, void* data, std::size_t size) = 0;
    virtual bool writeAt(std::uint64_t offset, const void* data, std::size_t size) = 0;
    // Exclusive advisory lock held until the file is closed; false when another
    // handle (of this or another process) holds it.
    virtual bool tryLockExclusive() = 0;
    virtual std::string lastError() const = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // nullptr on failure, with the reason in error.
    virtual std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode,
                                       IoError& error) = 0;
    // True when the file is gone afterwards (a missing file counts as removed).
    virtual bool remove(const std::filesystem::path& path, IoError& error) = 0;
};

FileSystem& osFileSystem();

} // namespace enlazio::platform
