// SPDX-License-Identifier: MIT
// Purpose: the six tables an export of a document's sections would write, held in memory as the import reads them.
#include "export/table_image.h"

#include "export/conversion_records.h"

#include "dbase/record_sink.h"
#include "dbase/table_record.h"
#include "dbase/table_values.h"
#include "outcome/error.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace enlazio {

TableImage::TableImage(std::string_view table, std::vector<std::string> fields)
    : m_name(table), m_fields(std::move(fields))
{
}

std::size_t TableImage::rowCount() const
{
    return m_rowStarts.size();
}

std::size_t TableImage::fieldIndex(std::string_view field) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i] == field)
            return i;
    throw Error(ErrorCode::Internal, m_name + ": No se encuentra el campo '" + std::string(field) + "'");
}

std::string_view TableImage::text(std::size_t row, std::size_t field) const
{
    const std::uint8_t* lengths = m_lengths.data() + row * m_fields.size();
    std::size_t start = m_rowStarts[row];
    for (std::size_t before = 0; before < field; ++before)
        start += lengths[before];
    return std::string_view(m_arena).substr(start, lengths[field]);
}

void TableImage::reserve(std::size_t rows)
{
    m_rowStarts.reserve(rows);
    m_lengths.reserve(rows * m_fields.size());
}

void TableImage::addRow(const std::vector<std::string_view>& texts)
{
    if (texts.size() != m_fields.size())
        throw Error(ErrorCode::Internal, m_name + ": una fila de " + std::to_string(texts.size())
                                             + " campos en una tabla de " + std::to_string(m_fields.size()));
    std::size_t size = 0;
    for (const std::string_view text : texts) {
        if (text.size() > std::numeric_limits<std::uint8_t>::max())
            throw Error(ErrorCode::Internal, m_name + ": un texto de " + std::to_string(text.size())
                                                 + " bytes no cabe en un campo");
        size += text.size();
    }
    if (m_arena.size() + size > std::numeric_limits<std::uint32_t>::max())
        throw Error(ErrorCode::Internal, m_name + ": la imagen de la tabla pasa de 4 GB");
    m_rowStarts.push_back(static_cast<std::uint32_t>(m_arena.size()));
    for (const std::string_view text : texts) {
        m_arena += text;
        m_lengths.push_back(static_cast<std::uint8_t>(text.size()));
    }
}

namespace {

// A conversion's records kept as the table would give them back: each stored in the bytes
// the table file would hold, then read from them as a reader of the file reads a field.
class ImageSink final : public RecordSink {
public:
    // `kept`: the layout's indexes of the fields the image holds, in order.
    ImageSink(TableImage& image, std::string_view table, const TableLayout& layout, std::vector<std::size_t> kept)
        : m_image(image)
        , m_record(emptyTableHeader(layout, std::string(table) + ".DBF"), std::string(table), std::string(table) + ".DBF")
        , m_kept(std::move(kept))
        , m_texts(m_kept.size())
        , m_views(m_kept.size())
    {
        // A text set into a field the image leaves out cannot fail, and nobody reads it back;
        // a number can fail, so it is stored all the same.
        for (std::size_t i = 0; i < layout.size(); ++i)
            m_stored.push_back(std::find(m_kept.begin(), m_kept.end(), i) != m_kept.end()
                               || layout[i].type != FieldType::Text);
    }

    void append() override
    {
        if (m_editing)
            post();
        m_record.clear();
        m_editing = true;
        m_nextCall = 0;
    }
    void setText(std::string_view field, std::string_view ansiText) override
    {
        requireRecord();
        const std::size_t index = indexOf(field);
        if (m_stored[index])
            m_record.setTextAt(index, ansiText);
    }
    void setFloat(std::string_view field, double value) override
    {
        requireRecord();
        m_record.setFloatAt(indexOf(field), value);
    }
    double getFloat(std::string_view field) const override
    {
        requireRecord();
        return m_record.getFloatAt(indexOf(field));
    }

    void post() override
    {
        requireRecord();
        const dbf::Header& header = m_record.header();
        for (std::size_t i = 0; i < m_texts.size(); ++i) {
            const std::size_t k = m_kept[i];
            const dbf::Field& field = header.fields[k];
            if (field.type == 'C' && header.codePage == kAnsiCodePage) {
                m_views[i] = dbf::characterText(m_record.rawField(k)); // the text itself, without a copy
                continue;
            }
            m_texts[i] = table_values::textOfValue(dbf::fieldValue(header.flavor, field, m_record.rawField(k)),
                                                   header.codePage);
            m_views[i] = m_texts[i];
        }
        m_image.addRow(m_views);
        m_editing = false;
    }

private:
    void requireRecord() const
    {
        if (!m_editing)
            throw Error(ErrorCode::Internal, std::string(m_image.name()) + ": no hay un registro en curso");
    }

