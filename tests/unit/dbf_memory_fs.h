// SPDX-License-Identifier: MIT
// Purpose: an in-memory file system for the table engine's I/O seam, with a write budget to fail on purpose.
#pragma once

#include "dbase/dbf_format.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace enlazio::testing {

// Every file is a shared byte vector keyed by its path string, and every stream holds that same
// vector. So bytes written through a stream show up at once through file() and through any other
// stream on the same path. writeBudget, failingWrite and writeCalls are shared by all streams of
// this object, so a test can fail the nth write wherever it happens.
class MemoryFileSystem final : public dbf::FileSystem {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Open streams keep their vector alive through the shared_ptr. A Create on the same path, or a
    // remove, only detaches the name: older streams go on reading and writing the old bytes.
    std::map<std::string, std::shared_ptr<Bytes>> files;
    std::set<std::string> lockedElsewhere;      // held by "another program"
    std::optional<std::size_t> writeBudget;     // bytes the files may still grow by, then the disk is full
    std::optional<std::size_t> failingWrite;    // the write call (counted from 1) that fails outright
    // Counts every writeAt on every stream, the failing ones included. A test that reuses the
    // object must reset it before setting failingWrite again.
    std::size_t writeCalls = 0;

    // at() throws std::out_of_range when no file has this path, so a test that asserts on a
    // missing file stops there.
    Bytes& file(const std::string& path) { return *files.at(path); }

    std::unique_ptr<dbf::Stream> open(const std::filesystem::path& path, dbf::OpenMode mode,
                                      dbf::IoError& error) override
    {
        auto it = files.find(path.string());
        // Create does not look at whether the file exists: it puts a new empty vector in place,
        // which truncates. Every other mode needs an existing entry and shares its vector.
        if (mode == dbf::OpenMode::Create) {
            auto bytes = std::make_shared<Bytes>();
            files[path.string()] = bytes;
            return std::make_unique<MemoryStream>(*this, path.string(), bytes);
        }
        if (it == files.end()) {
            error.notFound = true;
            error.reason = "No such file or directory";
            return nullptr;
        }
        return std::make_unique<MemoryStream>(*this, path.string(), it->second);
    }

    // Succeeds even when the path is absent, and never touches the error.
    bool remove(const std::filesystem::path& path, dbf::IoError&) override
    {
        files.erase(path.string());
        return true;
    }

