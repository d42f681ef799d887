// SPDX-License-Identifier: MIT
// Purpose: what the tool asks of a file beyond reading and writing it, per system.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace enlazio::platform {

// True for a file that this process may not write (POSIX: no write permission for us;
// Windows: the read-only attribute). False for a missing file.
bool isReadOnlyFile(const std::filesystem::path& file);

// fopen(file, "rb") for any path the system can name (Windows: the UTF-16 name); errno
// says why on failure.
std::FILE* openForReading(const std::filesystem::path& file);

// This process's number, to tell its temporary files from another run's.
std::string processTag();

} // namespace enlazio::platform
