// SPDX-License-Identifier: MIT
// Purpose: the six tables an export of a document's sections would write, held in memory as the import reads them.
#include "export/table_image.h"

#include "export/conversion_records.h"
#include "export/table_layouts.h"

#include "dbase/record_sink.h"
#include "dbase/table_record.h"
#include "dbase/table_values.h"
#include "report/error.h"

#include <limits>

namespace enlazio {

TableImage::TableImage(std::string_view table, std::vector<std::string> fields)
    : m_name(table), m_fields(std::move(fields))
{
}

std::size_t TableImage::rowCount() const
{
    return m_fields.empty() ? 0 : m_ends.size() / m_fields.size();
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
    const std::size_t at = row * m_fields.size() + field;
    const std::size_t start = at == 0 ? 0 : m_ends[at - 1];
    return std::string_view(m_arena).substr(start, m_ends[at] - start);
}

void TableImage::addRow(const std::vector<std::string_view>& texts)
{
    if (texts.size() != m_fields.size())
        throw Error(ErrorCode::Internal, m_name + ": una fila de " + std::to_string(texts.size())
                                             + " campos en una tabla de " + std::to_string(m_fields.size()));
    for (const std::string_view text : texts) {
        if (m_arena.size() + text.size() > std::numeric_limits<std::uint32_t>::max())
            throw Error(ErrorCode::Internal, m_name + ": la imagen de la tabla pasa de 4 GB");
        m_arena += text;
        m_ends.push_back(static_cast<std::uint32_t>(m_arena.size()));
    }
}

namespace {

// A conversion's records kept as the table would give them back: each stored in the bytes
// the table file would hold, then read from them as a reader of the file reads a field.
class ImageSink final : public RecordSink {
public:
    ImageSink(TableImage& image, std::string_view table, const TableLayout& layout)
        : m_image(image)
        , m_record(emptyTableHeader(layout, std::string(table) + ".DBF"), std::string(table), std::string(table) + ".DBF")
        , m_texts(layout.size())
        , m_views(layout.size())
    {
    }

    void append() override
    {
        if (m_editing)
            post();
        m_record.clear();
        m_editing = true;
    }
    void setText(std::string_view field, std::string_view ansiText) override
    {
        requireRecord();
        m_record.setText(field, ansiText);
    }
    void setFloat(std::string_view field, double value) override
    {
        requireRecord();
        m_record.setFloat(field, value);
    }
    double getFloat(std::string_view field) const override
    {
        requireRecord();
        return m_record.getFloat(field);
    }

    void post() override
    {
        requireRecord();
        const dbf::Header& header = m_record.header();
        for (std::size_t i = 0; i < m_texts.size(); ++i) {
            m_texts[i] = table_values::textOfValue(dbf::fieldValue(header.flavor, header.fields[i], m_record.rawField(i)),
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

    TableImage& m_image;
    TableRecord m_record;
    bool m_editing = false;
    std::vector<std::string> m_texts;
    std::vector<std::string_view> m_views;
};

std::vector<std::string> fieldNames(const TableLayout& layout)
{
    std::vector<std::string> names;
    names.reserve(layout.size());
    for (const FieldDef& field : layout)
        names.push_back(field.name);
    return names;
}

void imageTable(TableImage& image, std::string_view table, const TableLayout& layout, RecordsOf records,
                const SectionEntries& section)
{
    image = TableImage(table, fieldNames(layout));
    ImageSink sink(image, table, layout);
    records(section, sink);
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
    image = ExportImage();
    imageTable(image.asignomt, kTableAsignomt, kAsignomtLayout, materiasRecords, sections.materias);
    imageTable(image.proft, kTableProft, kProftLayout, profesoresRecords, sections.profesores);
    imageTable(image.aulat, kTableAulat, kAulatLayout, aulasRecords, sections.aulas);
    imageTable(image.grupost, kTableGrupost, kGrupostLayout, gruposRecords, sections.grupos);
    imageTable(image.asigt, kTableAsigt, kAsigtLayout, asignaturasRecords, sections.asignaturas);
    imageTable(image.diashorast, kTableDiashorast, kDiashorastLayout, tramosRecords, sections.tramos);
}

} // namespace enlazio
