// SPDX-License-Identifier: MIT
// Purpose: the import run as its stages, and all of its concurrency: the chosen document loaded on one thread while another plans, writes and images.
#include "import/result_document.h"

#include "exchange/exchange_lock.h"
#include "import/drift_check.h"
#include "import/earlier_result.h"
#include "platform/utf8_path.h"
#include "platform/windows_paths.h"
#include "outcome/error.h"
#include "xml/result_names.h"
#include "xml/xml_support.h"

#include <algorithm>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace enlazio {
namespace {

// The run proper, stage by stage. This thread loads the chosen document from the start, so
// that the longer task never waits for a thread to start, while the planning thread
//   1. reads the tables into the plan,
//   2. writes the result early, from where the load says the result starts: the old output
//      part is replaced, so the load only checks it, never holds it; as the parser enters it,
//      the load tells the planning thread, which writes while the rest is still being read,
//   3. images the document's sections as the load hands them off (with the check), its plan
//      and early write done long before the parse ends.
// Once both are done, this thread checks the plan against the document and commits the
// result: the early one, or written whole from the loaded document. A simulation is the same
// run that writes nothing: no early write, no commit.
class ImportRun {
public:
    enum class Mode { Run, Simulation };

    ImportRun(const fs::path& file, const fs::path& exchange, const ImportOptions& options, Mode mode)
        : m_file(file), m_exchange(exchange), m_options(options), m_mode(mode), m_resultPath(resultPathFor(file))
    {
        if (m_options.checkAgainstDocument)
            m_image.emplace();
        m_start = m_startTold.get_future();
    }
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;
    // The planning thread waits for the load's word at two points: both are given before the
    // planning future's end waits for that thread, whatever failed.
    ~ImportRun() { endLoad(); }

    ImportSummary run()
    {
        startReadingEarlier();
        startPlanning();
        loadDocument();
        endLoad();
        Planned planned = m_planning.get();
        // The document's own failures come first, as when it was read before the tables.
        if (m_documentFailure)
            std::rethrow_exception(m_documentFailure);
        XmlNode* target = replaceOutputPart(*m_document, m_file);
        if (planned.failure)
            std::rethrow_exception(planned.failure);
        return commit(planned, target);
    }

private:
    // The earlier result as read on its own thread, or why it could not be.
    struct Earlier {
        fs::path file;
        std::optional<ResultActivities> read;
        std::string whyNot;
    };

    // The result about to be replaced, or the one named, read beside the run: a third thread,
    // since reading it takes about as long as the document's load.
    void startReadingEarlier()
    {
        std::optional<fs::path> file = m_options.earlier;
        if (!file && m_options.compareWithReplaced && fileExists(m_resultPath))
            file = m_resultPath;
        if (!file)
            return;
        xml::prepareParser(); // before the load on this thread and the read on the other both start
        const auto read = [file = *file] {
            Earlier earlier{file, std::nullopt, {}};
            try {
                earlier.read = readEarlierResult(file);
            } catch (const std::bad_alloc&) {
                earlier.whyNot = "no hay memoria para leerlo";
            } catch (const std::exception& failure) {
                earlier.whyNot = failure.what();
            }
            return earlier;
        };
        try {
            m_earlier = std::async(std::launch::async, read);
        } catch (const std::system_error&) {
            m_earlier = std::async(std::launch::deferred, read);
        }
    }

    // What changed since the earlier result, or one finding saying why nothing is compared.
    // Taken before the commit, so that the earlier file is closed before the new one replaces it.
    void compareWithEarlier(ImportSummary& summary, const ResultPlan& plan)
    {
        if (!m_earlier.valid())
            return;
        Earlier earlier = m_earlier.get();
        const std::string file = utf8Path(earlier.file);
        if (earlier.read) {
            if (std::optional<std::string> why = whyNotComparable(*earlier.read, m_document->inputValue(result_names::kCentre),
                                                                  m_document->inputValue(result_names::kYear)))
                earlier.whyNot = std::move(*why);
        }
        if (!earlier.whyNot.empty()) {
            summary.findings.push_back({FindingKind::EarlierUnusable, {}, 0,
                                        "no se compara con el resultado anterior " + file + ": " + earlier.whyNot
                                            + ": el resultado nuevo no cambia por ello"});
            return;
        }
        summary.comparison = std::make_shared<const ResultComparison>(
            compareResults(*earlier.read, currentActivities(plan), file));
    }

    // What the planning thread hands back.
    struct Planned {
        std::optional<ResultPlan> plan;
        std::exception_ptr failure;
        std::unique_ptr<EarlySave> early; // the result written early, not yet committed
    };

    void startPlanning()
    {
        try {
            m_planning = std::async(std::launch::async, &ImportRun::plan, this, m_mode == Mode::Run);
        } catch (const std::system_error&) {
            // No thread to be had: the plan is made once the document is read, and written with it.
            m_planning = std::async(std::launch::deferred, &ImportRun::plan, this, false);
        }
    }

