// SPDX-License-Identifier: MIT
// Purpose: file permission and process number on POSIX systems.
#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace enlazio::platform {

bool isReadOnlyFile(const std::filesystem::path& file)
{
    // The effective ids, as open() would judge: root may write what its mode bits deny.
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

std::FILE* openForReading(const std::filesystem::path& file)
{
    return std::fopen(file.c_str(), "rb");
}

std::string processTag()
{
    return std::to_string(::getpid());
}

} // namespace enlazio::platform
