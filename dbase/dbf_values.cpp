// SPDX-License-Identifier: MIT
// Purpose: a dBase field's bytes as a value: text, canonical numbers, dates, logicals and the binary types.
#include "dbase/dbf_format.h"

#include "dbase/dbf_reader_internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace enlazio::dbf {

using namespace reader_internal;

namespace {

// Assembles four bytes as a big-endian unsigned value, most significant byte first: bytes 01 02 03
// 04 give 0x01020304. The pointer must have four readable bytes.
std::uint32_t be32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[3]) | static_cast<std::uint32_t>(p[2]) << 8
        | static_cast<std::uint32_t>(p[1]) << 16 | static_cast<std::uint32_t>(p[0]) << 24;
}

std::uint64_t be64(const std::uint8_t* p)
{
    // The first four bytes become the high half and the next four the low half, so eight readable
    // bytes are needed.
    return static_cast<std::uint64_t>(be32(p)) << 32 | static_cast<std::uint64_t>(be32(p + 4));
}

double bitsToDouble(std::uint64_t bits)
{
    // Copying the bits with memcpy gives the double that has the same IEEE bit pattern, and it
    // stays defined behaviour where a pointer cast would break aliasing rules.
    double d;
    static_assert(sizeof d == sizeof bits);
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// dBase 7 keeps doubles so that they sort as bytes: positives with the sign bit set,
// negatives with every bit inverted.
double level7Double(std::uint64_t stored)
{
    // A set sign bit marks a stored positive, so clearing it restores the double. A clear bit
    // marks a negative that was fully inverted, so inverting it again restores it. For example,
    // +1.0 (0x3FF0…) is stored as 0xBFF0… and the XOR gives back 0x3FF0….
    const std::uint64_t sign = 0x8000000000000000ull;
    return bitsToDouble((stored & sign) != 0 ? stored ^ sign : ~stored);
}

bool allBytesAre(std::string_view s, char c)
{
    // Holds for an empty view too, because all_of over no elements is true. The callers test for
    // emptiness first.
    return std::all_of(s.begin(), s.end(), [c](char x) { return x == c; });
}

std::string_view trimBlanksAndNuls(std::string_view s)
{
    // Spaces and NUL bytes both count as padding, so a field made only of padding comes out empty,
    // and callers treat that as null.
    auto blank = [](char c) { return c == ' ' || c == '\0'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view trimTrailingBlanks(std::string_view s)
{
    // Only the end is trimmed, so leading spaces in a text field are kept as stored.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

// "-007.500" -> "-7.5"; digits only, with at most one '.'.
std::string canonicalDecimal(bool negative, std::string_view intDigits, std::string_view fracDigits)
{
    // At least one integer digit always remains: "000" becomes "0" and "007" becomes "7".
    while (intDigits.size() > 1 && intDigits.front() == '0')
        intDigits.remove_prefix(1);
    // Text such as ".5" has no integer digits and comes out as "0.5".
    if (intDigits.empty())
        intDigits = "0";
    while (!fracDigits.empty() && fracDigits.back() == '0')
        fracDigits.remove_suffix(1);
    std::string out;
    // Negative zero loses its sign: "-0.000" trims to integer "0" with no fraction, so the result
    // is "0".
    if (negative && !(intDigits == "0" && fracDigits.empty()))
        out += '-';
    out += intDigits;
    if (!fracDigits.empty()) {
        out += '.';
        out += fracDigits;
    }
    return out;
}

std::string canonicalDouble(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
    // Shortest text that reads back as the same double, never with an exponent.
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc())
        return "nan";
    // Splitting off the sign and the dot lets canonicalDecimal strip the zeros: -2.50 prints as
    // "-2.5", and 1e20 keeps all 21 integer digits.
    std::string_view text(buf, static_cast<std::size_t>(end - buf));
    bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    auto dot = text.find('.');
    return canonicalDecimal(negative, text.substr(0, dot),
                            dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1));
}

// Days since 1970-01-01 to a proleptic Gregorian date.
void civilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d)
{
    // Moving the epoch to a 1st of March makes the leap day the last day of each counted year. An
    // era is a 400-year cycle of 146097 days, and for negative counts it is floored rather than
    // truncated. Day 0 comes out as 1970, month 1, day 1.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March, with 0 for March and 11 for February. The 153 days per five
    // months give each month's start.
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // In the March-based count, January and February fall in the next calendar year.
    y += m <= 2;
}

std::optional<std::string> dateTimeText(std::int64_t daysSinceEpoch, std::int64_t milliseconds)
{
    // Milliseconds are rounded to whole seconds, with halves rounded up. The day then absorbs
    // whole days: 86,399,600 ms becomes 86,400 s, which moves to the next day at 00:00:00.
    std::int64_t seconds = (milliseconds + 500) / 1000;
    daysSinceEpoch += seconds / 86400;
    seconds %= 86400;
    std::int64_t y;
    int m, d;
    civilFromDays(daysSinceEpoch, y, m, d);
    // Years outside 0..9999 do not fit the four-digit form, so they yield no text.
    if (y < 0 || y > 9999)
        return std::nullopt;
    char buf[40];
    // The form is yyyymmdd, the same as a D field, followed by hh:mm:ss.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d %02d:%02d:%02d", static_cast<int>(y), m, d,
                  static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60));
    return std::string(buf);
}

