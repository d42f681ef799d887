// SPDX-License-Identifier: MIT
// Purpose: where a conversion's records go: a table file, or the image of one in memory.
#pragma once

#include <string_view>

namespace enlazio {

// What a conversion does with a table: a record appended, its fields set (and a number read
// back as the field keeps it), then posted. Text is Windows-1252.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual void append() = 0; // a new record, every field empty; one in hand is posted first
    virtual void setText(std::string_view field, std::string_view ansiText) = 0; // cut to width
    virtual void setFloat(std::string_view field, double value) = 0;
    virtual double getFloat(std::string_view field) const = 0; // 0 when never set
    virtual void post() = 0; // stores the current record after the others
};

} // namespace enlazio
