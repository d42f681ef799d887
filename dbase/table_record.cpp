// SPDX-License-Identifier: MIT
// Purpose: a table's layout as the file declares it, and one record in hand in the file's own bytes.
#include "dbase/table_record.h"

#include "dbase/table_values.h"
#include "outcome/error.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace enlazio {

using namespace table_values;

// Text fields keep their declared width. Integer and float fields always get the fixed widths and
// decimals that dbf defines, so a layout's size is ignored for numbers.
std::vector<dbf::FieldDescriptor> fieldDescriptors(const TableLayout& layout)
{
    std::vector<dbf::FieldDescriptor> descriptors;
    for (const FieldDef& f : layout) {
        switch (f.type) {
        case FieldType::Text: descriptors.push_back({f.name, 'C', f.size, 0}); break;
        case FieldType::Integer: descriptors.push_back({f.name, 'N', dbf::kIntegerWidth, 0}); break;
        case FieldType::Float: descriptors.push_back({f.name, 'N', dbf::kFloatWidth, dbf::kFloatDecimals}); break;
        }
    }
    return descriptors;
}

// The bytes of an empty table are built and parsed back, so the offsets, record stride and code
// page are exactly those a reader of that file would get.
dbf::Header emptyTableHeader(const TableLayout& layout, const std::string& label)
{
    const std::vector<std::uint8_t> bytes = dbf::emptyTableBytes(fieldDescriptors(layout), kAnsiLanguageDriver, label);
    return dbf::parseHeader(bytes, bytes.size(), label);
}

TableRecord::TableRecord(dbf::Header header, std::string table, std::string label)
    : m_header(std::move(header)), m_table(std::move(table)), m_label(std::move(label))
{
    // Duplicate names turn off the rotating search in field(), so the first field with a given
    // name always answers.
    std::set<std::string_view> names;
    for (const dbf::Field& f : m_header.fields)
        names.insert(f.name);
    m_uniqueNames = names.size() == m_header.fields.size();
}

void TableRecord::clear()
{
    // The whole stride is filled with blanks, then byte 0 is set to the record's live flag; fields
    // start at their own offsets after it.
    m_record.assign(m_header.recordStride, ' ');
    m_record[0] = dbf::kLiveFlag;
}

std::string_view TableRecord::rawField(std::size_t index) const
{
    const dbf::Field& f = m_header.fields.at(index);
    // A bad index throws std::out_of_range from at().
    return std::string_view(m_record).substr(f.offset, static_cast<std::size_t>(f.width));
}

std::size_t TableRecord::fieldIndex(std::string_view fieldName) const
{
    // The pointer difference from the start of the fields gives the index of the field that
    // field() found.
    return static_cast<std::size_t>(&field(fieldName) - m_header.fields.data());
}

const dbf::Field& TableRecord::field(std::string_view fieldName) const
{
    // Conversions set the fields of every record in the same order, or read back the one
    // just set, so the search starts at the field found last and mostly ends at its first
    // or second try. (Only when names are unique: otherwise the first of them must answer.)
    const std::vector<dbf::Field>& fields = m_header.fields;
    // Example with fields A, B, C, where B (1) was found last: a search for A tries B, then C,
    // then wraps round to A.
    const std::size_t start = m_uniqueNames ? m_lastField : 0;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const std::size_t i = (start + k) % fields.size();
        const std::string& name = fields[i].name;
        // Names are compared byte for byte, so the match is case-sensitive.
        if (name.size() == fieldName.size() && std::memcmp(name.data(), fieldName.data(), name.size()) == 0) {
            m_lastField = i;
            return fields[i];
        }
    }
    throw Error(ErrorCode::FieldNotFound, m_table + ": No se encuentra el campo '" + std::string(fieldName) + "'");
}

void TableRecord::store(const dbf::Field& f, std::string_view bytes)
{
    // Text longer than the width is cut and the rest is filled with blanks. "ABCDEF" in a 4-wide
    // field stores "ABCD", and "AB" stores "AB  ".
    const auto width = static_cast<std::size_t>(f.width);
    const std::size_t cut = std::min(bytes.size(), width);
    char* field = m_record.data() + f.offset;
    if (cut != 0) // an empty view may carry no pointer at all, which memcpy must not get
        std::memcpy(field, bytes.data(), cut);
    std::memset(field + cut, ' ', width - cut);
}

