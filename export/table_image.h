// SPDX-License-Identifier: MIT
// Purpose: the six tables an export of a document's sections would write, held in memory as the import reads them.
#pragma once

#include "xml/service_document.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace enlazio {

class RecordSink;

// One table as an export would leave it in the exchange folder: its rows in table order,
// each field's text as TableComponent::asString reads it back from the written file
// (Windows-1252, cut to the field's width, without trailing blanks; a number as the table
// gives it as text). Compact: one arena of texts, where each row starts in it and the length
// of each field's text (a field holds at most 254 bytes).
class TableImage {
public:
    TableImage() = default;
    TableImage(std::string_view table, std::vector<std::string> fields);

    std::string_view name() const { return m_name; } // "PROFT"
    const std::vector<std::string>& fields() const { return m_fields; } // in the layout's order
    std::size_t rowCount() const;
    // Throws Error(Internal) for a field the table does not have.
    std::size_t fieldIndex(std::string_view field) const;
    std::string_view text(std::size_t row, std::size_t field) const;

    // Filling: the texts of one row, one per field in the layout's order. Throws Error(Internal)
    // for a text longer than a field can be.
    void addRow(const std::vector<std::string_view>& texts);
    void reserve(std::size_t rows);

private:
    std::string m_name;
    std::vector<std::string> m_fields;
    std::string m_arena;
    std::vector<std::uint32_t> m_rowStarts; // where each row's texts start in m_arena
    std::vector<std::uint8_t> m_lengths;    // each field's text length, row after row
};

// The six tables, as exportConversions would write them from these sections.
using ExportImage = PerSection<TableImage>;

// Writes nothing anywhere: the same rules, cuts and record order as the six conversions.
// Throws as the conversions would on the same sections (a minutes text that is no integer),
// having imaged the tables before the failing one.
ExportImage exportImage(const ServiceSections& sections);

// The same into `image`, table by table in the export's order: when it throws, the tables
// before the failing one are whole, the failing one holds the records posted before the
// failure (as the run leaves its table) and the later ones are left empty, without a name.
void exportImage(const ServiceSections& sections, ExportImage& image);

// The fields of each table an image keeps, by name; a table given none keeps them all.
using ImageFields = PerSection<std::vector<std::string_view>>;

// The same with only those fields, in the layout's order, for a reader that needs a few: the
// conversions still set every field, and a number is still stored as the table would store
// it, so that the image refuses what the export refuses; the texts left out are dropped unread.
void exportImage(const ServiceSections& sections, ExportImage& image, const ImageFields& kept);

// The same image built while the sections are still being read: the entries of every section
// but MATERIAS may come in blocks, in document order, as a load hands them off (each block's
// records follow those of the blocks before, as the conversion would post them over the whole
// section). The rest comes at the end. Not for use from two threads at once.
class ExportImageBuilder {
public:
    explicit ExportImageBuilder(ImageFields kept);
    ~ExportImageBuilder();

    static bool takesBlocks(Table section);
    // A refusal is kept, not thrown: the export would stop at it, so finish() throws it.
    void add(Table section, const SectionEntries& block);
    // What the sections hold beyond the blocks (all of MATERIAS). Throws the first refusal in
    // the export's table order, as exportImage does.
    ExportImage finish(const ServiceSections& rest);

private:
    struct Progress {
        std::unique_ptr<RecordSink> sink;
        std::exception_ptr failure;
    };
    ImageFields m_kept;
    ExportImage m_image;
    PerSection<Progress> m_progress;
};

} // namespace enlazio
