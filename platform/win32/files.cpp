// SPDX-License-Identifier: MIT
// Purpose: file attributes and process number on Windows.
#include "platform/files.h"

#include <windows.h>

namespace enlazio::platform {

bool isReadOnlyFile(const std::filesystem::path& file)
{
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

std::FILE* openForReading(const std::filesystem::path& file)
{
    return ::_wfopen(file.c_str(), L"rb");
}

std::string processTag()
{
    return std::to_string(::GetCurrentProcessId());
}

} // namespace enlazio::platform
