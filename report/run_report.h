// SPDX-License-Identifier: MIT
// Purpose: the report of a run as one self-contained HTML page: what ran, its outcome, its findings, the timetable drawn.
#pragma once

#include "outcome/findings.h"
#include "outcome/run_outcome.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace enlazio {

// What the page says beside the outcome. Texts are UTF-8.
struct ReportContext {
    std::string command;           // what ran: "enlazio-cli importar --simular", "Ventana: importar"
    std::string exchange;          // the exchange folder
    std::string when;              // reportTime()
    std::optional<int> exitStatus; // enlazio-cli's; the window has none
    std::string helpUrl;           // the help page's address; each finding links to "<helpUrl>#<kind>"
};

// The variable that fixes the time a report shows (tests make both builds write the same bytes).
inline constexpr char kReportTimeVariable[] = "ENLAZIO_REPORT_TIME";

// The local time as "14/12/2026 10:42:05", or the text of ENLAZIO_REPORT_TIME when it is set.
std::string reportTime();

// The page, told to `write` piece by piece (a few hundred kB at a time), so that the report of
// a million activities never sits whole in memory. With the outcome's timetable, the page
// draws it: a grid per teacher, per group and per room, each day by each slot.
void writeReportPage(const RunOutcome& outcome, const ReportContext& context,
                     const std::function<void(std::string_view)>& write);

// The same page as one text.
std::string reportPage(const RunOutcome& outcome, const ReportContext& context);

// Writes the page to `file`, whole or not at all (an older file stays as it was), through the
// file-system seam. Refuses to replace the chosen document or the result. Never throws for
// the report's sake: on failure, the finding (ReportUnwritten) that says what and why; the
// run's outcome is not touched.
std::optional<Finding> writeReport(const std::filesystem::path& file, const RunOutcome& outcome,
                                   const ReportContext& context);

// The same in steps, so that the page can be written while the run still commits its result,
// and named only once the run has succeeded. Made, it opens the page's work file beside `file`
// (before the run commits anything in that folder, so that neither waits for the other);
// write() writes the page there and syncs it; commit() names it (or tells why it could not be
// written). Never committed, it leaves nothing behind.
class PreparedReport {
public:
    explicit PreparedReport(const std::filesystem::path& file);
    ~PreparedReport();
    PreparedReport(const PreparedReport&) = delete;
    PreparedReport& operator=(const PreparedReport&) = delete;

    void write(const RunOutcome& outcome, const ReportContext& context);
    // Whether write() was called.
    bool written() const;
    std::optional<Finding> commit();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Where the window keeps the report of a run: for an import beside its result
// ("ResultadoAulixhorario-informe.html"); for an export in "informes" in the user's data
// folder, named by the local time and the document ("exportacion-20261214-104205-horario.html"),
// or beside the document where the user has no data folder. Never in the exchange folder,
// which the timetable program reads: there, the user's data folder too. Empty when there is
// no such place. Makes the "informes" folder when needed; nothing else is written.
std::filesystem::path windowReportPath(const RunOutcome& outcome, const std::filesystem::path& exchange);

} // namespace enlazio