    // The planning thread.
    Planned plan(bool writeEarly)
    {
        Planned planned;
        try {
            ImportTables tables;
            planned.plan.emplace(planResult(tables, m_exchange));
        } catch (...) {
            planned.failure = std::current_exception();
            return planned;
        }
        // Anything that goes wrong here leaves the result to be written once the whole
        // document is read, where the same failure, if it comes again, is reported in order.
        try {
            if (writeEarly) {
                if (std::optional<SaveStart> saveStart = m_start.get()) {
                    planned.early = std::make_unique<EarlySave>(m_resultPath, std::move(*saveStart));
                    if (!planned.early->write(
                            [&](xml::XmlContentWriter& out) { writeOutputPart(out, *planned.plan); }))
                        planned.early.reset();
                }
            }
        } catch (...) {
            planned.early.reset();
        }
        if (m_image)
            m_image->imageWhileLoading();
        return planned;
    }

    // This thread: the document read with its old output part left out, and with the check
    // its sections collected, those the image takes handed off as they are read. A failure
    // is kept for run() to report in its turn.
    void loadDocument()
    {
        m_sections.kept = valuesTheCheckReads();
        if (m_image)
            m_sections.handOff = &*m_image;
        try {
            m_document.emplace(ServiceDocument::loadWithoutOutputPart(
                m_file, [this](SaveStart saveStart) { tellSaveStart(std::move(saveStart)); },
                m_options.checkAgainstDocument ? &m_sections : nullptr));
        } catch (...) {
            m_documentFailure = std::current_exception();
        }
    }

    // Where the result starts, once; nothing (no early write) when the load never got there.
    void tellSaveStart(std::optional<SaveStart> saveStart)
    {
        if (!m_told)
            m_startTold.set_value(std::move(saveStart));
        m_told = true;
    }

    void endLoad()
    {
        tellSaveStart(std::nullopt);
        if (m_image && !m_loadEnded)
            m_image->loadEnded();
        m_loadEnded = true;
    }

    // The check, then the result committed: refused (strict), the early one, or written now.
    ImportSummary commit(Planned& planned, XmlNode* target)
    {
        ImportSummary summary = summaryOf(*planned.plan, m_file, m_options.checkAgainstDocument ? &m_sections : nullptr,
                                          *m_document, m_image ? &*m_image : nullptr);
        m_sections = CollectedSections{}; // checked: its memory goes back before the result is written
        compareWithEarlier(summary, *planned.plan);
        // Decided before anything is committed: the early file goes with its owner, the older result stays.
        summary.refused
            = m_options.strict && std::any_of(summary.findings.begin(), summary.findings.end(), isDriftFinding);
        if (m_mode == Mode::Simulation)
            return summary;
        // Its future waits for it when it goes, also when the commit fails.
        const std::future<void> alongside = startAlongside(summary);
        if (summary.refused)
            return summary;
        if (planned.early && m_document->finishEarlySave(*planned.early, m_resultPath, target)) {
            summary.writtenWhileReading = true;
            return summary;
        }
        planned.early.reset();
        return writeResult(*m_document, target, std::move(summary), *planned.plan);
    }

    // whileCommitting on a copy of the summary, on a thread of its own; here when none can be had.
    std::future<void> startAlongside(const ImportSummary& summary) const
    {
        if (!m_options.whileCommitting)
            return {};
        auto told = [&told = m_options.whileCommitting, summary] { told(summary); };
        try {
            return std::async(std::launch::async, told);
        } catch (const std::system_error&) {
            told();
            return {};
        }
    }

    const fs::path& m_file;
    const fs::path& m_exchange;
    const ImportOptions& m_options;
    const Mode m_mode;
    const fs::path m_resultPath;
    // The hand-offs between the two threads: where the result starts, and the sections' image.
    std::promise<std::optional<SaveStart>> m_startTold;
    std::future<std::optional<SaveStart>> m_start;
    bool m_told = false;
    std::optional<ChosenDocumentImage> m_image;
    bool m_loadEnded = false;
    // This thread's load.
    CollectedSections m_sections;
    std::optional<ServiceDocument> m_document;
    std::exception_ptr m_documentFailure;
    // Last, so that they are destroyed (and their threads waited for) before what those threads use.
    std::future<Earlier> m_earlier; // not valid when there is nothing to compare with
    std::future<Planned> m_planning;
};

} // namespace

ImportSummary runImport(const fs::path& file, const fs::path& exchange, const ImportOptions& options,
                        const RunHooks& hooks)
{
    if (!fileExists(file))
        throw noSuchFile();
    const ExchangeRunLock lock(exchange);
    hooks.tellWorking();
    ImportSummary summary = ImportRun(file, exchange, options, ImportRun::Mode::Run).run();
    hooks.tellFinished();
    return summary;
}

ImportSummary simulateImport(const fs::path& file, const fs::path& exchange, const ImportOptions& options)
{
    if (!fileExists(file))
        throw noSuchFile();
    return ImportRun(file, exchange, options, ImportRun::Mode::Simulation).run();
}

} // namespace enlazio
