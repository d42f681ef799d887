// SPDX-License-Identifier: MIT
// Purpose: a table's layout as the conversions declare it: field names, logical types and text widths.
#pragma once

#include <string>
#include <vector>

namespace enlazio {

enum class FieldType { Text, Integer, Float };

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Text;
    int size = 0; // width of a text field, 0 otherwise
};
using TableLayout = std::vector<FieldDef>;

} // namespace enlazio
