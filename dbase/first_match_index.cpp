// SPDX-License-Identifier: MIT
// Purpose: the first record whose key fields equal given texts, as a walk from the first record finds it, in constant time.
#include "dbase/first_match_index.h"

#include <array>
#include <unordered_map>

namespace fs = std::filesystem;

namespace enlazio {

namespace {

// "3:MAT2:1A": lengths keep ("MA", "T1A") and ("MAT", "1A") apart.
template <typename Texts>
std::string keyOf(const Texts& texts)
{
    std::string key;
    for (std::string_view t : texts) {
        key += std::to_string(t.size());
        key += ':';
        key += t;
    }
    return key;
}

} // namespace

struct FirstMatchIndex::Impl {
    std::size_t keyCount = 0;
    std::unordered_map<std::string, std::size_t> firstRow;
};

FirstMatchIndex::FirstMatchIndex(const TableComponent& table, const std::vector<std::string>& keyFields)
{
    auto impl = std::make_shared<Impl>();
    impl->keyCount = keyFields.size();
    std::vector<std::size_t> fields;
    for (const std::string& name : keyFields)
        fields.push_back(table.fieldIndex(name));
    std::vector<std::string> texts(fields.size());
    const std::size_t rows = table.rowCount();
    impl->firstRow.reserve(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            texts[i] = table.textAt(row, fields[i]);
        impl->firstRow.try_emplace(keyOf(texts), row); // the earliest row keeps the key
    }
    m_impl = std::move(impl);
}

namespace {

template <typename Texts>
std::optional<std::size_t> firstRowOf(const std::unordered_map<std::string, std::size_t>& firstRow,
                                      std::size_t keyCount, const Texts& key)
{
    if (key.size() != keyCount)
        return std::nullopt;
    auto it = firstRow.find(keyOf(key));
    if (it == firstRow.end())
        return std::nullopt;
    return it->second;
}

} // namespace

std::optional<std::size_t> FirstMatchIndex::find(const std::vector<std::string>& key) const
{
    return firstRowOf(m_impl->firstRow, m_impl->keyCount, key);
}

std::optional<std::size_t> FirstMatchIndex::find(std::string_view key) const
{
    return firstRowOf(m_impl->firstRow, m_impl->keyCount, std::array<std::string_view, 1> {key});
}

std::optional<std::size_t> FirstMatchIndex::find(std::initializer_list<std::string_view> key) const
{
    return firstRowOf(m_impl->firstRow, m_impl->keyCount, key);
}

} // namespace enlazio
