// SPDX-License-Identifier: MIT
// Purpose: the copies of the exchange tables kept before each export, listed and put back.
#include "exchange/exchange_backup.h"

#include "dbase/dbf_format.h"
#include "exchange/exchange_tables.h"
#include "report/error.h"
#include "exchange/exchange_lock.h"
#include "platform/windows_paths.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/user_data.h"
#include "platform/utf8_path.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>

namespace fs = std::filesystem;

namespace enlazio {
namespace {

constexpr std::size_t kCopyChunk = 1 << 20;
constexpr std::size_t kLabelBytes = 40;

bool hasExtension(std::string_view name, std::string_view extension)
{
    return name.size() > extension.size()
        && equalsIgnoringAsciiCase(name.substr(name.size() - extension.size()), extension);
}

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

// Where a table of this name lives in the exchange folder: the files whose names differ
// from NAME.DBF or NAME.MDX only in letter case, as the timetable program sees them.
std::vector<fs::path> filesOfTables(const fs::path& folder, std::span<const std::string_view> tables,
                                    std::error_code& ec)
{
    std::vector<fs::path> found;
    for (std::string_view table : tables) {
        const TableFiles files = findTableFiles(folder, table, ec);
        if (ec)
            break;
        found.insert(found.end(), files.tables.begin(), files.tables.end());
        found.insert(found.end(), files.indexes.begin(), files.indexes.end());
    }
    return found;
}

// Opens a table file as the tables are opened (on Windows unshared), and takes the lock the
// tool's own runs take (elsewhere): nullptr when the file is gone, held set when another
// program has it.
std::unique_ptr<dbf::Stream> openHeld(const fs::path& file, bool& held, std::string& reason)
{
    held = false;
    dbf::IoError error;
    std::unique_ptr<dbf::Stream> stream = dbf::osFileSystem().open(file, dbf::OpenMode::Read, error);
    if (!stream) {
        held = error.inUse;
        if (!error.notFound)
            reason = error.inUse ? "está abierta en otro programa" : error.reason;
        return nullptr;
    }
    if (!stream->tryLockExclusive()) {
        held = true;
        reason = "está abierta en otro programa";
        return nullptr;
    }
    return stream;
}

// The whole of stream into out; false with reason on failure.
bool copyStream(dbf::Stream& stream, platform::ReplacingFile& out, std::string& reason)
{
    const std::optional<std::uint64_t> size = stream.size();
    if (!size) {
        reason = stream.lastError();
        return false;
    }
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

bool writeText(const fs::path& file, const std::string& text, std::string& reason)
{
    platform::ReplacingFile out(file);
    if (!out.opened() || !out.write(text.data(), text.size()) || !out.commit()) {
        reason = out.reason();
        return false;
    }
    return true;
}

std::optional<std::string> readText(const fs::path& file)
{
    std::FILE* in = platform::openForReading(file);
    if (in == nullptr)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        text.append(buffer, got);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed)
        return std::nullopt;
    return text;
}

struct Origin {
    BackupInfo info;
    std::int64_t stamp = 0; // orders copies made within one second
};

std::optional<Origin> readOrigin(const fs::path& folder)
{
    const std::optional<std::string> text = readText(folder / kBackupOriginFileName);
    if (!text)
        return std::nullopt;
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

std::vector<Origin> listOrigins(const fs::path& root)
{
    std::vector<Origin> found;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = utf8Path(it->path().filename());
        std::error_code typeError;
        // Hidden folders are copies still being made (or left by a run that died).
        if (name.starts_with('.') || !it->is_directory(typeError))
            continue;
        if (std::optional<Origin> origin = readOrigin(it->path()))
            found.push_back(std::move(*origin));
    }
    std::sort(found.begin(), found.end(), [](const Origin& a, const Origin& b) {
        if (a.stamp != b.stamp)
            return a.stamp > b.stamp;
        return a.info.folder.filename() > b.info.folder.filename();
    });
    return found;
}

// A copy being made lives a few seconds; one begun a day ago was left by a run that died.
// Its age is read from its name (".20261212-194501-centro.4242.tmp"): the local time it began.
void removeAbandonedCopies(const fs::path& root, const std::tm& dayAgo)
{
    const std::string oldest = formatTime(dayAgo, "%Y%m%d-%H%M%S");
    std::vector<fs::path> abandoned;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = utf8Path(it->path().filename());
        std::error_code ignored;
        if (name.size() > oldest.size() + 1 && name.starts_with('.') && name.ends_with(".tmp")
            && name.compare(1, oldest.size(), oldest) < 0 && it->is_directory(ignored))
            abandoned.push_back(it->path());
    }
    for (const fs::path& folder : abandoned) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

void pruneBackups(const fs::path& root, const std::tm& dayAgo)
{
    removeAbandonedCopies(root, dayAgo);
    const std::vector<Origin> copies = listOrigins(root);
    for (std::size_t i = kBackupsKept; i < copies.size(); ++i) {
        // A copy that cannot be deleted now goes at a later export; the new one is complete.
        std::error_code ignored;
        fs::remove_all(copies[i].info.folder, ignored);
    }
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
    if (hasExtension(fileName, ".DBF") || hasExtension(fileName, ".MDX"))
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
    std::error_code ec;
    if (!fs::is_directory(exchange, ec))
        return std::nullopt; // the export says so in its own words
    const std::vector<fs::path> files = filesOfTables(exchange, tables, ec);
    const auto failed = [&](const std::string& reason) {
        return Error(ErrorCode::BackupFailed, "No se puede hacer la copia de las tablas de " + utf8Path(exchange)
                                                  + " en " + utf8Path(root) + ": " + reason
                                                  + "; no se ha cambiado ninguna tabla");
    };
    if (ec)
        throw failed("no se puede leer la carpeta de intercambio: " + reasonOf(ec));
    if (files.empty())
        return std::nullopt;

    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const std::tm local = *std::localtime(&seconds);
    const std::string name = formatTime(local, "%Y%m%d-%H%M%S") + "-" + documentLabel(document);

    fs::create_directories(root, ec);
    if (ec)
        throw failed(reasonOf(ec));
    const fs::path partial = root / pathFromUtf8("." + name + "." + platform::processTag() + ".tmp");
    fs::remove_all(partial, ec); // left by a run of ours that died
    if (!fs::create_directory(partial, ec) || ec)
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
            std::unique_ptr<dbf::Stream> stream = openHeld(file, held, reason);
            if (!stream) {
                if (reason.empty())
                    continue; // gone since the folder was read
                throw failed(utf8Path(file) + " " + reason);
            }
            platform::ReplacingFile copy(partial / file.filename());
            if (!copy.opened() || !copyStream(*stream, copy, reason) || !copy.commit())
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
            if (fs::exists(candidate, ec))
                continue;
            fs::rename(partial, candidate, ec);
            if (!ec)
                complete = candidate;
            else if (attempt >= 100 || !fs::exists(candidate))
                throw failed(reasonOf(ec));
        }
        const std::time_t dayAgo = seconds - 24 * 60 * 60;
        pruneBackups(root, *std::localtime(&dayAgo));
        return complete;
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(partial, ignored);
        throw;
    }
}