void TableRecord::storeNumber(const dbf::Field& f, double value)
{
    // Right-aligned fixed notation, as printf's "%*.*f" gives it (to_chars is specified
    // to give printf's digits), without the cost of printf.
    char buf[400];
    // n stays -1 for infinity or NaN, and when to_chars reports an error.
    int n = -1;
    if (std::isfinite(value)) {
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, f.decimals);
        if (ec == std::errc())
            n = static_cast<int>(end - buf);
    }
    // A value that is too wide is an error, never cut. 123456.5 in N 8,2 needs "123456.50", which
    // is nine characters, so it throws.
    if (n < 0 || n > f.width) {
        std::snprintf(buf, sizeof buf, "%g", value);
        throw Error(ErrorCode::TableIo, "El valor " + std::string(buf) + " no cabe en el campo " + f.name + " (N "
                                            + std::to_string(f.width) + "," + std::to_string(f.decimals)
                                            + ") de la tabla " + m_label);
    }
    // 12.5 in N 10,4 is "12.5000", seven characters, stored after three blanks.
    const auto padding = static_cast<std::size_t>(f.width - n);
    char* field = m_record.data() + f.offset;
    std::memset(field, ' ', padding);
    std::memcpy(field + padding, buf, static_cast<std::size_t>(n));
}

void TableRecord::setText(std::string_view fieldName, std::string_view ansiText)
{
    setTextAt(fieldIndex(fieldName), ansiText);
}

void TableRecord::setTextAt(std::size_t index, std::string_view ansiText)
{
    const dbf::Field& f = m_header.fields.at(index);
    // A number field set from text stores blanks for blank text, which read back as 0. Any other
    // text must parse as a float and is stored as that number.
    if (f.type == 'N' || f.type == 'F') {
        if (trimLeadingBlanks(ansiText).empty()) {
            store(f, "");
            return;
        }
        auto value = parseFloatText(ansiText);
        if (!value)
            throwNotFloat(ansiText);
        storeNumber(f, *value);
        return;
    }
    // Any other code page gets the text recoded into the table's own code page before it is
    // stored.
    const CodePage cp = m_header.codePage;
    if (cp == kAnsiCodePage)
        store(f, ansiText); // the usual case: no copy
    else
        store(f, recode(ansiText, kAnsiCodePage, cp));
}

void TableRecord::setFloat(std::string_view fieldName, double value)
{
    setFloatAt(fieldIndex(fieldName), value);
}

void TableRecord::setFloatAt(std::size_t index, double value)
{
    const dbf::Field& f = m_header.fields.at(index);
    // A text field throws here instead of receiving digits.
    if (f.type != 'N' && f.type != 'F')
        throw Error(ErrorCode::Internal, "El campo " + f.name + " de la tabla " + m_label + " no es numérico");
    storeNumber(f, value);
}

double TableRecord::getFloat(std::string_view fieldName) const
{
    return getFloatAt(fieldIndex(fieldName));
}

double TableRecord::getFloatAt(std::size_t index) const
{
    const dbf::Field& f = m_header.fields.at(index);
    std::string_view raw = std::string_view(m_record).substr(f.offset, static_cast<std::size_t>(f.width));
    if (f.type == 'N' || f.type == 'F') {
        // The fast path covers everything storeNumber writes.
        if (auto plain = plainDecimal(raw))
            return *plain;
        bool invalid = false;
        // A nullopt result counts as blank and gives 0. An invalid result throws with the field's
        // text in Windows-1252.
        auto number = dbf::parseNumberText(raw, invalid);
        if (!number)
            return 0;
        if (invalid)
            throwNotFloat(fromTableText(*number, m_header.codePage));
        return numberToDouble(*number);
    }
    // A text field is recoded into Windows-1252, its trailing blanks are dropped, and it is parsed
    // like setText's input; a blank field gives 0.
    std::string text = fromTableText(std::string(raw), m_header.codePage);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (text.empty())
        return 0;
    auto value = parseFloatText(text);
    if (!value)
        throwNotFloat(text);
    return *value;
}

} // namespace enlazio
