// SPDX-License-Identifier: MIT
// Purpose: this process's number, to name its own temporary files.
#pragma once

#include "platform/file_system.h"

#include <string>

namespace enlazio::platform {

// This process's number, to tell its temporary files from another run's.
std::string processTag();

inline std::FILE* openForReading(const std::filesystem::path& file)
{
    return fileSystem().openForReading(file);
}

} // namespace enlazio::platform
