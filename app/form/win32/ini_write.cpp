// SPDX-License-Identifier: MIT
// Purpose: Aularis.ini replaced atomically on Windows: our replacing file beside it, flushed, moved over it.
#include "app/form/ini_file.h"

#include "report/error.h"
#include "platform/atomic_file.h"
#include "platform/utf8_path.h"

#include <fstream>
#include <iterator>
#include <windows.h>

namespace fs = std::filesystem;

namespace enlazio {
namespace {

[[noreturn]] void failWrite(const fs::path& file)
{
    throw Error(ErrorCode::SettingsWrite, "Unable to write to " + utf8Path(file));
}

} // namespace

void writeProfileString(const fs::path& file, std::string_view section, std::string_view key,
                        std::string_view value)
{
    std::string content;
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // As the system's own profile writer: a read-only file or a folder is not replaced.
        if ((attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)
            failWrite(file);
        std::ifstream in(file, std::ios::binary);
        if (!in)
            failWrite(file);
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad())
            failWrite(file);
    } else {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            failWrite(file);
    }

    const std::string updated = setProfileString(content, section, key, value);
    platform::ReplacingFile replacement(file);
    if (!replacement.opened() || !replacement.write(updated.data(), updated.size()) || !replacement.commit())
        failWrite(file);
}

} // namespace enlazio
