// SPDX-License-Identifier: MIT
// Purpose: the copies of the exchange tables kept before each export: made whole in a hidden folder, named when complete, the last ones kept.
#include "exchange/exchange_backup.h"

#include "exchange/table_copy.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "platform/process_tag.h"
#include "platform/user_data.h"
#include "platform/utf8_path.h"
#include "platform/windows_paths.h"
#include "platform/work_file.h"
#include "outcome/error.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>

namespace fs = std::filesystem;

namespace enlazio {
namespace {

constexpr std::size_t kLabelBytes = 40;

// The document's name as part of a folder name that every system accepts: no separators,
// none of Windows' reserved characters, not hidden, not too long.
std::string documentLabel(const fs::path& document)
{
    std::string label = utf8Path(document.stem());
    for (char& c : label) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
            c = '_';
    }
    if (label.size() > kLabelBytes) {
        std::size_t cut = kLabelBytes;
        while (cut > 0 && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80)
            --cut; // not inside a UTF-8 sequence
        label.resize(cut);
    }
    while (!label.empty() && (label.back() == '.' || label.back() == ' '))
        label.pop_back(); // Windows drops them from a folder's name
    while (!label.empty() && label.front() == '.')
        label.erase(0, 1);
    return label.empty() ? "documento" : label;
}

std::string formatTime(const std::tm& time, const char* format)
{
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, format, &time);
    return std::string(text, length);
}

std::string reasonOf(const std::error_code& ec)
{
    return ec.message();
}

bool writeText(const fs::path& file, const std::string& text, std::string& reason)
{
    platform::ReplacingFile out(file);
    if (!out.opened() || !out.write(text.data(), text.size()) || !out.commit()) {
        reason = out.reason();
        return false;
    }
    return true;
}

struct Origin {
    BackupInfo info;
    std::int64_t stamp = 0; // orders copies made within one second
};

// A folder without its origin is no copy; one whose origin cannot be read says why in failure.
std::optional<Origin> readOrigin(const fs::path& folder, std::string& failure)
{
    platform::IoError error;
    const std::optional<std::string> text = platform::readWholeFile(folder / kBackupOriginFileName, error);
    if (!text) {
        if (!error.notFound && failure.empty())
            failure = utf8Path(folder / kBackupOriginFileName) + ": " + error.reason;
        return std::nullopt;
    }
    Origin origin;
    origin.info.folder = folder;
    bool hasExchange = false;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "hora") {
            origin.info.time = value;
        } else if (key == "carpeta") {
            origin.info.exchange = pathFromUtf8(value);
            hasExchange = !value.empty();
        } else if (key == "documento") {
            origin.info.document = pathFromUtf8(value);
        } else if (key == "marca") {
            origin.stamp = std::strtoll(std::string(value).c_str(), nullptr, 10);
        } else if (key == "tabla") {
            // A name with a separator is no file of this copy's.
            if (!value.empty() && value.find_first_of("/\\") == std::string_view::npos && value != "."
                && value != ".." && fileExists(folder / pathFromUtf8(value)))
                origin.info.files.emplace_back(value);
        }
    }
    if (!hasExchange)
        return std::nullopt;
    return origin;
}

// The copies under root, newest first. failure receives the first reason a copy could not be
// looked at (the folder unreadable, an origin that cannot be read): the list may lack it.
std::vector<Origin> listOrigins(const fs::path& root, std::string& failure)
{
    std::vector<Origin> found;
    std::error_code ec;
    for (const platform::FolderEntry& it : platform::fileSystem().list(root, ec)) {
        const std::string name = utf8Path(it.path.filename());
        // Hidden folders are copies still being made (or left by a run that died).
        if (name.starts_with('.') || !it.folder)
            continue;
        if (std::optional<Origin> origin = readOrigin(it.path, failure))
            found.push_back(std::move(*origin));
    }
    if (ec && ec != std::errc::no_such_file_or_directory && failure.empty())
        failure = utf8Path(root) + ": " + reasonOf(ec);
    std::sort(found.begin(), found.end(), [](const Origin& a, const Origin& b) {
        if (a.stamp != b.stamp)
            return a.stamp > b.stamp;
        return a.info.folder.filename() > b.info.folder.filename();
    });
    return found;
}

