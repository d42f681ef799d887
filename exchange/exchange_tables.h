// SPDX-License-Identifier: MIT
// Purpose: the exchange tables as files: every spelling of a table's files found, and a table rebuilt empty in place.
#pragma once

#include "dbase/table_layout.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace enlazio {

// The files that are table NAME to the timetable program: every spelling of NAME.DBF and
// NAME.MDX in folder (letter case aside), in the folder's order. ec tells a folder that could
// not be read; what was read before stays in the lists.
struct TableFiles {
    std::vector<std::filesystem::path> tables, indexes;
};
TableFiles findTableFiles(const std::filesystem::path& folder, std::string_view name, std::error_code& ec);

// Rebuilds NAME.DBF empty in folder: deletes NAME.DBF and NAME.MDX (a file whose name
// differs only in letter case is the same file), then creates the table with the layout.
// Throws Error when the folder is missing, the file cannot be created, or another
// instance of the tool holds the table.
void createTable(const std::filesystem::path& folder, std::string_view name, const TableLayout& layout);

} // namespace enlazio
