// SPDX-License-Identifier: MIT
// Purpose: one of the window's table components: a table opened exclusively, walked and read by row.
#include "dbase/table_component.h"

#include "dbase/dbf_format.h"
#include "dbase/table_values.h"
#include "platform/utf8_path.h"
#include "platform/windows_paths.h"
#include "outcome/error.h"
#include "text/int_conversion.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace enlazio {

using namespace table_values;

// The reader, the record numbers of the live records and the cursor that every public method works
// through. A row is an index into visible, not a record number, so row 0 is the first record not
// flagged deleted.
struct TableComponent::Impl {
    std::string component;
    std::string table;
    std::optional<dbf::Reader> reader;
    std::vector<std::size_t> visible; // record numbers of the records not deleted

    // This is an index into visible. When next() runs past the last row it stays on that row, so
    // reading after eof still gives the last record's values.
    std::size_t position = 0;
    // This becomes true when next() is called on the last row, or at once when the table has no
    // live record.
    bool atEnd = true;

    // Every message starts with the component's name, as in "wwTableSoluc: ...", so the user can
    // tell which table failed.
    [[noreturn]] void fail(ErrorCode code, const std::string& message) const
    {
        throw Error(code, component + ": " + message);
    }

    void requireOpen() const
    {
        if (!reader)
            fail(ErrorCode::Internal, "la tabla " + table + " no está abierta");
    }

    // This gives nullopt when the table is closed or has no live record, so the as... getters then
    // return an empty value instead of throwing.
    std::optional<std::size_t> currentRow() const
    {
        if (!reader || visible.empty())
            return std::nullopt;
        return position;
    }

    // A closed table and an unknown name both throw here. Because the as... getters call this
    // first, a bad field name fails even on a table with no rows.
    std::size_t fieldIndex(std::string_view field) const
    {
        requireOpen();
        if (auto index = reader->fieldIndex(field)) {
            // No dBase field is 0 bytes wide; read as empty, such a field would silently drop
            // every value it should hold (a DIA of 0 passes every activity over).
            const dbf::Header& header = reader->header();
            if (header.fields[*index].width == 0)
                fail(ErrorCode::TableFormat, "el campo '" + codePageToUtf8(header.fields[*index].name, header.codePage)
                                                 + "' de la tabla " + table + " mide 0 bytes y no guarda ningún valor");
            return *index;
        }
        fail(ErrorCode::FieldNotFound, "No se encuentra el campo '" + std::string(field) + "'");
    }

    // A row runs from 0 to rowCount() - 1. Checking it here keeps visible[row] in range in every
    // accessor below.
    void checkRow(std::size_t row) const
    {
        requireOpen();
        if (row >= visible.size())
            fail(ErrorCode::Internal, "la fila " + std::to_string(row) + " no existe en la tabla " + table);
    }

    std::string textAt(std::size_t row, std::size_t field) const
    {
        checkRow(row);
        // The reader gives the value in the table's code page. Text is moved into Windows-1252,
        // and other kinds come back as their canonical text.
        return textOfValue(reader->value(visible[row], field), reader->header().codePage);
    }

    std::optional<std::string_view> textViewAt(std::size_t row, std::size_t field) const
    {
        checkRow(row);
        const dbf::Header& header = reader->header();
        // Only a Windows-1252 table's stored bytes are already the answer. Any other code page
        // must be recoded, so the caller falls back to textAt.
        if (field >= header.fields.size() || header.codePage != kAnsiCodePage)
            return std::nullopt;
        const dbf::Field& f = header.fields[field];
        // Non-character fields, and fields with a null bit (nullBit >= 0), are read through the
        // reader's value instead, by way of textAt.
        if (f.type != 'C' || f.nullBit >= 0)
            return std::nullopt;
        return dbf::characterText(reader->rawField(visible[row], field));
    }

