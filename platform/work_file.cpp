// SPDX-License-Identifier: MIT
// Purpose: the one naming of the hidden work files a run writes before it names them, and its parser.
#include "platform/work_file.h"

#include "platform/process_tag.h"

namespace enlazio::platform {

namespace {

constexpr std::string_view kSuffix = ".tmp";
// Of a table being rebuilt, as builds before this naming wrote it (see parseWorkFileName).
constexpr std::string_view kOlderTableSuffix = ".nueva";

bool allDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// "4242", "4242_1234567": a process number, and its start where the system told it.
bool isProcessTag(std::string_view tag)
{
    const std::size_t split = tag.find('_');
    return allDigits(tag.substr(0, split)) && (split == std::string_view::npos || allDigits(tag.substr(split + 1)));
}

} // namespace

std::string workFileName(std::string_view target, std::string_view serial)
{
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "." + name.
    std::string name(".");
    name += target;
    name += '.';
    name += processTag();
    if (!serial.empty()) {
        name += '-';
        name += serial;
    }
    name += kSuffix;
    return name;
}

std::optional<WorkFile> parseWorkFileName(std::string_view name)
{
    if (!name.starts_with('.'))
        return std::nullopt;
    if (name.ends_with(kSuffix))
        name.remove_suffix(kSuffix.size());
    else if (name.ends_with(kOlderTableSuffix))
        name.remove_suffix(kOlderTableSuffix.size());
    else
        return std::nullopt;
    name.remove_prefix(1);
    // The target may hold dots; the process part holds none.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    const std::string_view owner = name.substr(dot + 1);
    const std::string_view process = owner.substr(0, owner.find('-'));
    if (!isProcessTag(process))
        return std::nullopt;
    return WorkFile {std::string(name.substr(0, dot)), std::string(process)};
}

} // namespace enlazio::platform
