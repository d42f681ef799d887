// SPDX-License-Identifier: MIT
// Purpose: a count with its word, singular or plural, as the findings and summaries write it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace enlazio {

// "1 fila", "3 filas", "0 filas".
inline std::string counted(std::size_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

} // namespace enlazio