    // A number field holding blanks and at most nine digits, as a timetable's day or hour
    // does, read straight from its bytes; a sign, decimals, stars or a null go the long way.
    std::optional<std::int32_t> plainInteger(std::size_t row, std::size_t field) const
    {
        const dbf::Header& header = reader->header();
        if (field >= header.fields.size())
            return std::nullopt;
        const dbf::Field& f = header.fields[field];
        if ((f.type != 'N' && f.type != 'F') || f.nullBit >= 0)
            return std::nullopt;
        // Blanks and NUL bytes are trimmed at both ends, so "   12" becomes "12". An inner blank,
        // as in " 1 2", is later rejected as a non-digit.
        std::string_view digits = reader->rawField(visible[row], field);
        while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\0'))
            digits.remove_prefix(1);
        while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\0'))
            digits.remove_suffix(1);
        // Nine digits at most keep value * 10 + digit below INT32_MAX: 999,999,999 is less than
        // 2,147,483,647, so the loop cannot overflow. Ten or more digits take the long path.
        if (digits.empty() || digits.size() > 9)
            return std::nullopt;
        std::int32_t value = 0;
        for (const char c : digits) {
            // A '-', '.', '*' or any other non-digit sends the field to the long path.
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        return value;
    }

    std::int32_t integerAt(std::size_t row, std::size_t field) const
    {
        checkRow(row);
        if (const std::optional<std::int32_t> plain = plainInteger(row, field))
            return *plain;
        dbf::Value v = reader->value(visible[row], field);
        if (v.kind == dbf::Value::Kind::Empty)
            return 0;
        if (v.kind == dbf::Value::Kind::Number) {
            // The canonical text is rounded half to even, so "2.5" gives 2 and "3.5" gives 4. A
            // result outside int32 throws instead of wrapping.
            auto rounded = dbf::roundHalfEven(v.text);
            if (!rounded || *rounded < INT32_MIN || *rounded > INT32_MAX)
                throwInvalidInteger(v.text);
            return static_cast<std::int32_t>(*rounded);
        }
        // A text, date or logical field must read as an integer after its leading blanks are
        // dropped.
        std::string text = textAt(row, field);
        if (auto value = tryStrToInt(trimLeadingBlanks(text)))
            return *value;
        throwInvalidInteger(text);
    }

    double floatAt(std::size_t row, std::size_t field) const
    {
        checkRow(row);
        // There is no fast path here. A number field goes through its canonical text, and any
        // other kind goes through parseFloatText, so "1,5" in a text field reads as 1.5.
        dbf::Value v = reader->value(visible[row], field);
        if (v.kind == dbf::Value::Kind::Empty)
            return 0;
        if (v.kind == dbf::Value::Kind::Number)
            return numberToDouble(v.text);
        std::string text = textAt(row, field);
        auto value = parseFloatText(text);
        if (!value)
            throwNotFloat(text);
        return *value;
    }
};

TableComponent::TableComponent(std::string componentName, std::string tableName) : m_impl(std::make_unique<Impl>())
{
    m_impl->component = std::move(componentName);
    // The name is kept without a .DBF suffix, so "SOLUC" and "SOLUC.DBF" both open SOLUC.DBF.
    // open() then finds that file in the folder in any letter case.
    m_impl->table = baseName(tableName);
}

TableComponent::~TableComponent() = default;

const std::string& TableComponent::name() const
{
    return m_impl->component;
}

const std::string& TableComponent::tableName() const
{
    return m_impl->table;
}

void TableComponent::open(const fs::path& folder)
{
    // A second open keeps the existing reader and cursor; it does not rewind.
    if (m_impl->reader)
        return;
    const std::string fileName = m_impl->table + ".DBF";
    auto found = findCaseInsensitive(folder, fileName);
    if (!found)
        m_impl->fail(ErrorCode::FileNotFound, "No existe la tabla " + utf8Path(folder / fileName));
    dbf::Reader::Options options;
    options.exclusive = true;
    try {
        m_impl->reader = dbf::Reader::open(*found, options, dbf::fileSystem());
    } catch (const Error& e) {
        // Reader errors keep their code and message and only gain the component's prefix.
        m_impl->fail(e.code(), e.what());
    }
    // The list is built once, at open. Every row index, rowCount() and the cursor refer to it.
    m_impl->visible.clear();
    for (std::size_t r = 0; r < m_impl->reader->recordCount(); ++r)
        if (!m_impl->reader->isDeleted(r))
            m_impl->visible.push_back(r);
    // The cursor starts on the first live record, so an empty or all-deleted table opens already
    // at eof.
    m_impl->position = 0;
    m_impl->atEnd = m_impl->visible.empty();
}

void TableComponent::close()
{
    // Dropping the reader also ends the life of every view that textViewAt has lent.
    m_impl->reader.reset();
    m_impl->visible.clear();
    m_impl->position = 0;
    m_impl->atEnd = true;
}

bool TableComponent::isOpen() const
{
    return m_impl->reader.has_value();
}

// Rewinding clears eof only if the table has a live record.
void TableComponent::first()
{
    m_impl->requireOpen();
    m_impl->position = 0;
    m_impl->atEnd = m_impl->visible.empty();
}

// With one row, the first next() sets eof while position stays 0.
void TableComponent::next()
{
    m_impl->requireOpen();
    // Past the last record the table stays on it and reports its end.
    if (m_impl->position + 1 < m_impl->visible.size())
        ++m_impl->position;
    else
        m_impl->atEnd = true;
}

// This does not require an open table: a closed table reports true.
bool TableComponent::eof() const
{
    return m_impl->atEnd;
}

std::size_t TableComponent::fieldIndex(std::string_view field) const
{
    return m_impl->fieldIndex(field);
}

// On an open table with no live records this gives "", and the numeric getters give 0.
std::string TableComponent::asString(std::string_view field) const
{
    const std::size_t index = m_impl->fieldIndex(field);
    auto row = m_impl->currentRow();
    return row ? m_impl->textAt(*row, index) : std::string();
}

std::int32_t TableComponent::asInteger(std::string_view field) const
{
    const std::size_t index = m_impl->fieldIndex(field);
    auto row = m_impl->currentRow();
    return row ? m_impl->integerAt(*row, index) : 0;
}

double TableComponent::asFloat(std::string_view field) const
{
    const std::size_t index = m_impl->fieldIndex(field);
    auto row = m_impl->currentRow();
    return row ? m_impl->floatAt(*row, index) : 0.0;
}

// A closed table has an empty list, so this gives 0 rather than throwing.
std::size_t TableComponent::rowCount() const
{
    return m_impl->visible.size();
}

std::string TableComponent::textAt(std::size_t row, std::size_t fieldIndex) const
{
    return m_impl->textAt(row, fieldIndex);
}

std::int32_t TableComponent::integerAt(std::size_t row, std::size_t fieldIndex) const
{
    return m_impl->integerAt(row, fieldIndex);
}

// The row is checked against rowCount() inside Impl, as in textAt.
std::optional<std::string_view> TableComponent::textViewAt(std::size_t row, std::size_t fieldIndex) const
{
    return m_impl->textViewAt(row, fieldIndex);
}

} // namespace enlazio
