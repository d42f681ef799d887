// SPDX-License-Identifier: MIT
// Purpose: field values as the table layer reads and stores them: table names, numbers as text, text between code pages.
#include "dbase/table_values.h"

#include "platform/windows_paths.h"
#include "outcome/error.h"

#include <charconv>

namespace enlazio::table_values {

std::string baseName(std::string_view name)
{
    // Only a name longer than four characters loses the suffix, in any letter case. "soluc.dbf"
    // gives "soluc", while ".DBF" alone stays as it is.
    if (name.size() > 4 && equalsIgnoringAsciiCase(name.substr(name.size() - 4), ".DBF"))
        name.remove_suffix(4);
    return std::string(name);
}

std::string fromTableText(std::string text, CodePage cp)
{
    return cp == kAnsiCodePage ? text : recode(text, cp, kAnsiCodePage);
}

std::string textOfValue(dbf::Value value, CodePage cp)
{
    // Only text is recoded; numbers, dates and logicals keep the text the reader gave.
    if (value.kind == dbf::Value::Kind::Text)
        return fromTableText(std::move(value.text), cp);
    return std::move(value.text);
}

std::string_view trimLeadingBlanks(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return s;
}

std::optional<double> parseFloatText(std::string_view ansi)
{
    std::string s(trimLeadingBlanks(ansi));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    // Commas become points, so "1,5" and "1.5" both give 1.5. A leading '+' is dropped because
    // std::from_chars rejects it.
    for (char& c : s)
        if (c == ',')
            c = '.';
    if (!s.empty() && s.front() == '+')
        s.erase(0, 1);
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // An empty string, or anything left after the number as in "1.5x", gives nullopt.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

[[noreturn]] void throwNotFloat(std::string_view ansi)
{
    throw Error(ErrorCode::InvalidInteger,
                "'" + codePageToUtf8(ansi) + "' no es un valor de coma flotante válido");
}

double numberToDouble(const std::string& canonical)
{
    double value = 0;
    // If from_chars fails, the value stays 0.
    std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
    return value;
}

std::optional<double> plainDecimal(std::string_view raw)
{
    while (!raw.empty() && raw.front() == ' ')
        raw.remove_prefix(1);
    while (!raw.empty() && raw.back() == ' ')
        raw.remove_suffix(1);
    // For "  -12.5000": the blanks are trimmed, the minus is skipped, "12" is read, then ".5000";
    // from_chars gives -12.5. Text like ".5" or "5." gives nullopt.
    std::size_t i = !raw.empty() && raw.front() == '-' ? 1 : 0;
    const std::size_t intStart = i;
    while (i < raw.size() && raw[i] >= '0' && raw[i] <= '9')
        ++i;
    if (i == intStart)
        return std::nullopt;
    if (i < raw.size() && raw[i] == '.') {
        const std::size_t fracStart = ++i;
        while (i < raw.size() && raw[i] >= '0' && raw[i] <= '9')
            ++i;
        if (i == fracStart)
            return std::nullopt;
    }
    if (i != raw.size())
        return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
    if (ec != std::errc() || end != raw.data() + raw.size())
        return std::nullopt;
    // The comparison is also true for -0.0, so "-0.00" returns +0.0.
    return value == 0 ? 0.0 : value;
}

} // namespace enlazio::table_values
