// SPDX-License-Identifier: MIT
// Purpose: a table's files read whole for a copy or a restore: found in any letter case, opened as the tables are, copied into a replacing file.
#include "exchange/table_copy.h"

#include "exchange/exchange_tables.h"
#include "platform/windows_paths.h"

#include <algorithm>
#include <cstdint>

namespace fs = std::filesystem;

namespace enlazio::table_copy {
namespace {

// Each read and write moves at most 1 << 20 bytes (1 MiB), so memory stays bounded whatever the
// file's size.
constexpr std::size_t kCopyChunk = 1 << 20;

} // namespace

bool hasExtension(std::string_view name, std::string_view extension)
{
    // The strict > rejects a bare extension: ".DBF" alone, four characters against four, is false,
    // while "A.DBF" is true.
    return name.size() > extension.size()
        && equalsIgnoringAsciiCase(name.substr(name.size() - extension.size()), extension);
}

std::vector<fs::path> filesOfTables(const fs::path& folder, std::span<const std::string_view> tables,
                                    std::error_code& ec)
{
    std::vector<fs::path> found;
    for (std::string_view table : tables) {
        const TableFiles files = findTableFiles(folder, table, ec);
        // The first folder error stops the loop: ec keeps it, and found keeps the files of the
        // tables before, without those of the failing one.
        if (ec)
            break;
        found.insert(found.end(), files.tables.begin(), files.tables.end());
        found.insert(found.end(), files.indexes.begin(), files.indexes.end());
    }
    return found;
}

std::unique_ptr<dbf::Stream> openHeld(const fs::path& file, bool& held, std::string& reason)
{
    held = false;
    dbf::IoError error;
    std::unique_ptr<dbf::Stream> stream = dbf::fileSystem().open(file, dbf::OpenMode::Read, error);
    if (!stream) {
        // Not found leaves held false and reason untouched; in use sets held with the same message
        // as a refused lock, so a caller treats both alike.
        held = error.inUse;
        if (!error.notFound)
            reason = error.inUse ? "está abierta en otro programa" : error.reason;
        return nullptr;
    }
    // An open can succeed while another run of the tool holds the file; the exclusive lock catches
    // that, and returning nullptr drops the stream.
    if (!stream->tryLockExclusive()) {
        held = true;
        reason = "está abierta en otro programa";
        return nullptr;
    }
    return stream;
}

bool copyStream(dbf::Stream& stream, platform::ReplacingFile& out, std::string& reason)
{
    const std::optional<std::uint64_t> size = stream.size();
    if (!size) {
        reason = stream.lastError();
        return false;
    }
    // The buffer is the smaller of the size and one chunk: a 300-byte file gets 300 bytes, and a
    // 2.5 MiB file gets 1 MiB, filled 1, 1, then 0.5 MiB. An empty file never enters the loop and
    // returns true.
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(*size, kCopyChunk)));
    for (std::uint64_t offset = 0; offset < *size;) {
        const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(*size - offset, kCopyChunk));
        if (!stream.readAt(offset, buffer.data(), chunk)) {
            reason = stream.lastError();
            return false;
        }
        if (!out.write(buffer.data(), chunk)) {
            reason = out.reason();
            return false;
        }
        offset += chunk;
    }
    return true;
}

} // namespace enlazio::table_copy
