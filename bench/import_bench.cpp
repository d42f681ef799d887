// SPDX-License-Identifier: MIT
// Purpose: the import run per SOLUC row at growing sizes, next to its floor: reading its seven tables, writing a file of its result's size.
#include "bench/workload.h"

#include "export/conversions.h"
#include "xml/xml_content_writer.h"
#include "import/drift_check.h"
#include "import/result_document.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "tables/table_model.h"
#include "xml/xml_support.h"

#include <libxml/parser.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace enlazio;

namespace {

// A zone with enough schools for `rows` SOLUC rows: its document (the chosen file), the
// six tables its export writes, and SOLUC. Built once per size.
struct Fixture {
    fs::path folder;
    fs::path chosen;
    std::size_t rows = 0;
    std::uint64_t documentBytes = 0;

    explicit Fixture(std::size_t solucRows) : rows(solucRows)
    {
        folder = fs::temp_directory_path()
            / ("enlazio-import-bench-" + std::to_string(::getpid()) + "-" + std::to_string(solucRows));
        fs::remove_all(folder);
        fs::create_directories(folder);
        bench::ZoneOptions options;
        options.schools = bench::schoolsForSolucRows(solucRows, options);
        const bench::Zone zone(options);
        chosen = folder / "documento.xml";
        documentBytes = zone.writeDocument(chosen);
        runExport(chosen, folder);
        zone.writeSoluc(folder / "SOLUC.DBF", solucRows);
        // On the disk before any run is timed: left to the system, the write-back of these
        // files (some 700 MB at the largest size) would go on beside the runs that follow.
        ::sync();
    }
    ~Fixture() { fs::remove_all(folder); }
};

Fixture& fixture(std::size_t rows)
{
    static std::map<std::size_t, std::unique_ptr<Fixture>> fixtures;
    auto& slot = fixtures[rows];
    if (!slot)
        slot = std::make_unique<Fixture>(rows);
    return *slot;
}

void perRow(benchmark::State& state, std::size_t rows)
{
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["ns_per_row"] = benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The whole import run: load the chosen document (and read its sections), read the seven
// tables, build the result, check it against the sections and save it. The chosen document is
// the one the tables were exported from, so every identifier is checked and none is told.
void importRunWith(benchmark::State& state, const ImportOptions& options)
{
    const Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    ImportSummary summary;
    for (auto _ : state) {
        summary = runImport(f.chosen, f.folder, options);
        benchmark::DoNotOptimize(summary);
    }
    perRow(state, f.rows);
    state.counters["activities"] = static_cast<double>(summary.activities);
    state.counters["while_reading"] = summary.writtenWhileReading ? 1 : 0;
    state.counters["doc_MB"] = static_cast<double>(f.documentBytes) / 1e6;
    state.counters["result_MB"] = static_cast<double>(fs::file_size(summary.resultPath)) / 1e6;
}

// The run writes over the result of its previous iteration: compared with nothing, as a
// first import is (the comparison has its own figure, in whole processes).
ImportOptions notCompared()
{
    ImportOptions options;
    options.compareWithReplaced = false;
    return options;
}

void importRun(benchmark::State& state)
{
    importRunWith(state, notCompared());
}

// The same run without the check against the chosen document: what the check costs.
void importRunUnchecked(benchmark::State& state)
{
    ImportOptions unchecked = notCompared();
    unchecked.checkAgainstDocument = false;
    importRunWith(state, unchecked);
}

// Reading the seven tables alone, every field the import reads, every row once.
void readTables(benchmark::State& state)
{
    const Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    struct Read {
        Table table;
        std::vector<const char*> fields;
    };
    const Read reads[] = {
        {Table::Timetable, {"PROF", "DIA", "HORA", "ASIG", "AULA", "CODGRUPO"}},
        {Table::Groups, {"ABREV", "UNIDAD"}},
        {Table::Teachers, {"ABREV", "X_EMPLEADO", "F_TOMAPOS"}},
        {Table::Rooms, {"ABREV", "DEPCENTRO"}},
        {Table::Subjects, {"COD", "MATERIA"}},
        {Table::Slots, {"DIHO", "DIA", "CODDIHO"}},
        {Table::Assignments, {"CASIG", "CGRUP", "MATERIA"}},
    };
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const Read& read : reads) {
            TableComponent table(std::string(tableModel(read.table).component),
                                 std::string(tableName(read.table)));
            table.open(f.folder);
            std::vector<std::size_t> fields;
            for (const char* name : read.fields)
                fields.push_back(table.fieldIndex(name));
            for (std::size_t row = 0; row < table.rowCount(); ++row)
                for (std::size_t field : fields)
                    bytes += table.textAt(row, field).size();
            table.close();
        }
        benchmark::DoNotOptimize(bytes);
    }
    perRow(state, f.rows);
}

// The size of the result of one import run, once per size.
std::uintmax_t resultBytes(const Fixture& f)
{
    static std::map<std::size_t, std::uintmax_t> sizes;
    auto& size = sizes[f.rows];
    if (size == 0)
        size = fs::file_size(runImport(f.chosen, f.folder).resultPath);
    return size;
}

// A file of that size written the way the result is written: a temporary file beside the
// target, in the blocks the result's writer hands on, synced and renamed over it.
void writeFileOfSize(benchmark::State& state, const fs::path& path, std::uintmax_t size)
{
    static const std::string block(xml::XmlContentWriter::kBlock, 'x');
    platform::ReplacingFile file(path);
    for (std::uintmax_t done = 0; done < size; done += block.size())
        file.write(block.data(), static_cast<std::size_t>(std::min<std::uintmax_t>(block.size(), size - done)));
    if (!file.commit())
        state.SkipWithError(file.reason().c_str());
}

