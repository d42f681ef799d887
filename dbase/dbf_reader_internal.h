// SPDX-License-Identifier: MIT
// Purpose: what the dBase reader's files share: little-endian fields and the format errors that name the table.
#pragma once

#include <cstdint>
#include <string>

namespace enlazio::dbf::reader_internal {

[[noreturn]] void throwFormat(const std::string& label, const std::string& detail);
[[noreturn]] void throwTruncated(const std::string& label, const std::string& detail);

inline std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

inline std::uint32_t le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
        | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline std::uint64_t le64(const std::uint8_t* p)
{
    return static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}

} // namespace enlazio::dbf::reader_internal
