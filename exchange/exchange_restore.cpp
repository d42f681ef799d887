// SPDX-License-Identifier: MIT
// Purpose: a copy of the exchange tables put back: every table checked and written beside its target, then each replaced whole.
#include "exchange/exchange_restore.h"

#include "exchange/exchange_lock.h"
#include "exchange/table_copy.h"
#include "platform/file_system.h"
#include "platform/utf8_path.h"
#include "platform/windows_paths.h"
#include "outcome/error.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace fs = std::filesystem;

namespace enlazio {

using table_copy::copyStream;
using table_copy::filesOfTables;
using table_copy::hasExtension;
using table_copy::openHeld;

std::vector<std::string> restoreBackup(const BackupInfo& backup, const fs::path& exchange,
                                       const fs::path& keepCurrentIn)
{
    const platform::FileStatus place = platform::fileSystem().status(exchange);
    if (place.type != platform::EntryType::Folder)
        throw Error(ErrorCode::BackupFailed, "No se puede restaurar la copia en " + utf8Path(exchange) + ": "
                                                 + (place.type == platform::EntryType::Unknown ? place.error.message()
                                                                                                : "no existe la carpeta"));
    const ExchangeRunLock lock(exchange);

    std::vector<std::string> tables;
    for (const std::string& file : backup.files) {
        const std::string table = tableOfFile(file);
        if (std::find(tables.begin(), tables.end(), table) == tables.end())
            tables.push_back(table);
    }
    std::vector<std::string_view> names(tables.begin(), tables.end());
    std::error_code ec;
    const std::vector<fs::path> present = filesOfTables(exchange, names, ec);
    if (ec)
        throw Error(ErrorCode::BackupFailed, "No se puede leer la carpeta " + utf8Path(exchange) + ": " + ec.message());

    // The file each copy goes to: the one of that name, else the one the timetable program
    // takes for it (another letter case), else a new one.
    const auto targetOf = [&](const std::string& file) {
        for (const fs::path& entry : present)
            if (utf8Path(entry.filename()) == file)
                return entry;
        for (const fs::path& entry : present)
            if (equalsIgnoringAsciiCase(utf8Path(entry.filename()), file))
                return entry;
        return exchange / pathFromUtf8(file);
    };
    const auto unchanged = [&](const std::string& what) {
        return what + "; no se ha cambiado ninguna tabla";
    };

    // Everything is checked and written beside its target before the first table is replaced.
    std::vector<std::unique_ptr<dbf::Stream>> held;
    std::vector<std::pair<fs::path, std::unique_ptr<platform::ReplacingFile>>> staged;
    std::vector<fs::path> stale;
    for (const fs::path& file : present) {
        bool isHeld = false;
        std::string reason;
        if (std::unique_ptr<dbf::Stream> stream = openHeld(file, isHeld, reason))
            held.push_back(std::move(stream));
        else if (isHeld)
            throw Error(ErrorCode::TableLocked, unchanged("No se puede restaurar la copia: " + utf8Path(file) + " "
                                                          + reason));
        bool restored = false;
        for (const std::string& copied : backup.files)
            restored = restored || targetOf(copied) == file;
        // An index the copy does not hold belongs to tables written since; the timetable
        // program would read the restored table through it.
        if (!restored && hasExtension(utf8Path(file.filename()), ".MDX"))
            stale.push_back(file);
    }
    for (const std::string& copied : backup.files) {
        const fs::path source = backup.folder / pathFromUtf8(copied);
        const fs::path target = targetOf(copied);
        bool isHeld = false;
        std::string reason;
        std::unique_ptr<dbf::Stream> stream = openHeld(source, isHeld, reason);
        if (!stream)
            throw Error(ErrorCode::BackupFailed, unchanged("No se puede leer la copia " + utf8Path(source) + ": "
                                                           + (reason.empty() ? "no existe" : reason)));
        auto out = std::make_unique<platform::ReplacingFile>(target);
        if (!out->opened() || !copyStream(*stream, *out, reason) || !out->sync())
            throw Error(ErrorCode::BackupFailed, unchanged("No se puede restaurar " + utf8Path(target) + ": "
                                                           + (reason.empty() ? out->reason() : reason)));
        staged.emplace_back(target, std::move(out));
    }
    // Windows replaces no file that a handle holds, ours included; the run lock keeps other
    // runs of the tool out meanwhile.
    held.clear();
    // The tables as they are now, kept like an export's, once the copy being restored has
    // been read whole (keeping only the last copies may remove it).
    backupExchangeTables(exchange, pathFromUtf8("antes de restaurar " + utf8Path(backup.folder.filename())), names,
                         keepCurrentIn);
    std::vector<std::string> done;
    for (auto& [target, out] : staged) {
        if (!out->commit()) {
            std::string message = "No se puede restaurar " + utf8Path(target) + ": " + out->reason();
            if (!done.empty()) {
                message += "; ya restaurados:";
                for (const std::string& file : done)
                    message += " " + file;
            }
            throw Error(ErrorCode::BackupFailed, message);
        }
        done.push_back(utf8Path(target.filename()));
    }
    for (const fs::path& index : stale) {
        platform::IoError ignored;
        platform::fileSystem().remove(index, ignored);
    }
    return tables;
}

} // namespace enlazio
