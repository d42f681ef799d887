// SPDX-License-Identifier: MIT
// Purpose: what a run would otherwise do silently (codes cut, entries dropped, rows unmatched), told to the user.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace enlazio {

struct Finding {
    std::string kind;          // a fixed name for scripts: "clave_repetida"
    std::string table;         // the table it concerns: "PROFT"
    std::size_t position = 0;  // the entry's position in its section, or the row in its table, from 1; 0 for none
    std::string message;       // Spanish, UTF-8, whole: where, the values involved and what will happen
};

// One line each, "PROFT: <message>"; past maxLines, one more line saying how many are left out.
std::string findingsText(const std::vector<Finding>& findings,
                         std::size_t maxLines = std::numeric_limits<std::size_t>::max());

} // namespace enlazio