std::vector<BackupInfo> listBackups(const fs::path& root)
{
    std::vector<BackupInfo> copies;
    for (Origin& origin : listOrigins(root))
        copies.push_back(std::move(origin.info));
    return copies;
}

std::vector<std::string> restoreBackup(const BackupInfo& backup, const fs::path& exchange,
                                       const fs::path& keepCurrentIn)
{
    std::error_code ec;
    if (!fs::is_directory(exchange, ec))
        throw Error(ErrorCode::BackupFailed, "No se puede restaurar la copia en " + utf8Path(exchange)
                                                 + ": no existe la carpeta");
    const ExchangeRunLock lock(exchange);

    std::vector<std::string> tables;
    for (const std::string& file : backup.files) {
        const std::string table = tableOfFile(file);
        if (std::find(tables.begin(), tables.end(), table) == tables.end())
            tables.push_back(table);
    }
    std::vector<std::string_view> names(tables.begin(), tables.end());
    const std::vector<fs::path> present = filesOfTables(exchange, names, ec);
    if (ec)
        throw Error(ErrorCode::BackupFailed, "No se puede leer la carpeta " + utf8Path(exchange) + ": " + reasonOf(ec));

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
        dbf::IoError ignored;
        dbf::osFileSystem().remove(index, ignored);
    }
    return tables;
}

} // namespace enlazio