Value makeValue(Value::Kind kind, std::string text)
{
    Value v;
    v.kind = kind;
    v.text = std::move(text);
    return v;
}

} // namespace

// Accepts an optional sign, digits, and an optional '.' with more digits, so " -012.50 " becomes
// "-12.5". A field that is blank or all '*' is null. Any other text is returned trimmed, with
// invalid set, so the caller can keep it as Text.
std::optional<std::string> parseNumberText(std::string_view raw, bool& invalid)
{
    invalid = false;
    std::string_view s = trimBlanksAndNuls(raw);
    if (s.empty() || allBytesAre(s, '*'))
        return std::nullopt;
    std::string_view body = s;
    bool negative = false;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    std::size_t i = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9')
        ++i;
    std::string_view intDigits = body.substr(0, i);
    std::string_view fracDigits;
    if (i < body.size() && body[i] == '.') {
        std::size_t j = i + 1;
        while (j < body.size() && body[j] >= '0' && body[j] <= '9')
            ++j;
        fracDigits = body.substr(i + 1, j - i - 1);
        i = j;
    }
    // A lone sign or a lone "." has no digits at all, so "-" comes back as invalid text.
    if (intDigits.empty() && fracDigits.empty()) {
        invalid = true;
        return std::string(s);
    }
    if (i == body.size())
        return canonicalDecimal(negative, intDigits, fracDigits);
    if (body[i] == 'e' || body[i] == 'E') {
        // A float field may hold scientific notation; it goes through a double.
        double value = 0;
        // from_chars does not accept a leading '+', so it is skipped while a '-' is left in. The
        // whole text must be consumed: "1.5E3" becomes 1500 and prints as "1500".
        auto start = s.data() + (s.front() == '+' ? 1 : 0);
        auto [end, ec] = std::from_chars(start, s.data() + s.size(), value);
        if (ec == std::errc() && end == s.data() + s.size())
            return canonicalDouble(value);
    }
    invalid = true;
    return std::string(s);
}