    // A conversion names the fields of every record in the same order, so the n-th name of a
    // record is looked for where the n-th name of the record before was found: one comparison.
    std::size_t indexOf(std::string_view field) const
    {
        if (m_nextCall < m_calls.size() && m_calls[m_nextCall].first == field)
            return m_calls[m_nextCall++].second;
        const std::size_t index = m_record.fieldIndex(field);
        const std::pair<std::string_view, std::size_t> call{m_record.header().fields[index].name, index};
        if (m_nextCall < m_calls.size())
            m_calls[m_nextCall] = call;
        else
            m_calls.push_back(call);
        ++m_nextCall;
        return index;
    }

    TableImage& m_image;
    TableRecord m_record;
    std::vector<std::size_t> m_kept;
    std::vector<bool> m_stored; // per field: whether a text set into it is stored
    mutable std::vector<std::pair<std::string_view, std::size_t>> m_calls; // each call's field in the record before
    mutable std::size_t m_nextCall = 0;
    bool m_editing = false;
    std::vector<std::string> m_texts;
    std::vector<std::string_view> m_views;
};

// The layout's indexes of the fields kept (all when none are named), and their names.
std::vector<std::size_t> keptFields(std::string_view table, const TableLayout& layout,
                                    const std::vector<std::string_view>& kept, std::vector<std::string>& names)
{
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        if (kept.empty() || std::find(kept.begin(), kept.end(), layout[i].name) != kept.end()) {
            indexes.push_back(i);
            names.push_back(layout[i].name);
        }
    }
    if (!kept.empty() && indexes.size() != kept.size())
        throw Error(ErrorCode::Internal, std::string(table) + ": un campo que guardar no está en la tabla");
    return indexes;
}

// The records of each table, from its section, in the export's order. Every conversion but
// the subjects' makes the records of an entry from that entry alone; the subjects' keeps the
// first entry of each code, so it needs its section whole.
const PerSection<RecordsOf> kRecordsOf = {{materiasRecords, profesoresRecords, aulasRecords, gruposRecords,
                                           asignaturasRecords, tramosRecords}};

bool byEntry(Table table)
{
    return table != Table::Subjects;
}

// An empty image of the table with the fields kept, and the sink that fills it.
std::unique_ptr<ImageSink> startImage(TableImage& image, Table table, const ImageFields& kept)
{
    const std::string_view name = tableName(table);
    const TableLayout& layout = layoutOf(table);
    std::vector<std::string> names;
    std::vector<std::size_t> indexes = keptFields(name, layout, kept[table], names);
    image = TableImage(name, std::move(names));
    return std::make_unique<ImageSink>(image, name, layout, std::move(indexes));
}

} // namespace

ExportImage exportImage(const ServiceSections& sections)
{
    ExportImage image;
    exportImage(sections, image);
    return image;
}

void exportImage(const ServiceSections& sections, ExportImage& image)
{
    exportImage(sections, image, ImageFields{});
}

void exportImage(const ServiceSections& sections, ExportImage& image, const ImageFields& kept)
{
    image = ExportImage();
    for (const Table table : kExportedTables) {
        const SectionEntries& section = sections[table];
        TableImage& target = image[table];
        const std::unique_ptr<ImageSink> sink = startImage(target, table, kept);
        target.reserve(section.entryCount()); // at most a record an entry
        kRecordsOf[table](section, *sink);
    }
}

ExportImageBuilder::ExportImageBuilder(ImageFields kept) : m_kept(std::move(kept)) {}
ExportImageBuilder::~ExportImageBuilder() = default;

bool ExportImageBuilder::takesBlocks(Table section)
{
    return byEntry(section);
}

void ExportImageBuilder::add(Table section, const SectionEntries& block)
{
    if (!byEntry(section))
        throw Error(ErrorCode::Internal, std::string(tableName(section)) + ": su sección no se puede leer por partes");
    Progress& progress = m_progress[section];
    if (progress.failure)
        return; // the export stops at the first refusal of a table: nothing after it counts
    try {
        if (!progress.sink)
            progress.sink = startImage(m_image[section], section, m_kept);
        kRecordsOf[section](block, *progress.sink);
    } catch (...) {
        progress.failure = std::current_exception();
    }
}

ExportImage ExportImageBuilder::finish(const ServiceSections& rest)
{
    for (const Table table : kExportedTables) {
        Progress& progress = m_progress[table];
        if (progress.failure)
            std::rethrow_exception(progress.failure);
        const SectionEntries& section = rest[table];
        if (!progress.sink) {
            progress.sink = startImage(m_image[table], table, m_kept);
            m_image[table].reserve(section.entryCount());
        }
        kRecordsOf[table](section, *progress.sink);
    }
    return std::move(m_image);
}

} // namespace enlazio
