// SPDX-License-Identifier: MIT
// Purpose: a conversion's own table object: records appended to a table made empty for it, stored a run at a time.
#include "dbase/table_writer.h"

#include "dbase/dbf_format.h"
#include "dbase/table_record.h"
#include "dbase/table_values.h"
#include "platform/utf8_path.h"
#include "platform/windows_paths.h"
#include "outcome/error.h"

#include <optional>

namespace fs = std::filesystem;

namespace enlazio {

struct TableWriter::Impl {
    // Posted records wait here and are stored a run at a time: two writes per run instead
    // of two per record. The header counts what is stored, so the table stays valid.
    static constexpr std::size_t kRunBytes = 64 * 1024;

    fs::path folder;
    std::string name;
    fs::path file; // where the table is written, when not under its own name
    std::optional<dbf::Appender> appender;
    std::optional<TableRecord> record;
    std::string posted; // records posted and not yet stored
    bool editing = false;
    std::size_t count = 0;

    void storePosted()
    {
        if (posted.empty())
            return;
        // Cleared first: records that could not be stored are not tried again at close.
        const std::string run = std::move(posted);
        posted.clear();
        try {
            appender->appendMany(run);
        } catch (...) {
            count = appender->recordCount();
            throw;
        }
    }

    std::string label() const { return utf8Path(folder / (name + ".DBF")); }

    TableRecord& current()
    {
        if (!appender)
            throw Error(ErrorCode::Internal, "La tabla " + label() + " no está abierta");
        if (!editing)
            throw Error(ErrorCode::Internal, "La tabla " + label() + " no tiene un registro en curso");
        return *record;
    }
};

TableWriter::TableWriter(fs::path folder, std::string name) : m_impl(std::make_unique<Impl>())
{
    m_impl->folder = std::move(folder);
    m_impl->name = table_values::baseName(name);
}

TableWriter::TableWriter(fs::path folder, std::string name, fs::path file) : TableWriter(std::move(folder), std::move(name))
{
    m_impl->file = std::move(file);
}

TableWriter::~TableWriter()
{
    try {
        close();
    } catch (...) {
        // Leaving by an error (or without close): the records posted are stored if they
        // can be; a failure here must not hide the error that is leaving.
        m_impl->appender.reset();
    }
}

void TableWriter::open()
{
    if (m_impl->appender)
        return;
    std::optional<fs::path> found = m_impl->file;
    if (m_impl->file.empty()) {
        found = findCaseInsensitive(m_impl->folder, m_impl->name + ".DBF");
        if (!found)
            throw Error(ErrorCode::FileNotFound, "No existe la tabla " + m_impl->label());
    }
    m_impl->appender = dbf::Appender::open(*found, dbf::fileSystem(),
                                           m_impl->file.empty() ? utf8Path(*found) : m_impl->label());
    m_impl->record.emplace(m_impl->appender->header(), m_impl->name, m_impl->label());
    m_impl->count = m_impl->appender->recordCount();
    m_impl->posted.reserve(Impl::kRunBytes + m_impl->appender->header().recordStride);
}

void TableWriter::append()
{
    if (!m_impl->appender)
        throw Error(ErrorCode::Internal, "La tabla " + m_impl->label() + " no está abierta");
    if (m_impl->editing)
        post(); // appending again stores the record in hand first, as the engine does
    m_impl->record->clear();
    m_impl->editing = true;
}

void TableWriter::setText(std::string_view field, std::string_view ansiText)
{
    m_impl->current().setText(field, ansiText);
}

void TableWriter::setFloat(std::string_view field, double value)
{
    m_impl->current().setFloat(field, value);
}

void TableWriter::setInteger(std::string_view field, std::int32_t value)
{
    setFloat(field, static_cast<double>(value));
}

double TableWriter::getFloat(std::string_view field) const
{
    return m_impl->current().getFloat(field);
}

void TableWriter::post()
{
    m_impl->posted += m_impl->current().bytes();
    m_impl->editing = false;
    ++m_impl->count;
    if (m_impl->posted.size() >= Impl::kRunBytes)
        m_impl->storePosted();
}

void TableWriter::close()
{
    // A record appended and never posted is dropped, as closing the engine's table does.
    m_impl->editing = false;
    if (m_impl->appender) {
        try {
            m_impl->storePosted();
            // Synced before anyone renames it into place, so that the name never leads to a
            // table the disk holds only in part.
            m_impl->appender->sync();
        } catch (...) {
            m_impl->appender.reset();
            throw;
        }
    }
    m_impl->appender.reset();
}

std::size_t TableWriter::recordCount() const
{
    return m_impl->count;
}

} // namespace enlazio
