// SPDX-License-Identifier: MIT
// Purpose: enlazio-cli mostrar: prints a dBase table's fields and records in UTF-8, aligned or as CSV.
#include "cli/commands.h"
#include "cli/run_command.h"

#include "text/codepage.h"
#include "outcome/counted.h"
#include "dbase/dbf_format.h"
#include "outcome/error.h"
#include "platform/windows_paths.h"
#include "platform/utf8_path.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace enlazio::cli {
namespace {

// Shown alone with every usage error, and followed by kMostrarHelp for --help.
constexpr const char* kMostrarUsage = "uso: enlazio-cli mostrar TABLA [--exchange DIR] [--csv]\n";

constexpr const char* kMostrarHelp =
    "\n"
    "Muestra los campos (nombre, tipo, ancho) y los registros de una tabla dBase en UTF-8.\n"
    "\n"
    "  TABLA           nombre de una tabla de la carpeta de intercambio (SOLUC)\n"
    "                  o ruta de un archivo .DBF\n"
    "  --exchange DIR  carpeta de intercambio en lugar de C:\\ATEMP\n"
    "  --csv           solo una línea con los nombres de los campos y una por registro,\n"
    "                  en CSV (RFC 4180); los registros borrados no salen\n"
    "  --help          esta ayuda\n"
    "  --version       versión del programa\n"
    "\n"
    "Estado de salida: 0 mostrada, 1 no se puede leer la tabla, 2 uso incorrecto.\n";

// Binds the command name and its short usage line, so each rejection in the parser below is a
// single call with a message.
int usageError(const std::string& message)
{
    return cli::usageError("mostrar", kMostrarUsage, message);
}

// The comparison ignores ASCII case, so T.DBF, t.dbf and t.Dbf all match; any name shorter than
// four bytes never does.
bool endsWithDbf(std::string_view s)
{
    return s.size() >= 4 && equalsIgnoringAsciiCase(s.substr(s.size() - 4), ".dbf");
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so each code point counts as
// one column: "Año" is four bytes but has width 3. Wide or combining characters get no special
// treatment.
std::size_t displayWidth(const std::string& utf8)
{
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The code page line: the one the texts are shown in, and where it comes from; a driver that
// names none this system converts leaves the default, and the line says so.
std::string codePageLine(const dbf::Header& h)
{
    std::string driver = "controlador de idioma " + dbf::hexByte(h.languageDriver);
    if (!h.driverName.empty())
        driver += ", " + h.driverName;
    const std::string shown = "Página de códigos: " + codePageName(h.codePage);
    // Only when the driver's own code page is the one in use is the driver named as its source; in
    // every other case the default is in use, and one of three reasons follows.
    if (h.driverCodePage && *h.driverCodePage == h.codePage)
        return shown + " (" + driver + ")\n";
    const std::string fallback = shown + ", la predeterminada: ";
    if (h.driverCodePage)
        return fallback + "el " + driver + " pide " + codePageName(*h.driverCodePage)
            + ", que este sistema no convierte\n";
    // A driver byte of zero with no driver name means the header names no driver at all. A nonzero
    // byte without a known code page instead falls through to "desconocido".
    if (h.languageDriver == 0 && h.driverName.empty())
        return fallback + "la tabla no tiene controlador de idioma\n";
    return fallback + "el " + driver + " es desconocido\n";
}

// A value as the viewer shows it: text decoded from the table's code page, the rest as read.
std::string displayText(const dbf::Value& value, CodePage cp)
{
    return value.kind == dbf::Value::Kind::Text ? codePageToUtf8(value.text, cp) : value.text;
}

std::string csvField(const std::string& text)
{
    // A field is quoted only if it holds a comma, a quote, CR or LF. Inside the quotes each quote
    // is doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    quoted += '"';
    return quoted;
}

// In the aligned listing a line break inside a value would break the columns.
std::string oneLine(std::string text)
{
    // Every byte below 0x20, tabs included, becomes a space. Bytes of multibyte UTF-8 sequences
    // are all 0x80 or above, so they are left untouched.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return text;
}

// Builds the whole CSV in memory and writes it with one fwrite. The header row converts field
// names through the same code page as the values, and every line ends in CRLF.
void printCsv(const dbf::Reader& table)
{
    const dbf::Header& h = table.header();
    std::string out;
    for (std::size_t f = 0; f < h.fields.size(); ++f) {
        if (f > 0)
            out += ',';
        out += csvField(codePageToUtf8(h.fields[f].name, h.codePage));
    }
    out += "\r\n";
    for (std::size_t r = 0; r < table.recordCount(); ++r) {
        if (table.isDeleted(r))
            continue;
        for (std::size_t f = 0; f < h.fields.size(); ++f) {
            if (f > 0)
                out += ',';
            out += csvField(displayText(table.value(r, f), h.codePage));
        }
        out += "\r\n";
    }
    // The write is not checked here; cmdMostrar catches a failed or short output afterwards
    // through fflush and ferror.
    std::fwrite(out.data(), 1, out.size(), stdout);
}

// Prints a header block (path, version, code page, live record count), then the field table, then
// the records in aligned columns. Deleted records are counted first so that the count and the
// columns leave them out.
void printListing(const dbf::Reader& table, const std::string& shownPath)
{
    const dbf::Header& h = table.header();
    std::size_t deleted = 0;
    for (std::size_t r = 0; r < table.recordCount(); ++r)
        deleted += table.isDeleted(r) ? 1 : 0;

    std::string out;
    out += "Tabla: " + shownPath + "\n";
    out += "Versión: " + dbf::hexByte(h.version) + " (" + dbf::versionName(h.version) + ")\n";
    out += codePageLine(h);
    out += "Registros: " + std::to_string(table.recordCount() - deleted);
    if (deleted > 0)
        out += " (y " + counted(deleted, "borrado, que no se muestra)", "borrados, que no se muestran)");
    out += "\n\n";

    std::vector<std::string> names;
    // Starts at 5, the width of the heading "Campo", so the field-name column is never narrower
    // than its title.
    std::size_t nameWidth = 5;
    for (const dbf::Field& f : h.fields) {
        names.push_back(oneLine(codePageToUtf8(f.name, h.codePage)));
        nameWidth = std::max(nameWidth, displayWidth(names.back()));
    }
    // Measures in code points through displayWidth and never truncates: a text already as wide as
    // the column, or wider, comes back unchanged.
    auto pad = [](std::string s, std::size_t width, bool right) {
        std::size_t w = displayWidth(s);
        if (w >= width)
            return s;
        return right ? std::string(width - w, ' ') + s : s + std::string(width - w, ' ');
    };
    out += pad("Campo", nameWidth, false) + "  Tipo  Ancho\n";
    for (std::size_t i = 0; i < h.fields.size(); ++i) {
        const dbf::Field& f = h.fields[i];
        std::string width = std::to_string(f.width);
        // A field with decimals shows both numbers, for example 8,2 for width 8 with 2 decimals.
        if (f.decimals > 0)
            width += "," + std::to_string(f.decimals);
        // The type column is padded to 4, the width of the heading "Tipo".
        out += pad(names[i], nameWidth, false) + "  " + pad(std::string(1, f.type), 4, false) + "  " + width + "\n";
    }
    if (h.fields.empty())
        out += "(sin campos)\n";

    std::vector<std::vector<std::string>> cells;
    std::vector<std::vector<bool>> rightAligned;
    std::vector<std::size_t> widths;
    // Each data column starts as wide as its field name and grows to the widest value shown under
    // it.
    for (const std::string& name : names)
        widths.push_back(displayWidth(name));
    for (std::size_t r = 0; r < table.recordCount(); ++r) {
        if (table.isDeleted(r))
            continue;
        std::vector<std::string> row;
        std::vector<bool> right;
        for (std::size_t f = 0; f < h.fields.size(); ++f) {
            dbf::Value v = table.value(r, f);
            row.push_back(oneLine(displayText(v, h.codePage)));
            // Number values are right-aligned; every other kind is left-aligned.
            right.push_back(v.kind == dbf::Value::Kind::Number);
            widths[f] = std::max(widths[f], displayWidth(row.back()));
        }
        cells.push_back(std::move(row));
        rightAligned.push_back(std::move(right));
    }
    // With no fields there are no columns to print, so output ends after the field table, whose
    // "(sin campos)" line already says why.
    if (h.fields.empty()) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        return;
    }

    auto line = [&](const std::vector<std::string>& row, const std::vector<bool>& right) {
        std::string text;
        for (std::size_t f = 0; f < row.size(); ++f) {
            if (f > 0)
                text += "  ";
            text += pad(row[f], widths[f], right[f]);
        }
        // Strips the padding that a left-aligned last column would leave at the end of the line.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text + "\n";
    };
    out += "\n";
    // The heading row and the dash rule use the same widths as the data and are left-aligned, so
    // they line up with every record.
    out += line(names, std::vector<bool>(names.size(), false));
    std::vector<std::string> rules;
    for (std::size_t w : widths)
        rules.emplace_back(w, '-');
    out += line(rules, std::vector<bool>(rules.size(), false));
    for (std::size_t i = 0; i < cells.size(); ++i)
        out += line(cells[i], rightAligned[i]);
    if (cells.empty())
        out += "(sin registros)\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
}

} // namespace

// Parses the arguments, resolves the table name to a file, prints it as a listing or as CSV, and
// returns kExitOk, kExitFailed or the usage-error status.
int cmdMostrar(const std::vector<std::string>& args)
{
    std::optional<std::string> table;
    std::optional<std::string> exchange;
    bool csv = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help or version is handled as soon as it is reached, before any later argument is
        // checked.
        if (printsHelpOrVersion(arg, std::string(kMostrarUsage) + kMostrarHelp))
            return kExitOk;
        if (arg == "--csv") {
            csv = true;
        } else if (isExchangeOption(arg)) {
            if (exchange)
                return usageError("--exchange aparece dos veces");
            std::string dir;
            std::string problem;
            // The folder and any problem with it come back through dir and problem; i is passed so
            // the folder can be read from the arguments that follow.
            if (!takeExchange(args, i, dir, problem))
                return usageError(problem);
            exchange = dir;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("opción desconocida '" + arg + "'");
        } else if (table) {
            return usageError("sobra el argumento '" + arg + "'");
        } else {
            table = arg;
        }
    }
    // An empty argument counts as no table at all.
    if (!table || table->empty())
        return usageError("falta la tabla");

