// SPDX-License-Identifier: MIT
// Purpose: the one table of day letters shared by the slot names of the export and the slot keys of the import.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace enlazio {

// Monday to Sunday: "L" is day 1, "D" day 7. Matched exactly, capitals only.
inline constexpr std::string_view kDayLetters = "LMXJVSD";

// Day number 1..7 of a letter, 0 when the character is not a day letter.
constexpr int dayNumberOfLetter(char letter)
{
    const auto at = kDayLetters.find(letter);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// The letter of a day number 1..7 as one-character text; empty for any other number.
constexpr std::string_view dayLetterOfNumber(int day)
{
    return day >= 1 && day <= 7 ? kDayLetters.substr(static_cast<std::size_t>(day - 1), 1) : std::string_view {};
}

// The key of a timetable row's slot in DIASHORAST.DIHO: its day's letter, from a day read as
// text ("1".."7"; anything else has none), then its hour: "L3".
inline void slotKeyOf(std::string_view dayText, std::int32_t hour, std::string& key)
{
    key = dayText.size() == 1 && dayText[0] >= '1' && dayText[0] <= '7' ? dayLetterOfNumber(dayText[0] - '0')
                                                                          : std::string_view {};
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, hour);
    (void)ec;
    key.append(digits, end);
}

// "Lunes" for the DIA text "1" … "Domingo" for "7"; "Día <text>" for any other.
inline std::string dayName(std::string_view day)
{
    static constexpr std::array<std::string_view, 7> kNames = {"Lunes", "Martes", "Miércoles", "Jueves",
                                                               "Viernes", "Sábado", "Domingo"};
    if (day.size() == 1 && day[0] >= '1' && day[0] <= '7')
        return std::string(kNames[static_cast<std::size_t>(day[0] - '1')]);
    return "Día " + std::string(day);
}

// Where a day goes among the days: Monday to Sunday, then any other.
constexpr int dayRank(std::string_view day)
{
    return day.size() == 1 && day[0] >= '1' && day[0] <= '7' ? day[0] - '0' : 8;
}

// A slot's place within its day: DIHO after its day letter (one character, or one UTF-8
// sequence), "3" of "L3".
inline std::string_view slotOfDay(std::string_view key)
{
    std::size_t first = key.empty() ? 0 : 1;
    while (first < key.size() && (static_cast<unsigned char>(key[first]) & 0xC0) == 0x80)
        ++first;
    return key.substr(first);
}

// A slot's leading number, for the order of a day's slots: "10" after "9"; those without one last.
inline long slotNumber(std::string_view slot)
{
    long n = 0;
    const auto [end, ec] = std::from_chars(slot.data(), slot.data() + slot.size(), n);
    return ec == std::errc() && end != slot.data() ? n : 1L << 30;
}

} // namespace enlazio
