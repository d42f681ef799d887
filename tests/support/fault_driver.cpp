// SPDX-License-Identifier: MIT
// Purpose: test program: enlazio-cli's commands, and the window's Aularis.ini write, over a file system that fails, ends the process or cuts the power at the Nth operation.
//
//   enlazio-fallos ORDEN [argumentos]               as enlazio-cli
//   enlazio-fallos ini ARCHIVO SECCION CLAVE VALOR  the window's write of one key of Aularis.ini
//   enlazio-fallos lote LISTA                       every line of LISTA, one after another, in this
//                                                   process: the user's data folder, a tab, then
//                                                   the arguments separated by tabs; after each,
//                                                   "fin de la orden: estado K" on standard error
//
// ENLAZIO_FALLO picks the fault: "error:N" fails the Nth file operation, "caida:N" ends the
// process at it (status 86), "corte:N:SEMILLA" cuts the power there: the process ends (status
// 86) and the disk is left in the state the seed picks of those a real one could hold (0: all
// that was not synced lost); unset, every operation passes. ENLAZIO_FALLO_REGISTRO names a file
// that receives every operation, one a line. The count of operations is told on standard error
// at the end ("operaciones de archivo: K"). ENLAZIO_FALLOS_DATOS, when set, becomes the user's
// data folder (where the copies go): under Wine a Windows program cannot be given LOCALAPPDATA.
#include "faulty_file_system.h"

#include "app/form/ini_file.h"
#include "cli/commands.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/utf8_path.h"
#include "outcome/error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace enlazio;

namespace {

bool parseFault(const char* text, testutil::Fault& fault, std::uint64_t& at, std::uint64_t& seed)
{
    fault = testutil::Fault::None;
    at = 0;
    seed = 0;
    if (text == nullptr || *text == '\0')
        return true;
    const std::string choice(text);
    const std::size_t colon = choice.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string kind = choice.substr(0, colon);
    if (kind == "error")
        fault = testutil::Fault::Error;
    else if (kind == "caida")
        fault = testutil::Fault::Crash;
    else if (kind == "corte")
        fault = testutil::Fault::PowerCut;
    else
        return false;
    char* end = nullptr;
    at = std::strtoull(choice.c_str() + colon + 1, &end, 10);
    if (fault == testutil::Fault::PowerCut && *end == ':')
        seed = std::strtoull(end + 1, &end, 10);
    return *end == '\0' && at > 0;
}

// args: "ini" and its own.
int writeIni(const std::vector<std::string>& args)
{
    if (args.size() != 5) {
        std::fputs("uso: enlazio-fallos ini ARCHIVO SECCION CLAVE VALOR\n", stderr);
        return 2;
    }
    try {
        writeProfileString(pathFromUtf8(args[1]), args[2], args[3], args[4]);
    } catch (const Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

void setDataFolder(const std::filesystem::path& folder)
{
#ifdef _WIN32
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", folder.c_str());
#else
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
#endif
}

void moveDataFolder()
{
#ifdef _WIN32
    wchar_t folder[32768];
    const DWORD length = ::GetEnvironmentVariableW(L"ENLAZIO_FALLOS_DATOS", folder, 32768);
    if (length > 0 && length < 32768)
        setDataFolder(folder);
#else
    if (const char* folder = std::getenv("ENLAZIO_FALLOS_DATOS"))
        setDataFolder(folder);
#endif
}

std::vector<std::string> fieldsOf(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

// Many runs in one process: a program start costs much under Wine, and the runs after a stop
// only have to be other processes than the one that stopped.
int runList(int argc, char** argv)
{
    const std::vector<std::string> args = platform::utf8Arguments(argc, argv);
    if (args.size() != 2) {
        std::fputs("uso: enlazio-fallos lote LISTA\n", stderr);
        return 2;
    }
    platform::IoError error;
    const std::optional<std::string> list = platform::readWholeFile(pathFromUtf8(args[1]), error);
    if (!list) {
        std::fprintf(stderr, "%s: %s\n", args[1].c_str(), error.reason.c_str());
        return 1;
    }
    platform::prepareConsoleOutput();
    std::size_t start = 0;
    while (start < list->size()) {
        std::size_t end = list->find('\n', start);
        if (end == std::string::npos)
            end = list->size();
        std::vector<std::string> fields = fieldsOf(list->substr(start, end - start));
        start = end + 1;
        if (fields.size() < 2)
            continue;
        setDataFolder(pathFromUtf8(fields.front()));
        fields.erase(fields.begin());
        const int status = fields.front() == "ini" ? writeIni(fields) : cli::runArguments(std::move(fields));
        std::fflush(stdout);
        std::fprintf(stderr, "fin de la orden: estado %d\n", status);
        std::fflush(stderr);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    moveDataFolder();
    testutil::Fault fault;
    std::uint64_t at;
    std::uint64_t seed;
    if (!parseFault(std::getenv("ENLAZIO_FALLO"), fault, at, seed)) {
        std::fputs("ENLAZIO_FALLO: error:N, caida:N o corte:N:SEMILLA\n", stderr);
        return 2;
    }
    std::FILE* log = nullptr;
    if (const char* record = std::getenv("ENLAZIO_FALLO_REGISTRO"); record != nullptr && *record != '\0')
        log = std::fopen(record, "w");
    testutil::FaultyFileSystem faulty(platform::osFileSystem(), fault, at, log, seed);
    int status;
    {
        const platform::UsingFileSystem using_(faulty);
        if (argc > 1 && std::strcmp(argv[1], "ini") == 0)
            status = writeIni(platform::utf8Arguments(argc, argv));
        else if (argc > 1 && std::strcmp(argv[1], "lote") == 0)
            status = runList(argc, argv);
        else
            status = cli::runCommandLine(argc, argv);
    }
    std::fprintf(stderr, "operaciones de archivo: %llu\n", static_cast<unsigned long long>(faulty.operations()));
    if (log)
        std::fclose(log);
    return status;
}
