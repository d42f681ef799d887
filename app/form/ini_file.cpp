// SPDX-License-Identifier: MIT
// Purpose: our profile-string writer for Aularis.ini: the text with one key changed, every other byte kept.
#include "app/form/ini_file.h"

#include "platform/windows_paths.h"

#include <optional>
#include <vector>

namespace enlazio {
namespace {

struct Line {
    std::size_t begin = 0;
    std::size_t textEnd = 0; // before the line ending
    std::size_t end = 0;     // after the line ending
};

std::vector<Line> splitLines(std::string_view content)
{
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        Line line;
        line.begin = pos;
        std::size_t nl = content.find('\n', pos);
        if (nl == std::string_view::npos) {
            line.textEnd = line.end = content.size();
        } else {
            line.end = nl + 1;
            line.textEnd = nl > pos && content[nl - 1] == '\r' ? nl - 1 : nl;
        }
        lines.push_back(line);
        pos = line.end;
    }
    return lines;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// "[name]" gives name; a header whose ']' is missing runs to the end of the line.
std::optional<std::string_view> sectionName(std::string_view text)
{
    text = trim(text);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    text.remove_prefix(1);
    return trim(text.substr(0, text.find(']')));
}

std::string_view lineEnding(std::string_view content)
{
    std::size_t nl = content.find('\n');
    if (nl != std::string_view::npos && (nl == 0 || content[nl - 1] != '\r'))
        return "\n";
    return "\r\n";
}

} // namespace

std::string setProfileString(std::string_view content, std::string_view section, std::string_view key,
                             std::string_view value)
{
    const std::vector<Line> lines = splitLines(content);
    const std::string_view eol = lineEnding(content);

    bool inSection = false;
    std::optional<std::size_t> lastOfSection; // last non-blank line of the section, its header included
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view text = content.substr(lines[i].begin, lines[i].textEnd - lines[i].begin);
        if (auto name = sectionName(text)) {
            if (inSection)
                break; // the next section: the key is missing
            if (!lastOfSection && equalsIgnoringAsciiCase(*name, section)) {
                inSection = true;
                lastOfSection = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        const std::string_view trimmed = trim(text);
        if (trimmed.empty())
            continue;
        lastOfSection = i;
        if (trimmed.front() == ';')
            continue;
        const std::size_t eq = text.find('=');
        if (eq == std::string_view::npos || !equalsIgnoringAsciiCase(trim(text.substr(0, eq)), key))
            continue;
        // The value starts after '=' and the blanks that follow it; those stay as written.
        std::size_t valueBegin = lines[i].begin + eq + 1;
        while (valueBegin < lines[i].textEnd && isBlank(content[valueBegin]))
            ++valueBegin;
        std::string result(content.substr(0, valueBegin));
        result += value;
        result += content.substr(lines[i].textEnd);
        return result;
    }

    std::string entry = std::string(key) + "=" + std::string(value) + std::string(eol);
    if (lastOfSection) {
        const Line& after = lines[*lastOfSection];
        std::string result(content.substr(0, after.end));
        if (after.end == after.textEnd)
            result += eol; // the file's last line had no line ending
        result += entry;
        result += content.substr(after.end);
        return result;
    }
    std::string result(content);
    if (!result.empty() && result.back() != '\n')
        result += eol;
    result += "[" + std::string(section) + "]" + std::string(eol);
    result += entry;
    return result;
}

void writeProfileInteger(const std::filesystem::path& file, std::string_view section, std::string_view key, std::int32_t value)
{
    writeProfileString(file, section, key, std::to_string(value));
}

} // namespace enlazio