// Rounds decimal text to an int64, with ties going to the even value: "2.5" gives 2, "3.5" gives
// 4, "2.51" gives 3 and "-2.5" gives -2. It returns nullopt when there are no digits, when a
// character is not a digit, or when the result falls outside int64.
std::optional<std::int64_t> roundHalfEven(std::string_view decimal)
{
    bool negative = false;
    if (!decimal.empty() && (decimal.front() == '-' || decimal.front() == '+')) {
        negative = decimal.front() == '-';
        decimal.remove_prefix(1);
    }
    auto dot = decimal.find('.');
    std::string_view intDigits = decimal.substr(0, dot);
    std::string_view frac = dot == std::string_view::npos ? std::string_view() : decimal.substr(dot + 1);
    if (intDigits.empty() && frac.empty())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    for (char c : intDigits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Stops before magnitude * 10 + 9 could wrap around uint64.
        if (magnitude > (UINT64_MAX - 9) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    }
    for (char c : frac)
        if (c < '0' || c > '9')
            return std::nullopt;
    bool up = false;
    if (!frac.empty()) {
        if (frac[0] > '5')
            up = true;
        else if (frac[0] == '5')
            up = frac.find_first_not_of('0', 1) != std::string_view::npos || (magnitude % 2) == 1;
    }
    if (up)
        ++magnitude;
    // The negative range reaches one further: a magnitude of 9223372036854775808 cannot be negated
    // as an int64, so INT64_MIN is returned directly.
    const std::uint64_t limit = negative ? static_cast<std::uint64_t>(INT64_MAX) + 1 : INT64_MAX;
    if (magnitude > limit)
        return std::nullopt;
    if (negative)
        return magnitude == limit ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

Value Reader::value(std::size_t record, std::size_t field) const
{
    // An out-of-range record or field gives an empty Value, which is the same as a null one.
    if (record >= recordCount() || field >= m_header.fields.size())
        return {};
    const Field& f = m_header.fields[field];
    std::uint64_t nullFlags = 0;
    if (m_header.nullFlagsField >= 0) {
        std::string_view flags = rawField(record, static_cast<std::size_t>(m_header.nullFlagsField));
        // Up to eight bytes of the null-flags field are packed little-endian into one mask, so
        // byte 0 holds bits 0 to 7 and byte 1 holds bits 8 to 15.
        for (std::size_t i = 0; i < flags.size() && i < 8; ++i)
            nullFlags |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(flags[i])) << (8 * i);
    }
    // A bit number below 0 or above 63 means the field has no flag, so it counts as clear.
    auto bitSet = [&](int bit) { return bit >= 0 && bit < 64 && ((nullFlags >> bit) & 1u) != 0; };
    if (bitSet(f.nullBit))
        return {};
    // A field whose null bit is set has already returned null. The length bit tells fieldValue
    // whether a V field keeps its used length in its last byte.
    return fieldValue(m_header.flavor, f, rawField(record, field), bitSet(f.lengthBit));
}

// The type letter picks the decoding. Text, number, date and logical types come first, then the
// binary types of the flavor, and anything else falls back to trimmed text. An empty Value means
// null.
Value fieldValue(Flavor flavor, const Field& f, std::string_view raw, bool lengthInLastByte)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw.data());

    auto textValue = [](std::string_view s) {
        s = trimTrailingBlanks(s);
        // A text field holding nothing but blanks is null, not empty text.
        return s.empty() ? Value {} : makeValue(Value::Kind::Text, std::string(s));
    };
    auto allZero = [&] { return std::all_of(bytes, bytes + raw.size(), [](std::uint8_t b) { return b == 0; }); };

    switch (f.type) {
    case 'C': return textValue(raw);
    case 'V':
        if (flavor == Flavor::VisualFoxPro && lengthInLastByte && !raw.empty()) {
            // The last byte gives the used length, capped to the bytes before it. With 10 bytes
            // ending in 4, the first 4 bytes are the value.
            std::size_t length = std::min<std::size_t>(bytes[raw.size() - 1], raw.size() - 1);
            return textValue(raw.substr(0, length));
        }
        return textValue(raw);
    case 'N':
    case 'F': {
        bool invalid = false;
        auto number = parseNumberText(raw, invalid);
        if (!number)
            return {};
        // Numbers that cannot be parsed are kept as Text so their content is not lost.
        return makeValue(invalid ? Value::Kind::Text : Value::Kind::Number, std::move(*number));
    }
    case 'D': {
        std::string_view s = trimBlanksAndNuls(raw);
        // A blank or all-'0' date is null.
        if (s.empty() || allBytesAre(s, '0'))
            return {};
        // Only exactly eight digits count as a Date. Anything else, such as text with separators,
        // stays readable as Text.
        bool digits = s.size() == 8 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
        return makeValue(digits ? Value::Kind::Date : Value::Kind::Text, std::string(s));
    }
    case 'L':
        // Only the first byte decides. Letters outside T/t/Y/y and F/f/N/n, such as '?' or a
        // blank, give null.
        switch (raw.empty() ? ' ' : raw[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y': return makeValue(Value::Kind::Logical, "T");
        case 'F':
        case 'f':
        case 'N':
        case 'n': return makeValue(Value::Kind::Logical, "F");
        default: return {};
        }
    case 'M':
    case 'G':
    case 'P':
    case 'W':
    case 'Q':
    case '0':
        return {}; // memo, picture, blob and system fields: their data is not in the record
    default: break;
    }

    if (flavor == Flavor::Level7) {
        // dBase 7 stores a null binary field as zero bytes, and flips the sign bit so
        // that numbers sort as bytes.
        if (allZero())
            return {};
        switch (f.type) {
        case 'I':
        case '+': {
            // Flipping the sign bit undoes the sort-order encoding: stored 0x80000001 reads as 1
            // and 0x7FFFFFFF reads as -1.
            auto v = static_cast<std::int32_t>(be32(bytes) ^ 0x80000000u);
            return makeValue(Value::Kind::Number, std::to_string(v));
        }
        case 'O': return makeValue(Value::Kind::Number, canonicalDouble(level7Double(be64(bytes))));
        case '@': {
            double ms = bitsToDouble(be64(bytes));
            // Beyond some ten thousand years the day count would not even fit an integer.
            if (!std::isfinite(ms) || std::fabs(ms) / 86400000.0 > 4e6)
                return {};
            // Milliseconds since 0001-01-01 counted from day 1.
            const double days = std::floor(ms / 86400000.0);
            // floor keeps the leftover milliseconds within one day even for negative counts.
            // Subtracting 719163 turns the count into the days since 1970-01-01 that civilFromDays
            // takes.
            auto text = dateTimeText(static_cast<std::int64_t>(days) - 719163,
                                     static_cast<std::int64_t>(ms - days * 86400000.0));
            return text ? makeValue(Value::Kind::DateTime, *text) : Value {};
        }
        default: break;
        }
    } else if (flavor == Flavor::VisualFoxPro) {
        switch (f.type) {
        // FoxPro stores integers as little-endian two's complement, without the sign flip used by
        // dBase 7.
        case 'I': return makeValue(Value::Kind::Number, std::to_string(static_cast<std::int32_t>(le32(bytes))));
        case 'B': return makeValue(Value::Kind::Number, canonicalDouble(bitsToDouble(le64(bytes))));
        case 'O': {
            // Not a FoxPro type: some writers borrow it from dBase 7, so it is read that way.
            if (allZero())
                return {};
            return makeValue(Value::Kind::Number, canonicalDouble(level7Double(be64(bytes))));
        }
        case 'Y': {
            // Currency is an int64 scaled by 10000: -12345 becomes "1" and "2345", giving
            // "-1.2345". The magnitude is taken in unsigned arithmetic so that INT64_MIN does not
            // overflow.
            auto v = static_cast<std::int64_t>(le64(bytes));
            std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
            std::string frac = std::to_string(magnitude % 10000);
            // The fraction is padded to four digits, so 5 becomes "0005", and canonicalDecimal
            // then trims the trailing zeros.
            frac.insert(0, 4 - frac.size(), '0');
            return makeValue(Value::Kind::Number,
                             canonicalDecimal(v < 0, std::to_string(magnitude / 10000), frac));
        }
        case 'T': {
            if (allZero())
                return {};
            // Julian day number and milliseconds since midnight.
            auto text = dateTimeText(static_cast<std::int64_t>(static_cast<std::int32_t>(le32(bytes))) - 2440588,
                                     static_cast<std::int32_t>(le32(bytes + 4)));
            // Subtracting 2440588, the Julian day of 1970-01-01, gives days since the Unix epoch.
            // The second word gives the milliseconds since midnight.
            return text ? makeValue(Value::Kind::DateTime, *text) : Value {};
        }
        default: break;
        }
    }
    // Outside FoxPro, a B field holds a memo reference rather than data, so it is null.
    if (f.type == 'B') // dBase IV and 7: a binary memo
        return {};
    // Any type not handled above falls back to its trimmed bytes as text.
    return textValue(raw);
}

} // namespace enlazio::dbf
