// SPDX-License-Identifier: MIT
// Purpose: reads the dBase variants a timetable program may write: a table opened, its header checked, its records read whole.
#include "dbase/dbf_format.h"

#include "dbase/dbf_reader_internal.h"
#include "outcome/error.h"
#include "platform/utf8_path.h"

#include <algorithm>

namespace enlazio::dbf {

using namespace reader_internal;

namespace {

// Returned rather than thrown, so each caller writes `throw readFailed()` and the error carries
// the stream's own last error text.
Error readFailure(const std::string& label, const Stream& stream)
{
    return Error(ErrorCode::TableIo, "No se puede leer la tabla " + label + ": " + stream.lastError());
}

} // namespace

// Both short overloads end in the full one, with default options and the current file-system seam.
Reader Reader::open(const std::filesystem::path& file)
{
    return open(file, Options {}, fileSystem());
}

Reader Reader::open(const std::filesystem::path& file, std::optional<CodePage> codePage)
{
    Options options;
    options.codePage = codePage;
    return open(file, options, fileSystem());
}

// Opens, optionally locks, then reads only as much of the header as needed. For example, a header
// length of 1000 in a 600-byte file is not re-read, and parseHeader then refuses it as truncated.
OpenedTable openTable(const std::filesystem::path& file, OpenMode mode, bool lock, std::optional<CodePage> codePage,
                      FileSystem& fs, std::string_view shownAs)
{
    const std::string label = shownAs.empty() ? utf8Path(file) : std::string(shownAs);
    OpenedTable table;
    IoError error;
    table.stream = fs.open(file, mode, error);
    if (!table.stream) {
        if (error.notFound)
            throw Error(ErrorCode::FileNotFound, "No existe la tabla " + label);
        if (error.inUse)
            throw Error(ErrorCode::TableLocked, "La tabla " + label + " está abierta en otro programa");
        throw Error(ErrorCode::TableIo, "No se puede abrir la tabla " + label + ": " + error.reason);
    }
    // The lock is taken before any byte is read, so the header and records come from a file no
    // other locker holds.
    if (lock && !table.stream->tryLockExclusive())
        throw Error(ErrorCode::TableLocked, "La tabla " + label + " está abierta en otro programa");
    auto readFailed = [&] { return readFailure(label, *table.stream); };

    const auto size = table.stream->size();
    if (!size)
        throw readFailed();
    table.size = *size;
    // Capped by the file size so a short file yields what it has; parseHeader, not this read,
    // reports it too small.
    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(*size, kLevel7HeaderSize)));
    if (!table.stream->readAt(0, head.data(), head.size()))
        throw readFailed();
    if (head.size() >= kHeaderSize) {
        const std::size_t headerLength = le16(&head[kHeaderLengthOffset]);
        // Only a header longer than the first read and within the file is re-read whole, from
        // offset 0.
        if (headerLength > head.size() && headerLength <= *size) {
            head.resize(headerLength);
            if (!table.stream->readAt(0, head.data(), head.size()))
                throw readFailed();
        }
    }
    table.header = parseHeader(head, *size, label, codePage);
    return table;
}

Reader Reader::open(const std::filesystem::path& file, const Options& options, FileSystem& fs)
{
    const std::string label = utf8Path(file);
    Reader r;
    r.m_path = file;
    OpenedTable table = openTable(file, OpenMode::Read, options.exclusive, options.codePage, fs);
    r.m_stream = std::move(table.stream);
    r.m_header = std::move(table.header);
    const std::uint64_t size = table.size;
    auto readFailed = [&] { return readFailure(label, *r.m_stream); };

    // parseHeader has already checked that headerLength plus recordCount times recordStride fits
    // in the file, so this single read covers all records.
    r.m_records.resize(static_cast<std::size_t>(r.m_header.recordCount) * r.m_header.recordStride);
    if (!r.m_records.empty() && !r.m_stream->readAt(r.m_header.headerLength, r.m_records.data(), r.m_records.size()))
        throw readFailed();
    // A header that counts fewer records than the file holds would hide the others: a whole
    // record after the counted ones (not the end mark) is refused rather than left unread.
    const std::uint64_t end = r.m_header.headerLength + static_cast<std::uint64_t>(r.m_records.size());
    // end never exceeds size, by that same check, so the subtraction cannot wrap. With 3 records
    // of stride 50 after a 97-byte header, end is 247; a 298-byte file leaves 51 bytes, and byte
    // 247 is tested for a deletion flag. A lone 0x1A end mark leaves 1 byte and passes.
    if (size - end >= r.m_header.recordStride) {
        std::uint8_t flag = 0;
        if (!r.m_stream->readAt(end, &flag, 1))
            throw readFailed();
        if (flag == static_cast<std::uint8_t>(kLiveFlag) || flag == static_cast<std::uint8_t>(kDeletedFlag))
            throwFormat(label, "la cabecera indica " + std::to_string(r.m_header.recordCount)
                                   + " registros y el archivo guarda más tras ellos");
    }
    // Without the lock the file is closed here, and every later call reads only the in-memory
    // records.
    if (!options.exclusive)
        r.m_stream.reset();
    return r;
}

Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;
Reader::~Reader() = default;

const std::uint8_t* Reader::recordData(std::size_t record) const
{
    // Unchecked; isDeleted and rawField test the record against recordCount first.
    return m_records.data() + record * m_header.recordStride;
}

bool Reader::isDeleted(std::size_t record) const
{
    return record < recordCount() && recordData(record)[0] == static_cast<std::uint8_t>(kDeletedFlag);
}

// An out-of-range record or field gives an empty view, not an error; the view points into
// m_records.
std::string_view Reader::rawField(std::size_t record, std::size_t field) const
{
    if (record >= recordCount() || field >= m_header.fields.size())
        return {};
    const Field& f = m_header.fields[field];
    return {reinterpret_cast<const char*>(recordData(record)) + f.offset, static_cast<std::size_t>(f.width)};
}

// Names are compared as stored bytes, in the table's code page, without case folding.
std::optional<std::size_t> Reader::fieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < m_header.fields.size(); ++i)
        if (m_header.fields[i].name == name)
            return i;
    return std::nullopt;
}

} // namespace enlazio::dbf
