// SPDX-License-Identifier: MIT
// Purpose: the exchange tables as files: every spelling of a table's files found, and a table rebuilt empty in place.
#include "exchange/exchange_tables.h"

#include "dbase/dbf_format.h"
#include "dbase/table_record.h"
#include "dbase/table_values.h"
#include "platform/file_system.h"
#include "platform/process_tag.h"
#include "platform/utf8_path.h"
#include "platform/windows_paths.h"
#include "report/error.h"

#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace enlazio {

using table_values::baseName;

TableFiles findTableFiles(const fs::path& folder, std::string_view name, std::error_code& ec)
{
    const std::string base = baseName(name);
    TableFiles found;
    for (const platform::FolderEntry& it : platform::fileSystem().list(folder, ec)) {
        const std::string entry = utf8Path(it.path.filename());
        if (equalsIgnoringAsciiCase(entry, base + ".DBF"))
            found.tables.push_back(it.path);
        else if (equalsIgnoringAsciiCase(entry, base + ".MDX"))
            found.indexes.push_back(it.path);
    }
    return found;
}

void createTable(const fs::path& folder, std::string_view name, const TableLayout& layout)
{
    const std::string base = baseName(name);
    const fs::path target = folder / (base + ".DBF");
    if (!platform::isFolder(folder))
        throw Error(ErrorCode::TableIo,
                    "No se puede crear la tabla " + utf8Path(target) + ": no existe la carpeta " + utf8Path(folder));

    const std::vector<dbf::FieldDescriptor> descriptors = fieldDescriptors(layout);

    // Every spelling of NAME.DBF and NAME.MDX is the same file to the timetable program.
    std::error_code ec;
    const auto [tables, indexes] = findTableFiles(folder, base, ec);
    if (ec)
        throw Error(ErrorCode::TableIo, "No se puede leer la carpeta " + utf8Path(folder) + ": " + ec.message());

    // A table file made read-only stays as it is, as the timetable program's engine would
    // leave it, rather than be deleted (the folder's permission would allow that).
    dbf::FileSystem& io = dbf::fileSystem();
    for (const fs::path& table : tables) {
        if (io.isReadOnly(table))
            throw Error(ErrorCode::TableIo, "No se puede crear la tabla " + utf8Path(target) + ": " + utf8Path(table)
                                                + " es de solo lectura");
    }
    const auto heldElsewhere = [&](const fs::path& table) {
        return Error(ErrorCode::TableLocked, "No se puede crear la tabla " + utf8Path(target) + ": " + utf8Path(table)
                                                 + " está abierta en otro programa");
    };
    std::vector<std::unique_ptr<dbf::Stream>> held;
    for (const fs::path& table : tables) {
        dbf::IoError error;
        if (auto stream = io.open(table, dbf::OpenMode::Read, error)) {
            if (!stream->tryLockExclusive())
                throw heldElsewhere(table);
            held.push_back(std::move(stream));
        } else if (error.inUse) {
            throw heldElsewhere(table);
        }
    }
    // The new table is written beside the old one first, so that a table that cannot be
    // written (a full disk) leaves the old one as it was instead of nothing.
    const fs::path fresh = folder / ("." + base + ".DBF." + platform::processTag() + ".nueva");
    dbf::createFile(fresh, descriptors, kAnsiLanguageDriver, io, utf8Path(target));
    // Let go just before the old files go: Windows deletes no file that a handle holds, ours
    // included. The run's lock on the exchange folder keeps other runs of the tool out.
    held.clear();
    try {
        for (const auto& group : {tables, indexes})
            for (const fs::path& file : group) {
                dbf::IoError error;
                if (!io.remove(file, error)) {
                    if (error.inUse)
                        throw heldElsewhere(file);
                    throw Error(ErrorCode::TableIo, "No se puede borrar " + utf8Path(file) + ": " + error.reason);
                }
            }
        dbf::IoError error;
        if (!io.replace(fresh, target, error))
            throw Error(ErrorCode::TableIo, "No se puede crear la tabla " + utf8Path(target) + ": " + error.reason);
    } catch (...) {
        dbf::IoError ignored;
        io.remove(fresh, ignored);
        throw;
    }
}

} // namespace enlazio
