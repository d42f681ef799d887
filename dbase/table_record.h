// SPDX-License-Identifier: MIT
// Purpose: a table's layout as the file declares it, and one record in hand in the file's own bytes.
#pragma once

#include "dbase/dbf_format.h"
#include "dbase/table_layout.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace enlazio {

// The descriptors a table of this layout is created with.
std::vector<dbf::FieldDescriptor> fieldDescriptors(const TableLayout& layout);

// The header of a table of this layout just created (Windows-1252), as a writer opening it
// reads it back. Throws Error(Internal) naming `label` for a layout no table can have.
dbf::Header emptyTableHeader(const TableLayout& layout, const std::string& label);

// One record in the bytes it will have in the file: how a value is stored in a field (cut
// to its width, a number right-aligned with the field's decimals) and read back from it.
// Fields are found by name; `table` and `label` name the table in messages.
class TableRecord {
public:
    TableRecord(dbf::Header header, std::string table, std::string label);

    const dbf::Header& header() const { return m_header; }
    void clear(); // a live record, every field blank
    void setText(std::string_view field, std::string_view ansiText); // empty stays empty
    void setFloat(std::string_view field, double value);
    double getFloat(std::string_view field) const; // as stored; 0 when blank
    // The same by the field's index in the header, for a caller that found it once.
    std::size_t fieldIndex(std::string_view field) const; // throws Error(FieldNotFound)
    void setTextAt(std::size_t index, std::string_view ansiText);
    void setFloatAt(std::size_t index, double value);
    double getFloatAt(std::size_t index) const;
    std::string_view bytes() const { return m_record; }
    std::string_view rawField(std::size_t index) const;

private:
    const dbf::Field& field(std::string_view name) const;
    void store(const dbf::Field& f, std::string_view bytes);
    void storeNumber(const dbf::Field& f, double value);

    dbf::Header m_header;
    std::string m_table, m_label;
    std::string m_record;
    mutable std::size_t m_lastField = 0; // where the next search for a field by name starts
    bool m_uniqueNames = false;
};

} // namespace enlazio
