// SPDX-License-Identifier: MIT
// Purpose: the exchange tables as files: every spelling of a table's files found, and a table rebuilt empty in place.
#include "exchange/exchange_tables.h"

#include "dbase/dbf_format.h"
#include "dbase/table_record.h"
#include "dbase/table_values.h"
#include "platform/file_system.h"
#include "platform/utf8_path.h"
#include "platform/windows_paths.h"
#include "platform/work_file.h"
#include "outcome/error.h"

#include <algorithm>
#include <memory>
#include <optional>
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

namespace {

bool hasSuffixIgnoringCase(std::string_view name, std::string_view suffix)
{
    return name.size() >= suffix.size() && equalsIgnoringAsciiCase(name.substr(name.size() - suffix.size()), suffix);
}

// A work file of a table or its index (work_file.h): a table being rebuilt, or a table or
// index being put back from a copy, what a run writes into the folder before it is named.
bool isWorkFileOfATable(std::string_view name)
{
    const std::optional<platform::WorkFile> work = platform::parseWorkFileName(name);
    return work && (hasSuffixIgnoringCase(work->target, ".DBF") || hasSuffixIgnoringCase(work->target, ".MDX"));
}

} // namespace

void rebuildTable(const fs::path& folder, std::string_view name, const TableLayout& layout,
                  const std::function<void(const fs::path& fresh)>& fill)
{
    const std::string base = baseName(name);
    const fs::path target = folder / (base + ".DBF");
    const platform::FileStatus place = platform::fileSystem().status(folder);
    if (place.type == platform::EntryType::Unknown)
        throw Error(ErrorCode::TableIo, "No se puede crear la tabla " + utf8Path(target) + ": " + place.error.message());
    if (place.type != platform::EntryType::Folder)
        throw Error(ErrorCode::TableIo,
                    "No se puede crear la tabla " + utf8Path(target) + ": no existe la carpeta " + utf8Path(folder));

    const std::vector<dbf::FieldDescriptor> descriptors = fieldDescriptors(layout);

    // Every spelling of NAME.DBF and NAME.MDX is the same file to the timetable program.
    std::error_code ec;
    const auto [tables, indexes] = findTableFiles(folder, base, ec);
    if (ec)
        throw Error(ErrorCode::TableIo, "No se puede leer la carpeta " + utf8Path(folder) + ": " + ec.message());

    // A table file made read-only stays as it is, as the timetable program's engine would
    // leave it, rather than be replaced (the folder's permission would allow that).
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
    const auto removeOld = [&](const fs::path& file) {
        dbf::IoError error;
        if (io.remove(file, error))
            return;
        if (error.inUse)
            throw heldElsewhere(file);
        throw Error(ErrorCode::TableIo, "No se puede borrar " + utf8Path(file) + ": " + error.reason);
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
    // Where names ignore letter case, NAME.DBF may be the old table under another spelling
    // ("asignomt.dbf"). A rename over it keeps that spelling on some systems, so it goes first
    // and the new table takes NAME.DBF: only then is there a moment without the table.
    std::vector<fs::path> otherSpellings;
    for (const fs::path& table : tables)
        if (table != target && platform::sameFile(table, target))
            otherSpellings.push_back(table);
    // The new table is written whole beside the old one and put in its place in one step:
    // a failure (a full disk) or a run that dies on the way leaves the old table as it was.
    const fs::path fresh = folder / pathFromUtf8(platform::workFileName(base + ".DBF"));
    try {
        dbf::createFile(fresh, descriptors, kAnsiLanguageDriver, io, utf8Path(target));
        fill(fresh);
        // Let go just before the rename: Windows replaces no file that a handle holds, ours
        // included. The run's lock on the exchange folder keeps other runs of the tool out.
        held.clear();
        for (const fs::path& table : otherSpellings)
            removeOld(table);
        dbf::IoError error;
        if (!io.replace(fresh, target, error)) {
            if (error.inUse)
                throw heldElsewhere(target);
            throw Error(ErrorCode::TableIo, "No se puede crear la tabla " + utf8Path(target) + ": " + error.reason);
        }
    } catch (...) {
        dbf::IoError ignored;
        io.remove(fresh, ignored);
        throw;
    }
    // Files of other spellings that are files of their own (where names keep letter case) and
    // the old index go once the new table is in place, so that no moment leaves the timetable
    // program without the table.
    for (const auto& group : {tables, indexes})
        for (const fs::path& file : group)
            if (file != target && std::find(otherSpellings.begin(), otherSpellings.end(), file) == otherSpellings.end()
                && !platform::sameFile(file, target))
                removeOld(file);
}

void createTable(const fs::path& folder, std::string_view name, const TableLayout& layout)
{
    rebuildTable(folder, name, layout, [](const fs::path&) {});
}

void removeAbandonedTableFiles(const fs::path& folder)
{
    std::error_code ec;
    for (const platform::FolderEntry& it : platform::fileSystem().list(folder, ec)) {
        if (it.folder || !isWorkFileOfATable(utf8Path(it.path.filename())))
            continue;
        platform::IoError ignored; // one that cannot go now goes at a later run
        platform::fileSystem().remove(it.path, ignored);
    }
}

} // namespace enlazio
