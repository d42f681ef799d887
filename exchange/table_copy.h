// SPDX-License-Identifier: MIT
// Purpose: a table's files read whole for a copy or a restore: found in any letter case, opened as the tables are, copied into a replacing file.
#pragma once

#include "dbase/dbf_format.h"
#include "platform/atomic_file.h"

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace enlazio::table_copy {

// True when name ends in extension (".DBF"), letter case aside, and has more before it.
bool hasExtension(std::string_view name, std::string_view extension);

// Where the named tables live in the exchange folder: the files whose names differ from
// NAME.DBF or NAME.MDX only in letter case, as the timetable program sees them.
std::vector<std::filesystem::path> filesOfTables(const std::filesystem::path& folder,
                                                 std::span<const std::string_view> tables, std::error_code& ec);

// Opens a table file as the tables are opened (on Windows unshared), and takes the lock the
// tool's own runs take (elsewhere): nullptr when the file is gone, held set when another
// program has it, reason saying why otherwise.
std::unique_ptr<dbf::Stream> openHeld(const std::filesystem::path& file, bool& held, std::string& reason);

// The whole of stream into out; false with reason on failure.
bool copyStream(dbf::Stream& stream, platform::ReplacingFile& out, std::string& reason);

} // namespace enlazio::table_copy
