// SPDX-License-Identifier: MIT
// Purpose: the model of the exchange's tables holds together: every field it names is one its table's layout has.
#include "tables/table_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

namespace {

using namespace enlazio;

// A linear search by exact name, so a field must be spelled as in the layout to be found.
bool hasField(const TableLayout& layout, std::string_view field)
{
    return std::any_of(layout.begin(), layout.end(), [&](const FieldDef& def) { return def.name == field; });
}

TEST(TableModel, EveryFieldItNamesIsInItsTablesLayout)
{
    // Only the exported tables are checked. An empty entry in the key is accepted without a
    // lookup, while the identifier, the checked fields and the entry fields must each be real
    // fields.
    for (const Table table : kExportedTables) {
        const TableModel& model = tableModel(table);
        SCOPED_TRACE(std::string(model.name));
        ASSERT_NE(model.layout, nullptr);
        for (const std::string_view field : model.key)
            EXPECT_TRUE(field.empty() || hasField(*model.layout, field)) << field;
        EXPECT_TRUE(hasField(*model.layout, model.identifier));
        for (const std::string_view field : checkedFields(table))
            EXPECT_TRUE(hasField(*model.layout, field)) << field;
        for (const std::string_view field : model.entryFields)
            EXPECT_TRUE(hasField(*model.layout, field)) << field;
    }
}

TEST(TableModel, NamesAreTheFilesAndEachSectionIsOneTables)
{
    std::set<std::string_view> sections, components;
    // Walks every table by index, 0 to kTableCount − 1. Names must follow kTableFiles in the same
    // order, and component names must start with "wwTable" and never repeat. Tables before
    // kExportedTableCount must each have a section of their own, and those from it on must have
    // none.
    for (std::size_t i = 0; i < kTableCount; ++i) {
        const TableModel& model = tableModel(static_cast<Table>(i));
        EXPECT_EQ(model.name, kTableFiles[i]);
        EXPECT_EQ(model.component.substr(0, 7), "wwTable");
        EXPECT_TRUE(components.insert(model.component).second) << model.component;
        EXPECT_EQ(model.section.empty(), i >= kExportedTableCount) << model.name;
        if (!model.section.empty()) {
            EXPECT_TRUE(sections.insert(model.section).second) << model.section;
        }
    }
    // Two spot checks tie the enum to concrete files and sections.
    EXPECT_EQ(tableName(Table::Timetable), "SOLUC");
    EXPECT_EQ(tableModel(Table::Rooms).section, "AULAS");
}

} // namespace
