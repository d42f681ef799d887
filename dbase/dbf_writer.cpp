// SPDX-License-Identifier: MIT
// Purpose: writes dBase III tables: an empty table with its descriptors, then records appended one by one.
#include "dbase/dbf_format.h"

#include "outcome/error.h"
#include "platform/local_date.h"
#include "platform/utf8_path.h"

#include <limits>
#include <set>

namespace enlazio::dbf {
namespace {

void putLe16(std::uint8_t* p, std::size_t v)
{
    // Only the low 16 bits of v are stored, low byte first.
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void putLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Date of last update: year since 1900, month, day.
void putToday(std::uint8_t* p)
{
    const platform::LocalDate date = platform::today();
    // The year is stored as an offset from 1900 in a single byte.
    p[0] = static_cast<std::uint8_t>(date.year - 1900);
    p[1] = static_cast<std::uint8_t>(date.month);
    p[2] = static_cast<std::uint8_t>(date.day);
}

[[noreturn]] void throwBadLayout(const std::string& label, const std::string& detail)
{
    throw Error(ErrorCode::Internal, "No se puede crear la tabla " + label + ": " + detail);
}

void checkFields(const std::string& label, const std::vector<FieldDescriptor>& fields)
{
    // Throws at the first problem found, checking in order: the field count, then for each field
    // its name, its uniqueness, its type and its size.
    if (fields.size() > kMaxFields)
        throwBadLayout(label, "tiene " + std::to_string(fields.size()) + " campos y se admiten "
                                  + std::to_string(kMaxFields));
    std::set<std::string> names;
    for (const FieldDescriptor& f : fields) {
        bool nameOk = !f.name.empty() && f.name.size() < kFieldNameSize;
        for (char c : f.name)
            nameOk = nameOk && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
        if (!nameOk)
            throwBadLayout(label, "el nombre de campo '" + f.name
                                      + "' no vale: de 1 a 10 letras ASCII, cifras o '_'");
        // Names are compared exactly as written, so "ab" and "AB" count as different names.
        if (!names.insert(f.name).second)
            throwBadLayout(label, "el campo '" + f.name + "' está repetido");
        bool widthOk = false;
        switch (f.type) {
        case 'C': widthOk = f.width >= 1 && f.width <= kMaxTextWidth && f.decimals == 0; break;
        case 'N':
        case 'F':
            // Nonzero decimals need room for at least one integer digit and the point, so width 5
            // allows at most 3 decimals.
            widthOk = f.width >= 1 && f.width <= kMaxNumberWidth && f.decimals >= 0
                && (f.decimals == 0 || f.decimals <= f.width - 2);
            break;
        case 'D': widthOk = f.width == 8 && f.decimals == 0; break;
        case 'L': widthOk = f.width == 1 && f.decimals == 0; break;
        default:
            // Any other type throws here, so it never reaches the width check.
            throwBadLayout(label, "el campo '" + f.name + "' es de tipo '" + std::string(1, f.type)
                                      + "'; se escriben C, N, F, D y L");
        }
        if (!widthOk)
            throwBadLayout(label, "el campo '" + f.name + "' de tipo " + std::string(1, f.type) + " no puede medir "
                                      + std::to_string(f.width) + "," + std::to_string(f.decimals));
    }
}

} // namespace

void createFile(const std::filesystem::path& file, const std::vector<FieldDescriptor>& fields)
{
    createFile(file, fields, kAnsiLanguageDriver, fileSystem());
}

void createFile(const std::filesystem::path& file, const std::vector<FieldDescriptor>& fields, std::uint8_t languageDriver)
{
    createFile(file, fields, languageDriver, fileSystem());
}

std::vector<std::uint8_t> emptyTableBytes(const std::vector<FieldDescriptor>& fields, std::uint8_t languageDriver,
                                          const std::string& label)
{
    checkFields(label, fields);

    // The header is followed by one descriptor per field and one terminator byte. Each record is
    // one leading byte plus the widths of all fields: widths 10 and 8 give 19.
    const std::size_t headerLength = kHeaderSize + kFieldDescriptorSize * fields.size() + 1;
    std::size_t recordLength = 1;
    for (const FieldDescriptor& f : fields)
        recordLength += static_cast<std::size_t>(f.width);

    // One byte past the header holds the end-of-data mark, because the table starts with no
    // records.
    std::vector<std::uint8_t> bytes(headerLength + 1, 0);
    bytes[0] = kVersionDbase3;
    putToday(&bytes[1]);
    putLe32(&bytes[kRecordCountOffset], 0);
    putLe16(&bytes[kHeaderLengthOffset], headerLength);
    putLe16(&bytes[kRecordLengthOffset], recordLength);
    bytes[kLanguageDriverOffset] = languageDriver;
    std::size_t pos = kHeaderSize;
    for (const FieldDescriptor& f : fields) {
        // The name goes into zero-filled bytes, and checkFields keeps it shorter than
        // kFieldNameSize, so at least one NUL always ends it.
        std::copy(f.name.begin(), f.name.end(), bytes.begin() + static_cast<std::ptrdiff_t>(pos));
        bytes[pos + 11] = static_cast<std::uint8_t>(f.type);
        bytes[pos + 16] = static_cast<std::uint8_t>(f.width);
        bytes[pos + 17] = static_cast<std::uint8_t>(f.decimals);
        pos += kFieldDescriptorSize;
    }
    bytes[pos] = kHeaderTerminator;
    bytes[pos + 1] = kEndOfData;
    return bytes;
}

void createFile(const std::filesystem::path& file, const std::vector<FieldDescriptor>& fields, std::uint8_t languageDriver,
                FileSystem& fs, std::string_view shownAs)
{
    // The label only names the table in error messages.
    const std::string label = shownAs.empty() ? utf8Path(file) : std::string(shownAs);
    const std::vector<std::uint8_t> bytes = emptyTableBytes(fields, languageDriver, label);

    IoError error;
    auto stream = fs.open(file, OpenMode::Create, error);
    if (!stream)
        throw Error(ErrorCode::TableIo, "No se puede crear la tabla " + label + ": " + error.reason);
    if (!stream->writeAt(0, bytes.data(), bytes.size())) {
        std::string reason = stream->lastError();
        // The stream is closed before the file is removed, and a failure to remove it is ignored
        // in favour of the write error.
        stream.reset();
        IoError ignored;
        fs.remove(file, ignored); // a header half written is no table
        throw Error(ErrorCode::TableIo, "No se puede escribir la tabla " + label + ": " + reason);
    }
}

Appender Appender::open(const std::filesystem::path& file)
{
    return open(file, fileSystem());
}

Appender Appender::open(const std::filesystem::path& file, FileSystem& fs)
{
    return open(file, fs, {});
}

Appender Appender::open(const std::filesystem::path& file, FileSystem& fs, std::string_view shownAs)
{
    const std::string label = shownAs.empty() ? utf8Path(file) : std::string(shownAs);
    Appender a;
    a.m_label = label;
    OpenedTable table = openTable(file, OpenMode::ReadWrite, true, std::nullopt, fs, label);
    a.m_stream = std::move(table.stream);
    a.m_header = std::move(table.header);
    // Only dBase III tables whose record stride equals their record length accept appends.
    if (a.m_header.version != kVersionDbase3 || a.m_header.recordStride != a.m_header.recordLength)
        throw Error(ErrorCode::TableFormat, "No se pueden añadir registros a la tabla " + label + " (versión "
                                                + versionName(a.m_header.version)
                                                + "): solo se escribe en tablas dBase III sin memo");
    return a;
}

Appender::Appender(Appender&&) noexcept = default;
Appender& Appender::operator=(Appender&&) noexcept = default;
Appender::~Appender() = default;

void Appender::append(std::string_view record)
{
    const std::string& label = m_label;
    if (!m_stream)
        throw Error(ErrorCode::Internal, "La tabla " + label + " no está abierta");
    // Exactly one record of stride bytes is accepted.
    if (record.size() != m_header.recordStride)
        throw Error(ErrorCode::Internal, "Registro de " + std::to_string(record.size()) + " bytes para la tabla "
                                             + label + ", que los tiene de " + std::to_string(m_header.recordStride));
    const std::uint32_t number = m_header.recordCount + 1;
    // A count already at 0xFFFFFFFF wraps to 0 here, meaning the table is full.
    if (number == 0)
        throw Error(ErrorCode::TableIo, "La tabla " + label + " no admite más registros");
    if (!store(record, 1)) {
        Error error(ErrorCode::TableIo, "No se puede escribir el registro " + std::to_string(number) + " de la tabla "
                                            + label + ": " + m_stream->lastError());
        // A record written in part (a full disk) or not counted must not show to a reader
        // that goes by the end mark instead of the count: the mark goes back in its place.
        const char endOfData = static_cast<char>(kEndOfData);
        // The result of this write is not checked, because the original error is thrown either
        // way.
        m_stream->writeAt(endOffset(), &endOfData, 1);
        throw error;
    }
}

void Appender::appendMany(std::string_view records)
{
    const std::size_t stride = m_header.recordStride;
    if (!m_stream)
        throw Error(ErrorCode::Internal, "La tabla " + m_label + " no está abierta");
    // A zero stride or a length that is not a whole number of records throws before anything is
    // written. An empty run returns without writing.
    if (stride == 0 || records.size() % stride != 0)
        throw Error(ErrorCode::Internal, std::to_string(records.size()) + " bytes no son registros enteros de la tabla "
                                             + m_label + ", que los tiene de " + std::to_string(stride));
    const std::size_t count = records.size() / stride;
    if (count == 0)
        return;
    // The whole run goes out in one write only when the new count still fits in 32 bits.
    // Otherwise, or when that write fails, the records are appended one at a time.
    if (count <= std::numeric_limits<std::uint32_t>::max() - m_header.recordCount && store(records, count))
        return;
    // The header still counts the records before this run, so storing them one by one
    // over what was half written finds the record that fails, as appending each would.
    for (std::size_t i = 0; i < count; ++i)
        append(records.substr(i * stride, stride));
}

void Appender::sync()
{
    if (!m_stream)
        throw Error(ErrorCode::Internal, "La tabla " + m_label + " no está abierta");
    if (!m_stream->sync())
        throw Error(ErrorCode::TableIo, "No se puede escribir la tabla " + m_label + ": " + m_stream->lastError());
}

// This is where the next record starts and where the end mark sits: header length 97 and 3 records
// of stride 20 give 157.
std::uint64_t Appender::endOffset() const
{
    return m_header.headerLength + static_cast<std::uint64_t>(m_header.recordCount) * m_header.recordStride;
}

bool Appender::store(std::string_view records, std::size_t count)
{
    // The records and the end mark go first and the count last: a run that stops in
    // between leaves the table as it was before these records.
    m_buffer.assign(records);
    m_buffer += static_cast<char>(kEndOfData);
    if (!m_stream->writeAt(endOffset(), m_buffer.data(), m_buffer.size()))
        return false;
    // Callers have already checked that this sum fits in 32 bits.
    const auto number = static_cast<std::uint32_t>(m_header.recordCount + count);
    std::uint8_t dateAndCount[7];
    // Bytes 1 to 3 hold the update date and bytes 4 to 7 the count, so one 7-byte write updates
    // both.
    putToday(dateAndCount);
    putLe32(dateAndCount + 3, number);
    if (!m_stream->writeAt(1, dateAndCount, sizeof dateAndCount))
        return false;
    // The in-memory count changes only after both writes succeed, so after a failure endOffset
    // still points at the old end.
    m_header.recordCount = number;
    return true;
}

} // namespace enlazio::dbf
