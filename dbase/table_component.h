// SPDX-License-Identifier: MIT
// Purpose: one of the window's table components: a table opened exclusively, walked and read by row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace enlazio {

// One of the window's table components, which the import reads (and the export's comparison
// with the folder's tables): opened exclusively (an advisory lock that a second instance
// respects), read from the first record. Records flagged deleted are hidden. Text comes back
// in Windows-1252 without trailing blanks. It has no filter: for "PROF= '<code>'" the import
// groups SOLUC's rows by teacher once.
class TableComponent {
public:
    TableComponent(std::string componentName, std::string tableName);
    ~TableComponent();
    TableComponent(const TableComponent&) = delete;
    TableComponent& operator=(const TableComponent&) = delete;

    const std::string& name() const;      // "wwTableSoluc"
    const std::string& tableName() const; // "SOLUC"

    void open(const std::filesystem::path& folder); // no-op when open
    void close();                                   // no-op when closed
    bool isOpen() const;

    void first();
    void next();
    bool eof() const;

    // Throws Error(FieldNotFound) "<component>: No se encuentra el campo '<FIELD>'".
    std::size_t fieldIndex(std::string_view field) const;
    std::string asString(std::string_view field) const;
    std::int32_t asInteger(std::string_view field) const; // half to even; empty gives 0
    double asFloat(std::string_view field) const;

    // Direct access for lookups: visible records (not deleted) in table order.
    std::size_t rowCount() const;
    std::string textAt(std::size_t row, std::size_t fieldIndex) const;   // as asString
    std::int32_t integerAt(std::size_t row, std::size_t fieldIndex) const; // as asInteger
    // textAt without a copy, where the stored bytes are that text already: a character field
    // of a Windows-1252 table that is never null. nullopt elsewhere (take textAt then). Valid
    // while the table stays open.
    std::optional<std::string_view> textViewAt(std::size_t row, std::size_t fieldIndex) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A field's text at a row: lent by the table where it holds it as it is, else kept in scratch.
inline std::string_view textOf(const TableComponent& table, std::size_t row, std::size_t field, std::string& scratch)
{
    if (const std::optional<std::string_view> view = table.textViewAt(row, field))
        return *view;
    scratch = table.textAt(row, field);
    return scratch;
}

} // namespace enlazio
