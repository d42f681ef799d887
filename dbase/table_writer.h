// SPDX-License-Identifier: MIT
// Purpose: a conversion's own table object: records appended to a table made empty for it, stored a run at a time.
#pragma once

#include "dbase/record_sink.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace enlazio {

// A conversion's own table object: opened on a table made by createTable, appends records.
// Text passed in and out is Windows-1252. Posted records are stored a run at a time, and
// all of them by close() or the destructor; the header's record count follows right after
// every run stored, so a run that stops half-way leaves a valid table holding every
// record posted before (a failing write: every record before the one that failed).
class TableWriter final : public RecordSink {
public:
    TableWriter(std::filesystem::path folder, std::string name);
    // Writes the table NAME of folder while it lives under another file's name (the new table
    // being filled beside the old one); messages name it as NAME.DBF of folder.
    TableWriter(std::filesystem::path folder, std::string name, std::filesystem::path file);
    ~TableWriter() override; // closes
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    void open();                    // no-op when open
    void append() override;         // a new record, every field empty, becomes current
    void setText(std::string_view field, std::string_view ansiText) override; // cut to width; empty stays empty
    void setFloat(std::string_view field, double value) override;
    void setInteger(std::string_view field, std::int32_t value); // a numeric field, as N(11,0) keeps it
    double getFloat(std::string_view field) const override; // as stored in the current record; 0 when never set
    void post() override;           // stores the current record after the others
    void close();                   // stores what was posted and syncs it; no-op when closed
    std::size_t recordCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace enlazio
