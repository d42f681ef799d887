// SPDX-License-Identifier: MIT
// Purpose: the first record whose key fields equal given texts, as a walk from the first record finds it, in constant time.
#pragma once

#include "dbase/table_component.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace enlazio {

// Row of the first record whose key fields equal the given texts, the same answer as a
// walk from the first record, found in constant time. Built once per run.
class FirstMatchIndex {
public:
    FirstMatchIndex(const TableComponent& table, const std::vector<std::string>& keyFields);
    std::optional<std::size_t> find(const std::vector<std::string>& key) const;
    std::optional<std::size_t> find(std::string_view key) const; // single key field
    // find({"MAT", "1A"}): without it the braces would pick string_view's (first, last) constructor.
    std::optional<std::size_t> find(std::initializer_list<std::string_view> key) const;

private:
    struct Impl;
    std::shared_ptr<const Impl> m_impl;
};

} // namespace enlazio
