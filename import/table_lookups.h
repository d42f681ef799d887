// SPDX-License-Identifier: MIT
// Purpose: the import's reads of its tables: a field named when first needed, the first row of a key, SOLUC's rows per teacher.
#pragma once

#include "dbase/first_rows.h"
#include "dbase/table_component.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace enlazio::table_lookups {

template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

// A field of a table component looked up by name the first time it is needed, so a table
// that lacks it fails where a walk would first have read it, and not before.
class LazyField {
public:
    LazyField(const TableComponent& table, std::string_view name) : m_table(table), m_name(name) {}

    std::size_t index()
    {
        if (!m_index)
            m_index = m_table.fieldIndex(m_name);
        return *m_index;
    }
    std::string textAt(std::size_t row) { return m_table.textAt(row, index()); }
    // The same text, without a copy where the table holds it as it is; else in scratch.
    std::string_view textAt(std::size_t row, std::string& scratch) { return textOf(m_table, row, index(), scratch); }
    std::int32_t integerAt(std::size_t row) { return m_table.integerAt(row, index()); }

private:
    const TableComponent& m_table;
    std::string_view m_name;
    std::optional<std::size_t> m_index;
};

// First row whose key fields equal the key (exact comparison of the texts), as a walk from
// the first row would find it. The index is built at the first lookup; an empty table is
// never indexed, since a walk over it reads no field at all. A teacher's rows mostly repeat
// the subject, room and group of the row before, so the last answer is kept and given
// again for the same key.
class Lookup {
public:
    Lookup(const TableComponent& table, std::vector<std::string> keyFields)
        : m_table(table), m_keyFields(std::move(keyFields))
    {
    }

    std::optional<std::size_t> find(std::string_view key) { return find(key, {}); }
    std::optional<std::size_t> find(std::string_view key, std::string_view second)
    {
        if (!prepare())
            return std::nullopt;
        if (!m_hasLast || key != m_lastKey || second != m_lastSecond) {
            const auto it = m_firstRow.find(keyOf(key, second));
            m_last = it == m_firstRow.end() ? std::nullopt : std::optional<std::size_t>(it->second);
            m_lastKey = key;
            m_lastSecond = second;
            m_hasLast = true;
        }
        return m_last;
    }

private:
    // One key field's text as it is; two as "3:MAT1A", the first's length ahead, so that
    // ("MA", "T1A") and ("MAT", "1A") stay apart.
    std::string_view keyOf(std::string_view key, std::string_view second)
    {
        if (m_keyFields.size() == 1)
            return key;
        char digits[24];
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, key.size());
        (void)ec;
        m_key.assign(digits, end);
        m_key += ':';
        m_key += key;
        m_key += second;
        return m_key;
    }

    bool prepare()
    {
        if (!m_prepared && m_table.rowCount() > 0) {
            std::vector<std::size_t> fields;
            for (const std::string& name : m_keyFields)
                fields.push_back(m_table.fieldIndex(name));
            std::string first, second;
            m_firstRow.reserve(m_table.rowCount());
            for (std::size_t row = 0; row < m_table.rowCount(); ++row) {
                const std::string_view key = keyOf(textOf(m_table, row, fields[0], first),
                                                   fields.size() > 1 ? textOf(m_table, row, fields[1], second)
                                                                     : std::string_view());
                if (m_firstRow.find(key) == m_firstRow.end()) // the earliest row keeps the key
                    m_firstRow.emplace(std::string(key), row);
            }
        }
        m_prepared = true;
        return !m_firstRow.empty();
    }

    const TableComponent& m_table;
    std::vector<std::string> m_keyFields; // one or two
    bool m_prepared = false;
    TextMap<std::size_t> m_firstRow;
    std::string m_key; // a key of two fields, built in place
    bool m_hasLast = false;
    std::string m_lastKey, m_lastSecond;
    std::optional<std::size_t> m_last;
};

// The rows of SOLUC per teacher code, grouped once instead of filtering the table per
// teacher: each group holds exactly the rows the filter "PROF= '<code>'" passes, in table
// order (exact comparison, case and blanks significant). All groups lie in one array.
class SolucByTeacher {
public:
    explicit SolucByTeacher(const TableComponent& soluc) : m_soluc(soluc) {}

    // Every code with its rows, for the rows no teacher took.
    template <typename Visit>
    void forEachGroup(Visit&& visit)
    {
        if (!m_grouped)
            group();
        for (const auto& [code, group] : m_groupOf)
            visit(std::string_view(code), group, std::span<const std::uint32_t>(m_rows).subspan(
                                                     m_start[group], m_start[group + 1] - m_start[group]));
    }
    std::optional<std::uint32_t> groupOf(const std::string& teacherCode) const
    {
        const auto it = m_groupOf.find(teacherCode);
        return it == m_groupOf.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
    }

    std::span<const std::uint32_t> rowsOf(const std::string& teacherCode)
    {
        if (!m_grouped)
            group();
        auto it = m_groupOf.find(teacherCode);
        if (it == m_groupOf.end())
            return {};
        return std::span<const std::uint32_t>(m_rows).subspan(m_start[it->second],
                                                               m_start[it->second + 1] - m_start[it->second]);
    }

private:
    void group()
    {
        const std::size_t prof = m_soluc.fieldIndex("PROF");
        const std::size_t rows = m_soluc.rowCount();
        std::vector<std::uint32_t> groupOfRow(rows);
        std::string scratch;
        for (std::size_t row = 0; row < rows; ++row) {
            const std::string_view code = textOf(m_soluc, row, prof, scratch);
            auto it = m_groupOf.find(code);
            if (it == m_groupOf.end())
                it = m_groupOf.emplace(std::string(code), static_cast<std::uint32_t>(m_groupOf.size())).first;
            groupOfRow[row] = it->second;
        }
        m_start.assign(m_groupOf.size() + 1, 0);
        for (const std::uint32_t group : groupOfRow)
            ++m_start[group + 1];
        for (std::size_t group = 0; group < m_groupOf.size(); ++group)
            m_start[group + 1] += m_start[group];
        std::vector<std::size_t> next(m_start.begin(), m_start.end() - 1);
        m_rows.resize(rows);
        for (std::size_t row = 0; row < rows; ++row)
            m_rows[next[groupOfRow[row]]++] = static_cast<std::uint32_t>(row);
        m_grouped = true;
    }

    const TableComponent& m_soluc;
    bool m_grouped = false;
    TextMap<std::uint32_t> m_groupOf;
    std::vector<std::size_t> m_start; // where each group starts in m_rows, and the end
    std::vector<std::uint32_t> m_rows;
};

} // namespace enlazio::table_lookups
