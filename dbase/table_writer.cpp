// SPDX-License-Identifier: MIT
// Purpose: a conversion's own table object: records appended to a table made empty for it, stored a run at a time.
#include "dbase/table_writer.h"

#include "dbase/dbf_format.h"
#include "dbase/table_values.h"
#include "platform/utf8_path.h"
#include "platform/windows_paths.h"
#include "report/error.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace enlazio {

using namespace table_values;

struct TableWriter::Impl {
    // Posted records wait here and are stored a run at a time: two writes per run instead
    // of two per record. The header counts what is stored, so the table stays valid.
    static constexpr std::size_t kRunBytes = 64 * 1024;

    fs::path folder;
    std::string name;
    std::optional<dbf::Appender> appender;
    std::string record;
    std::string posted; // records posted and not yet stored
    bool editing = false;
    std::size_t count = 0;
    mutable std::size_t lastField = 0; // where the next search for a field by name starts
    bool uniqueNames = false;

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

    const dbf::Header& header() const { return appender->header(); }

    std::string label() const { return utf8Path(folder / (name + ".DBF")); }

    void requireRecord() const
    {
        if (!appender)
            throw Error(ErrorCode::Internal, "La tabla " + label() + " no está abierta");
        if (!editing)
            throw Error(ErrorCode::Internal, "La tabla " + label() + " no tiene un registro en curso");
    }

    const dbf::Field& field(std::string_view fieldName) const
    {
        requireRecord();
        // Conversions set the fields of every record in the same order, or read back the
        // one just set, so the search starts at the field found last and mostly ends at
        // its first or second try. (Only when names are unique: otherwise the first of
        // them must answer.)
        const std::vector<dbf::Field>& fields = header().fields;
        const std::size_t start = uniqueNames ? lastField : 0;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            const std::size_t i = (start + k) % fields.size();
            const std::string& name = fields[i].name;
            if (name.size() == fieldName.size() && std::memcmp(name.data(), fieldName.data(), name.size()) == 0) {
                lastField = i;
                return fields[i];
            }
        }
        throw Error(ErrorCode::FieldNotFound, name + ": No se encuentra el campo '" + std::string(fieldName) + "'");
    }

    void store(const dbf::Field& f, std::string_view bytes)
    {
        const auto width = static_cast<std::size_t>(f.width);
        const std::size_t cut = std::min(bytes.size(), width);
        char* field = record.data() + f.offset;
        if (cut != 0) // an empty view may carry no pointer at all, which memcpy must not get
            std::memcpy(field, bytes.data(), cut);
        std::memset(field + cut, ' ', width - cut);
    }

    void storeNumber(const dbf::Field& f, double value)
    {
        // Right-aligned fixed notation, as printf's "%*.*f" gives it (to_chars is specified
        // to give printf's digits), without the cost of printf.
        char buf[400];
        int n = -1;
        if (std::isfinite(value)) {
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, f.decimals);
            if (ec == std::errc())
                n = static_cast<int>(end - buf);
        }
        if (n < 0 || n > f.width) {
            std::snprintf(buf, sizeof buf, "%g", value);
            throw Error(ErrorCode::TableIo, "El valor " + std::string(buf) + " no cabe en el campo " + f.name + " (N "
                                                + std::to_string(f.width) + "," + std::to_string(f.decimals)
                                                + ") de la tabla " + label());
        }
        const auto padding = static_cast<std::size_t>(f.width - n);
        char* field = record.data() + f.offset;
        std::memset(field, ' ', padding);
        std::memcpy(field + padding, buf, static_cast<std::size_t>(n));
    }
};

TableWriter::TableWriter(fs::path folder, std::string name) : m_impl(std::make_unique<Impl>())
{
    m_impl->folder = std::move(folder);
    m_impl->name = baseName(name);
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
    const std::string fileName = m_impl->name + ".DBF";
    auto found = findCaseInsensitive(m_impl->folder, fileName);
    if (!found)
        throw Error(ErrorCode::FileNotFound, "No existe la tabla " + m_impl->label());
    m_impl->appender = dbf::Appender::open(*found);
    m_impl->count = m_impl->appender->recordCount();
    m_impl->posted.reserve(Impl::kRunBytes + m_impl->appender->header().recordStride);
    std::set<std::string_view> names;
    for (const dbf::Field& f : m_impl->appender->header().fields)
        names.insert(f.name);
    m_impl->uniqueNames = names.size() == m_impl->appender->header().fields.size();
    m_impl->lastField = 0;
}

void TableWriter::append()
{
    if (!m_impl->appender)
        throw Error(ErrorCode::Internal, "La tabla " + m_impl->label() + " no está abierta");
    if (m_impl->editing)
        post(); // appending again stores the record in hand first, as the engine does
    m_impl->record.assign(m_impl->header().recordStride, ' ');
    m_impl->record[0] = dbf::kLiveFlag;
    m_impl->editing = true;
}

void TableWriter::setText(std::string_view field, std::string_view ansiText)
{
    const dbf::Field& f = m_impl->field(field);
    if (f.type == 'N' || f.type == 'F') {
        if (trimLeadingBlanks(ansiText).empty()) {
            m_impl->store(f, "");
            return;
        }
        auto value = parseFloatText(ansiText);
        if (!value)
            throwNotFloat(ansiText);
        m_impl->storeNumber(f, *value);
        return;
    }
    const CodePage cp = m_impl->header().codePage;
    if (cp == kAnsiCodePage)
        m_impl->store(f, ansiText); // the usual case: no copy
    else
        m_impl->store(f, recode(ansiText, kAnsiCodePage, cp));
}

void TableWriter::setFloat(std::string_view field, double value)
{
    const dbf::Field& f = m_impl->field(field);
    if (f.type != 'N' && f.type != 'F')
        throw Error(ErrorCode::Internal, "El campo " + f.name + " de la tabla " + m_impl->label() + " no es numérico");
    m_impl->storeNumber(f, value);
}

void TableWriter::setInteger(std::string_view field, std::int32_t value)
{
    setFloat(field, static_cast<double>(value));
}

double TableWriter::getFloat(std::string_view field) const
{
    const dbf::Field& f = m_impl->field(field);
    std::string_view raw = std::string_view(m_impl->record).substr(f.offset, static_cast<std::size_t>(f.width));
    if (f.type == 'N' || f.type == 'F') {
        if (auto plain = plainDecimal(raw))
            return *plain;
        bool invalid = false;
        auto number = dbf::parseNumberText(raw, invalid);
        if (!number)
            return 0;
        if (invalid)
            throwNotFloat(fromTableText(*number, m_impl->header().codePage));
        return numberToDouble(*number);
    }
    std::string text = fromTableText(std::string(raw), m_impl->header().codePage);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (text.empty())
        return 0;
    auto value = parseFloatText(text);
    if (!value)
        throwNotFloat(text);
    return *value;
}

void TableWriter::post()
{
    m_impl->requireRecord();
    m_impl->posted += m_impl->record;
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