// A copy being made lives a few seconds; one begun a day ago, or by a process that is gone,
// was left by a run that died. Its work name says both: the copy's own name begins with the
// local time it began (".20261212-194501-centro.4242_1234567.tmp"), and the process is named
// as in every work file.
void removeAbandonedCopies(const fs::path& root, const std::tm& dayAgo)
{
    const std::string oldest = formatTime(dayAgo, "%Y%m%d-%H%M%S");
    std::vector<fs::path> abandoned;
    std::error_code ec;
    for (const platform::FolderEntry& it : platform::fileSystem().list(root, ec)) {
        if (!it.folder)
            continue;
        const std::optional<platform::WorkFile> work = platform::parseWorkFileName(utf8Path(it.path.filename()));
        if (!work || work->target.size() < oldest.size())
            continue;
        // The process that began it is gone, or it was begun too long ago to be alive.
        if (work->target.compare(0, oldest.size(), oldest) < 0 || !platform::processRunning(work->process))
            abandoned.push_back(it.path);
    }
    for (const fs::path& folder : abandoned) {
        std::error_code ignored;
        platform::fileSystem().removeAll(folder, ignored);
    }
}

void pruneBackups(const fs::path& root, const std::tm& dayAgo)
{
    removeAbandonedCopies(root, dayAgo);
    // A copy that cannot be looked at now is neither counted nor removed: the next export prunes.
    std::string failure;
    const std::vector<Origin> copies = listOrigins(root, failure);
    if (!failure.empty())
        return;
    // Each goes under a hidden name first, on the disk for good, before its files go: a copy
    // half removed is never listed. One that cannot go now goes at a later export (or, once
    // hidden, as one abandoned); the new one is complete.
    std::vector<fs::path> hidden;
    for (std::size_t i = kBackupsKept; i < copies.size(); ++i) {
        const fs::path folder = copies[i].info.folder;
        const fs::path work = root / pathFromUtf8(platform::workFileName(utf8Path(folder.filename())));
        std::error_code ec;
        platform::fileSystem().renameFolder(folder, work, ec);
        if (!ec)
            hidden.push_back(work);
    }
    platform::IoError error;
    if (hidden.empty() || !platform::fileSystem().syncFolder(root, error))
        return;
    for (const fs::path& folder : hidden) {
        std::error_code ignored;
        platform::fileSystem().removeAll(folder, ignored);
    }
}

// The creations, removals and renames made in folder reach the disk, or the copy fails.
template <typename Failed>
void syncFolder(const fs::path& folder, const Failed& failed)
{
    platform::IoError error;
    if (!platform::fileSystem().syncFolder(folder, error))
        throw failed(utf8Path(folder) + ": " + error.reason);
}

fs::path absoluteOr(const fs::path& path)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.lexically_normal();
}

} // namespace

fs::path backupFolder()
{
    const fs::path data = platform::userDataFolder();
    if (data.empty())
        throw Error(ErrorCode::BackupFailed,
                    "No se puede hacer la copia de las tablas: el sistema no indica la carpeta de datos del usuario;"
                    " no se ha cambiado ninguna tabla");
    return data / "copias";
}

std::string tableOfFile(std::string_view fileName)
{
    if (table_copy::hasExtension(fileName, ".DBF") || table_copy::hasExtension(fileName, ".MDX"))
        fileName.remove_suffix(4);
    std::string table(fileName);
    for (char& c : table)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return table;
}