    // The rest of the seam, for what the table engine does not use: names only, no folders.
    std::FILE* openForReading(const std::filesystem::path&) override
    {
        errno = ENOENT;
        return nullptr;
    }
    // Moves the shared vector under the new name, replacing any file already there. Open streams
    // and identity() follow the bytes to the new name.
    bool replace(const std::filesystem::path& from, const std::filesystem::path& to, dbf::IoError& error) override
    {
        auto it = files.find(from.string());
        if (it == files.end()) {
            error.notFound = true;
            error.reason = "No such file or directory";
            return false;
        }
        files[to.string()] = it->second;
        files.erase(from.string());
        return true;
    }
    platform::FileStatus status(const std::filesystem::path& path) override
    {
        platform::FileStatus status;
        // Only File or Missing come out: with no folders kept, a path that names a folder of
        // stored files reports Missing.
        status.type = files.count(path.string()) != 0 ? platform::EntryType::File : platform::EntryType::Missing;
        return status;
    }
    std::optional<std::filesystem::path> readLink(const std::filesystem::path&, dbf::IoError& error) override
    {
        error.reason = "Invalid argument";
        return std::nullopt;
    }
    // The identity is the vector's address, so it stays the same across replace() and changes when
    // Create puts a new vector under the path.
    std::optional<platform::FileId> identity(const std::filesystem::path& path) override
    {
        auto it = files.find(path.string());
        if (it == files.end())
            return std::nullopt;
        return idOf(*it->second);
    }
    bool isReadOnly(const std::filesystem::path&) override { return false; }
    std::vector<platform::FolderEntry> list(const std::filesystem::path& folder, std::error_code&) override
    {
        // Compares the parent path exactly, so only direct children match. Bare names have an
        // empty parent and are listed only for an empty folder path.
        std::vector<platform::FolderEntry> entries;
        for (const auto& [name, bytes] : files)
            if (std::filesystem::path(name).parent_path() == folder)
                entries.push_back({name, false});
        return entries;
    }
    bool createFolder(const std::filesystem::path&, std::error_code&) override { return false; }
    void createFolders(const std::filesystem::path&, std::error_code&) override {}
    void removeAll(const std::filesystem::path&, std::error_code&) override {}
    void renameFolder(const std::filesystem::path&, const std::filesystem::path&, std::error_code& ec) override
    {
        ec = std::make_error_code(std::errc::operation_not_supported);
    }
    bool syncFolder(const std::filesystem::path&, dbf::IoError&) override { return true; }

private:
    // The first member is always 0. The second is the vector's address, so two streams on the same
    // path report the same identity.
    static platform::FileId idOf(const Bytes& bytes)
    {
        return {0, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&bytes))};
    }

    class MemoryStream final : public dbf::Stream {
    public:
        MemoryStream(MemoryFileSystem& fs, std::string path, std::shared_ptr<Bytes> bytes)
            : m_fs(fs), m_path(std::move(path)), m_bytes(std::move(bytes))
        {
        }
        std::optional<std::uint64_t> size() override { return m_bytes->size(); }
        bool readAt(std::uint64_t offset, void* data, std::size_t size) override
        {
            // Checks offset first, then size against the bytes after it, so offset + size is never
            // formed and cannot overflow. For example, a 10-byte file read at offset 8 for 4 bytes
            // gives 2 < 4: a short read with nothing copied.
            if (offset > m_bytes->size() || m_bytes->size() - offset < size) {
                m_error = "short read";
                return false;
            }
            std::copy_n(m_bytes->begin() + static_cast<std::ptrdiff_t>(offset), size, static_cast<std::uint8_t*>(data));
            return true;
        }
        bool writeAt(std::uint64_t offset, const void* data, std::size_t size) override
        {
            // The counter goes up before the comparison, so failingWrite = 3 fails the third call.
            // That call writes nothing and leaves the budget alone.
            if (++m_fs.writeCalls == m_fs.failingWrite) {
                m_error = "Error de entrada/salida";
                return false;
            }
            // Overwriting bytes the file has needs no space; growing it does.
            std::size_t allowed = size;
            if (m_fs.writeBudget) {
                // Worked case: a 10-byte file with a budget of 3 takes 8 bytes at offset 6.
                // inPlace = min(8, 4) = 4, allowed = 4 + min(4, 3) = 7, and the budget drops to 0.
                // The file grows to 13 bytes and the call fails, so the partial write stays, as on
                // a full disk.
                std::size_t inPlace = offset < m_bytes->size() ? std::min<std::size_t>(size, m_bytes->size() - offset) : 0;
                allowed = inPlace + std::min(size - inPlace, *m_fs.writeBudget);
                *m_fs.writeBudget -= allowed - inPlace;
            }
            // Growing past the end zero-fills any gap between the old size and offset before the
            // copy.
            if (m_bytes->size() < offset + allowed)
                m_bytes->resize(offset + allowed);
            std::copy_n(static_cast<const std::uint8_t*>(data), allowed,
                        m_bytes->begin() + static_cast<std::ptrdiff_t>(offset));
            if (allowed < size) {
                m_error = "No queda espacio en el dispositivo";
                return false;
            }
            return true;
        }
        // Nothing is recorded when a lock is taken, so two streams of this object on one path both
        // get it. Only names in lockedElsewhere are refused.
        bool tryLockExclusive() override { return m_fs.lockedElsewhere.count(m_path) == 0; }
        bool sync() override { return true; }
        bool close() override { return true; }
        platform::LockResult lockFirstByte() override
        {
            return tryLockExclusive() ? platform::LockResult::Held : platform::LockResult::Busy;
        }
        bool setPermissions(unsigned) override { return true; }
        std::optional<platform::FileId> identity() override { return idOf(*m_bytes); }
        std::string lastError() const override { return m_error; }

    private:
        MemoryFileSystem& m_fs;
        std::string m_path;
        std::shared_ptr<Bytes> m_bytes;
        std::string m_error;
    };
};

} // namespace enlazio::testing