    std::filesystem::path file;
    // A name with a folder part, or an existing .DBF file here, is that file; anything
    // else names a table of the exchange folder, whatever the letter case of its file.
    if (table->find_first_of("/\\") != std::string::npos) {
        file = resolveWindowsPath(*table);
    } else if (endsWithDbf(*table) && fileExists(pathFromUtf8(*table))) {
        file = pathFromUtf8(*table);
    } else {
        // SOLUC becomes SOLUC.DBF; a name that already ends in .dbf is kept as typed, and
        // findCaseInsensitive then matches it whatever its case.
        const std::string fileName = endsWithDbf(*table) ? *table : *table + ".DBF";
        const std::filesystem::path folder = exchange ? resolveWindowsPath(*exchange) : exchangeFolder();
        auto found = findCaseInsensitive(folder, fileName);
        if (!found) {
            std::fprintf(stderr, "enlazio-cli mostrar: No existe la tabla %s en la carpeta %s\n", fileName.c_str(),
                         utf8Path(folder).c_str());
            return kExitFailed;
        }
        file = *found;
    }

    // Errors of the program's own Error type are printed as they are, while any other exception is
    // prefixed with the file's path so the message names the table that failed.
    try {
        dbf::Reader reader = dbf::Reader::open(file);
        if (csv)
            printCsv(reader);
        else
            printListing(reader, utf8Path(file));
    } catch (const Error& e) {
        std::fprintf(stderr, "enlazio-cli mostrar: %s\n", e.what());
        return kExitFailed;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "enlazio-cli mostrar: %s: %s\n", utf8Path(file).c_str(), e.what());
        return kExitFailed;
    }
    // A listing cut short (a full disk, a closed pipe) is a failure, and says so.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "enlazio-cli mostrar: no se pudo escribir la salida: %s\n", std::strerror(errno));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace enlazio::cli