// Writing a file of the result's size alone.
void writeResultSize(benchmark::State& state)
{
    const Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    const std::uintmax_t size = resultBytes(f);
    const fs::path copy = f.folder / "copia.xml";
    for (auto _ : state)
        writeFileOfSize(state, copy, size);
    perRow(state, f.rows);
    state.counters["result_MB"] = static_cast<double>(size) / 1e6;
}

// The tables read into the plan of the output part alone (part of the run, beside the
// document's read on the other thread).
void planTables(benchmark::State& state)
{
    const Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        ImportTables tables;
        ResultPlan plan = planResult(tables, f.folder);
        benchmark::DoNotOptimize(plan);
    }
    perRow(state, f.rows);
}

// Loading the chosen document for the import, its output part left out, and whole.
void loadChosen(benchmark::State& state)
{
    const Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        ServiceDocument doc = state.range(1) == 0 ? ServiceDocument::loadWithoutOutputPart(f.chosen)
                                                  : ServiceDocument::load(f.chosen);
        benchmark::DoNotOptimize(doc);
    }
    perRow(state, f.rows);
    state.counters["doc_MB"] = static_cast<double>(f.documentBytes) / 1e6;
}

// The load of the chosen document that also reads its sections for the check: every value
// (1) or only those the check reads (0).
void loadChosenWithSections(benchmark::State& state)
{
    const Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        CollectedSections sections;
        if (state.range(1) == 0)
            sections.kept = valuesTheCheckReads();
        ServiceDocument doc = ServiceDocument::loadWithoutOutputPart(f.chosen, {}, &sections);
        benchmark::DoNotOptimize(doc);
        benchmark::DoNotOptimize(sections);
    }
    perRow(state, f.rows);
}

// The check alone, after the parse: the image of the sections the import's load keeps, and
// the plan's identifiers looked up in it.
void checkChosen(benchmark::State& state)
{
    const Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    CollectedSections sections;
    sections.kept = valuesTheCheckReads();
    ServiceDocument::loadWithoutOutputPart(f.chosen, {}, &sections);
    ImportTables tables;
    const ResultPlan plan = planResult(tables, f.folder);
    for (auto _ : state) {
        std::vector<Finding> findings = checkAgainstDocument(plan, sections);
        benchmark::DoNotOptimize(findings);
    }
    perRow(state, f.rows);
}

// The parse no import run can do without: libxml2 reading the chosen document through the
// load's own file input, its callbacks doing nothing.
void parseAlone(benchmark::State& state)
{
    const Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    xmlSAXHandler handlers;
    std::memset(&handlers, 0, sizeof handlers);
    handlers.initialized = XML_SAX2_MAGIC;
    handlers.startElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                                 const xmlChar**) {};
    handlers.endElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*) {};
    handlers.characters = [](void*, const xmlChar*, int) {};
    handlers.ignorableWhitespace = handlers.characters;
    for (auto _ : state) {
        xml::InputFile input(f.chosen);
        std::unique_ptr<xmlParserCtxt, xml::ParserDeleter> parser(
            xmlCreateIOParserCtxt(&handlers, nullptr, &xml::InputFile::read, &xml::InputFile::close, &input,
                                  XML_CHAR_ENCODING_NONE));
        xmlCtxtUseOptions(parser.get(), xml::kSafeParseOptions);
        if (xmlParseDocument(parser.get()) != 0 || !parser->wellFormed)
            state.SkipWithError("el documento no se analiza");
    }
    perRow(state, f.rows);
    state.counters["doc_MB"] = static_cast<double>(f.documentBytes) / 1e6;
}

// The step no import run can take before that parse ends: a result already on the disk put over
// an older one of the same size as the import's commit does it (the file system frees the older
// one's blocks before the rename returns).
void replaceOlder(benchmark::State& state)
{
    const Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    const std::uintmax_t size = resultBytes(f);
    const fs::path older = f.folder / "anterior.xml";
    const fs::path newer = f.folder / "nuevo.xml";
    for (auto _ : state) {
        state.PauseTiming();
        writeFileOfSize(state, older, size);
        writeFileOfSize(state, newer, size);
        state.ResumeTiming();
        platform::IoError error;
        if (!platform::fileSystem().replace(newer, older, error))
            state.SkipWithError(error.reason.c_str());
    }
    perRow(state, f.rows);
}

// SOLUC sizes: 10,000 rows (two and a half schools), 100,000 and, with
// ENLAZIO_BENCH_FULL=1 in the environment, 1,000,000 (250 schools, a 230 MB document).
void sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"rows"})->Unit(benchmark::kMillisecond);
    b->Arg(10000)->Arg(100000);
    const char* full = std::getenv("ENLAZIO_BENCH_FULL");
    if (full != nullptr && std::string(full) == "1")
        b->Arg(1000000);
}

} // namespace

BENCHMARK(importRun)->Apply(sizes);
BENCHMARK(importRunUnchecked)->Apply(sizes);
BENCHMARK(readTables)->Apply(sizes);
BENCHMARK(writeResultSize)->Apply(sizes);
BENCHMARK(planTables)->Apply(sizes);
BENCHMARK(parseAlone)->Apply(sizes);
BENCHMARK(replaceOlder)->Apply(sizes);
BENCHMARK(loadChosenWithSections)->ArgNames({"rows", "whole"})->Args({10000, 0})->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(checkChosen)->Arg(100000)->ArgNames({"rows"})->Unit(benchmark::kMillisecond);
BENCHMARK(loadChosen)->ArgNames({"rows", "whole"})->Args({10000, 0})->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