std::optional<fs::path> backupExchangeTables(const fs::path& exchange, const fs::path& document,
                                             std::span<const std::string_view> tables, const fs::path& root)
{
    platform::FileSystem& system = platform::fileSystem();
    const auto failed = [&](const std::string& reason) {
        return Error(ErrorCode::BackupFailed, "No se puede hacer la copia de las tablas de " + utf8Path(exchange)
                                                  + " en " + utf8Path(root) + ": " + reason
                                                  + "; no se ha cambiado ninguna tabla");
    };
    const platform::FileStatus place = system.status(exchange);
    // A folder the system cannot tell about may hold tables: no table is touched without their copy.
    if (place.type == platform::EntryType::Unknown)
        throw failed("no se puede leer la carpeta de intercambio: " + reasonOf(place.error));
    if (place.type != platform::EntryType::Folder)
        return std::nullopt; // the export says so in its own words
    std::error_code ec;
    const std::vector<fs::path> files = table_copy::filesOfTables(exchange, tables, ec);
    if (ec)
        throw failed("no se puede leer la carpeta de intercambio: " + reasonOf(ec));
    if (files.empty())
        return std::nullopt;

    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const std::tm local = *std::localtime(&seconds);
    const std::string name = formatTime(local, "%Y%m%d-%H%M%S") + "-" + documentLabel(document);

    // The folders made for the copies reach the disk with the copy: a copy the power takes
    // with its folder is no copy of the tables replaced after it.
    std::vector<fs::path> made;
    for (fs::path at = root; at.has_relative_path() && !platform::exists(at); at = at.parent_path())
        made.push_back(at);
    system.createFolders(root, ec);
    if (ec)
        throw failed(reasonOf(ec));
    for (const fs::path& folder : made)
        syncFolder(folder.parent_path(), failed);
    const fs::path partial = root / pathFromUtf8(platform::workFileName(name));
    // Left by this process (a copy within the same second whose removal failed), or by an
    // earlier one of its number where the system tells no start.
    system.removeAll(partial, ec);
    if (!system.createFolder(partial, ec) || ec)
        throw failed(ec ? reasonOf(ec) : "no se puede crear " + utf8Path(partial));
    try {
        std::string origin = "hora=" + formatTime(local, "%Y-%m-%d %H:%M:%S") + "\n" + "carpeta="
                           + utf8Path(absoluteOr(exchange)) + "\n" + "documento=" + utf8Path(absoluteOr(document))
                           + "\n" + "marca="
                           + std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(
                                                now.time_since_epoch())
                                                .count())
                           + "\n";
        for (const fs::path& file : files) {
            bool held = false;
            std::string reason;
            std::unique_ptr<dbf::Stream> stream = table_copy::openHeld(file, held, reason);
            if (!stream) {
                if (reason.empty())
                    continue; // gone since the folder was read
                throw failed(utf8Path(file) + " " + reason);
            }
            platform::ReplacingFile copy(partial / file.filename());
            if (!copy.opened() || !table_copy::copyStream(*stream, copy, reason) || !copy.commit())
                throw failed("copiando " + utf8Path(file) + ": " + (reason.empty() ? copy.reason() : reason));
            origin += "tabla=" + utf8Path(file.filename()) + "\n";
        }
        std::string reason;
        if (!writeText(partial / kBackupOriginFileName, origin, reason))
            throw failed(reason);

        // Named only when complete; a name taken (two exports within a second) gets a number.
        fs::path complete;
        for (int attempt = 1; complete.empty(); ++attempt) {
            const fs::path candidate
                = root / pathFromUtf8(attempt == 1 ? name : name + "-" + std::to_string(attempt));
            if (platform::exists(candidate))
                continue;
            system.renameFolder(partial, candidate, ec);
            if (!ec)
                complete = candidate;
            else if (attempt >= 100 || !platform::exists(candidate))
                throw failed(reasonOf(ec));
        }
        // Its name on the disk before any table is replaced: the tables go only once the copy
        // of them is there for good.
        syncFolder(root, failed);
        const std::time_t dayAgo = seconds - 24 * 60 * 60;
        pruneBackups(root, *std::localtime(&dayAgo));
        return complete;
    } catch (...) {
        std::error_code ignored;
        system.removeAll(partial, ignored);
        throw;
    }
}

std::vector<BackupInfo> listBackups(const fs::path& root)
{
    std::vector<BackupInfo> copies;
    std::string failure;
    std::vector<Origin> origins = listOrigins(root, failure);
    // A list without a copy that is there would make another one the newest.
    if (!failure.empty())
        throw Error(ErrorCode::BackupFailed, "No se pueden leer las copias de las tablas: " + failure);
    for (Origin& origin : origins)
        copies.push_back(std::move(origin.info));
    return copies;
}

} // namespace enlazio
