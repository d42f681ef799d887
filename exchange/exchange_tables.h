// SPDX-License-Identifier: MIT
// Purpose: the exchange tables as files: every spelling of a table's files found, and a table rebuilt empty in place.
#pragma once

#include "dbase/table_layout.h"

#include <filesystem>
#include <functional>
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

// Rebuilds NAME.DBF in folder so that the name always leads to a whole table, the old one or
// the new one: the new table is made empty with the layout under a hidden name beside the old
// one, fill writes it whole there (and syncs it), and it is renamed over NAME.DBF in one step;
// the other spellings of NAME.DBF and NAME.MDX (a file whose name differs only in letter case
// is the same file) go after. Throws Error when the folder is missing, a table is read-only,
// another program holds it, or a step fails; when fill throws, or anything fails before the
// rename, the old table stays as it was and the hidden file goes.
void rebuildTable(const std::filesystem::path& folder, std::string_view name, const TableLayout& layout,
                  const std::function<void(const std::filesystem::path& fresh)>& fill);

// Rebuilds NAME.DBF empty in folder, as rebuildTable.
void createTable(const std::filesystem::path& folder, std::string_view name, const TableLayout& layout);

// Removes the hidden files that runs writing into folder leave while they work (a table being
// rebuilt, a file being replaced): only for a run that holds the folder's run lock, when any
// such file can only have been left by a run that died.
void removeAbandonedTableFiles(const std::filesystem::path& folder);

} // namespace enlazio
