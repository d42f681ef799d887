// SPDX-License-Identifier: MIT
// Purpose: replacing a file whole on Windows: CREATE_NEW, FlushFileBuffers, MoveFileEx written through.
#include "platform/atomic_file.h"

#include "platform/win32/system_error.h"

#include <atomic>
#include <random>
#include <windows.h>

namespace enlazio::platform {

// The target is the file to replace and path is the temporary beside it. Path is cleared once the
// temporary has been moved into place, so the destructor deletes only a leftover.
struct ReplacingFile::Impl {
    std::filesystem::path target;
    std::filesystem::path path;
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string reason;

    // Only the first error is kept, so a later failure (a CloseHandle after a failed flush) cannot
    // hide its cause.
    void fail(DWORD error)
    {
        if (reason.empty())
            reason = systemMessage(error);
    }
};

ReplacingFile::ReplacingFile(const std::filesystem::path& target) : m_impl(std::make_unique<Impl>())
{
    // The shared atomic counter keeps names made in this process apart even if random() repeats,
    // and CREATE_NEW still refuses any name already taken on disk.
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    m_impl->target = target;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string unique = std::to_string(random()) + "-" + std::to_string(counter++);
        const std::filesystem::path candidate = target.parent_path() / pathFromUtf8(hiddenTemporaryName(target, unique));
        // No sharing: nobody reads the file while it is being written.
        HANDLE file = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            m_impl->file = file;
            m_impl->path = candidate;
            return;
        }
        const DWORD error = ::GetLastError();
        // Any error but a taken name (a missing folder, no access) ends the attempts at once, and
        // opened() stays false.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            m_impl->fail(error);
            return;
        }
    }
    m_impl->fail(ERROR_FILE_EXISTS);
}

// Without a commit, the temporary is closed and deleted and the target is left untouched.
ReplacingFile::~ReplacingFile()
{
    if (m_impl->file != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_impl->file);
    if (!m_impl->path.empty())
        ::DeleteFileW(m_impl->path.c_str());
}

bool ReplacingFile::opened() const
{
    return m_impl->file != INVALID_HANDLE_VALUE;
}

bool ReplacingFile::write(const void* data, std::size_t size)
{
    // After any failure, every later write, sync or commit refuses, so a file with a gap is never
    // moved into place.
    if (m_impl->file == INVALID_HANDLE_VALUE || !m_impl->reason.empty())
        return false;
    const auto* in = static_cast<const char*>(data);
    while (size > 0) {
        // WriteFile counts in a DWORD, so at most 0x40000000 bytes go per call; 3 GiB takes three
        // calls.
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD put = 0;
        if (!::WriteFile(m_impl->file, in, chunk, &put, nullptr) || put == 0) {
            // A call that claims success but writes nothing counts as ERROR_WRITE_FAULT, so the
            // loop cannot spin.
            m_impl->fail(put == 0 && ::GetLastError() == ERROR_SUCCESS ? ERROR_WRITE_FAULT : ::GetLastError());
            return false;
        }
        in += put;
        size -= put;
    }
    return true;
}

bool ReplacingFile::sync()
{
    if (m_impl->file == INVALID_HANDLE_VALUE || !m_impl->reason.empty())
        return false;
    if (!::FlushFileBuffers(m_impl->file)) {
        m_impl->fail(::GetLastError());
        return false;
    }
    return true;
}

bool ReplacingFile::commit()
{
    if (m_impl->file == INVALID_HANDLE_VALUE || !m_impl->reason.empty())
        return false;
    if (!::FlushFileBuffers(m_impl->file))
        m_impl->fail(::GetLastError());
    if (!::CloseHandle(m_impl->file))
        m_impl->fail(::GetLastError());
    // Invalid even after a failed close, so the destructor does not close the handle twice.
    m_impl->file = INVALID_HANDLE_VALUE;
    if (!m_impl->reason.empty())
        return false;
    std::string reason;
    if (!replaceFile(m_impl->path, m_impl->target, reason)) {
        m_impl->reason = reason;
        return false;
    }
    // Cleared so the destructor does not delete the file now under the target's name.
    m_impl->path.clear();
    return true;
}

const std::string& ReplacingFile::reason() const
{
    return m_impl->reason;
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string& reason)
{
    // REPLACE_EXISTING swaps the target in one call, and WRITE_THROUGH returns only once the move
    // is on disk.
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        reason = systemMessage(::GetLastError());
        return false;
    }
    return true;
}

} // namespace enlazio::platform
