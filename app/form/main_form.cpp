// SPDX-License-Identifier: MIT
// Purpose: module MainForm without a toolkit: the run state, the launch modes, the two runs, closing and help.
#include "app/form/main_form.h"

#include "platform/executable_folder.h"
#include "export/conversions.h"
#include "help/help_page.h"
#include "import/result_document.h"
#include "report/run_report.h"
#include "text/codepage.h"
#include "outcome/error.h"
#include "text/int_conversion.h"
#include "platform/windows_paths.h"
#include "platform/utf8_path.h"

#include <variant>

namespace enlazio {

MainForm::MainForm(Desktop& desktop, FormView& view, std::vector<std::string> arguments)
    : m_desktop(desktop)
    , m_view(view)
    , m_arguments(std::move(arguments))
{
    m_openDialogXml.title = "Archivo XML";
    m_openDialogXml.filter = "*.xml";
    m_openDialogXml.defaultExtension = "xml";
    m_openDialogXml.initialDir = "c:\\atemp\\delphos";
}

std::filesystem::path MainForm::settingsFile()
{
    return platform::executableFolder() / kSettingsFileName;
}

void MainForm::FormCreate()
{
    m_run.Transformado = 0;
    if (m_arguments.size() != 2)
        return;
    std::int32_t host = 0;
    try {
        host = strToInt("$" + utf8ToCodePage(m_arguments[1]));
    } catch (const std::exception& failure) {
        // Reported now; the window then stays an ordinary one and the verb still runs.
        m_desktop.showFailure(failure.what());
        return;
    }
    m_view.embedInto(static_cast<std::uint32_t>(host));
    m_run.NumParametros = static_cast<std::int32_t>(m_arguments.size());
}

void MainForm::FormShow()
{
    // The argument count itself decides, not NumParametros.
    if (m_arguments.size() != 2)
        return;
    // A to Z are folded, no other letter, and nothing is trimmed.
    const std::string& verb = m_arguments[0];
    if (equalsIgnoringAsciiCase(verb, "importar"))
        BImportarClick();
    if (equalsIgnoringAsciiCase(verb, "exportar"))
        BExportarClick();
}

void MainForm::FormClose()
{
    if (m_run.NumParametros != 2)
        return;
    m_desktop.writeProfileInteger(settingsFile(), kSettingsSection, kSettingsKey, m_run.Transformado);
}

bool MainForm::closeQuery()
{
    if (m_closed)
        return true;
    try {
        FormClose();
    } catch (const std::exception& failure) {
        m_desktop.showFailure(failure.what());
        return false;
    }
    m_closed = true;
    return true;
}

bool MainForm::hostGone()
{
    if (m_closed)
        return false;
    m_closed = true;
    return true;
}

template <typename Run> void MainForm::runFrame(Run&& run)
{
    // A failure ends the run where it happens and is reported here; what was done before
    // stays done, the cursor stays as the run left it and the window stays open.
    try {
        run();
    } catch (const std::exception& failure) {
        m_desktop.showFailure(failure.what());
    } catch (...) {
        m_desktop.showFailure("Error interno desconocido");
    }
}

std::optional<std::filesystem::path> MainForm::chooseExistingFile(std::int32_t embeddedCode)
{
    if (m_desktop.executeOpenDialog(m_openDialogXml))
        m_run.ArchivoXML = m_openDialogXml.fileName;
    const std::filesystem::path file = pathFromUtf8(m_run.ArchivoXML);
    if (fileExists(file))
        return file;
    m_desktop.showMessage(kNoSuchFile);
    if (m_run.NumParametros == 2) {
        m_run.Transformado = embeddedCode;
        m_view.closeWindow();
    }
    return std::nullopt;
}

RunHooks MainForm::cursorHooks()
{
    return {[this] { m_desktop.setCursor(AppCursor::HourGlass); }, [this] { m_desktop.setCursor(AppCursor::Default); }};
}

namespace {

// The run's report where the window keeps it: its place, or the finding that says why there is none.
// Never throws: a report is no reason for a finished run to end otherwise.
std::variant<std::filesystem::path, Finding> writeWindowReport(const RunOutcome& outcome)
{
    const auto unwritten = [](const std::string& why) {
        return Finding{FindingKind::ReportUnwritten, "", 0, "No se ha escrito el informe: " + why};
    };
    try {
        const std::filesystem::path exchange = exchangeFolder();
        const std::filesystem::path file = windowReportPath(outcome, exchange);
        if (file.empty())
            return unwritten("no hay ninguna carpeta del usuario donde guardarlo");
        const ReportContext context{outcome.direction == RunDirection::Export ? "Ventana: exportar" : "Ventana: importar",
                                    utf8Path(exchange), reportTime(), std::nullopt, helpPageUrl()};
        if (std::optional<Finding> failed = writeReport(file, outcome, context))
            return *failed;
        return file;
    } catch (const std::exception& failure) {
        return unwritten(failure.what());
    }
}

} // namespace

void MainForm::finishRun(const RunOutcome& outcome)
{
    m_run.Transformado = 1;
    const std::variant<std::filesystem::path, Finding> report = writeWindowReport(outcome);
    const std::filesystem::path* written = std::get_if<std::filesystem::path>(&report);
    std::string details = written ? kReportLine + utf8Path(*written) + "\n" : findingsText({std::get<Finding>(report)});
    // A message box is no place for thousands of lines; enlazio-cli revisar lists them all.
    constexpr std::size_t kShownFindings = 200;
    details += outcomeDetails(outcome, kShownFindings);
    // Embedded, the run ends as the host expects: the message, the closing, the code.
    if (m_run.NumParametros == 2 || written == nullptr) {
        m_desktop.showMessage("Proceso finalizado", details);
    } else if (m_desktop.showMessageOffering("Proceso finalizado", details, kOpenReportButton)) {
        if (!m_desktop.openInBrowser(fileUrl(*written)))
            m_desktop.showFailure("No se ha podido abrir el navegador para mostrar el informe. El informe está en "
                                  + utf8Path(*written));
    }
    if (m_run.NumParametros == 2)
        m_view.closeWindow();
}

// Both runs are enlazio-cli's own (export/export_run.cpp, import/import_run.cpp); the window
// adds the dialog, the cursor, the result code and the closing.
void MainForm::BExportarClick()
{
    runFrame([this] {
        const std::optional<std::filesystem::path> file = chooseExistingFile(-1);
        if (!file)
            return;
        finishRun(exportOutcome(runExport(*file, exchangeFolder(), cursorHooks()), *file, RunMode::Run));
    });
}

void MainForm::BImportarClick()
{
    runFrame([this] {
        const std::optional<std::filesystem::path> file = chooseExistingFile(0);
        if (!file)
            return;
        ImportOptions options;
        finishRun(importOutcome(runImport(*file, exchangeFolder(), options, cursorHooks()), *file, RunMode::Run));
    });
}

// The host's help where its file exists and the system can show it (no engine ships with current
// Windows, nothing opens one on Linux without a viewer); the tool's own page otherwise.
bool MainForm::hostHelpShown() const
{
    return fileExists(resolveWindowsPath(m_helpFile)) && m_desktop.canShowHostHelp();
}

void MainForm::openOwnHelp(std::string_view anchor)
{
    if (!m_desktop.openInBrowser(helpPageUrl(anchor)))
        m_desktop.showFailure("No se ha podido abrir el navegador para mostrar la ayuda. La ayuda de Enlazio está en "
                              + utf8Path(helpPageFile()));
}

void MainForm::Button1Click()
{
    runFrame([this] {
        m_helpFile = kHelpButtonFile;
        if (hostHelpShown())
            m_desktop.showHelp(m_helpFile, HelpCommand::Contents, 0);
        else
            openOwnHelp({});
    });
}

void MainForm::helpTopic()
{
    runFrame([this] {
        if (hostHelpShown())
            m_desktop.showHelp(m_helpFile, HelpCommand::Topic, kHelpContext);
        else
            openOwnHelp(kWindowHelpTopic);
    });
}

} // namespace enlazio
