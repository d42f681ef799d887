// SPDX-License-Identifier: MIT
// Purpose: module MainForm without a toolkit: the run state, the launch modes, the two runs, closing and help.
#include "app/form/main_form.h"

#include "app/form/executable_folder.h"
#include "export/conversions.h"
#include "export/review.h"
#include "tables/table_model.h"
#include "text/codepage.h"
#include "report/error.h"
#include "exchange/exchange_backup.h"
#include "exchange/exchange_lock.h"
#include "text/int_conversion.h"
#include "platform/windows_paths.h"
#include "platform/utf8_path.h"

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
    return executableFolder() / kSettingsFileName;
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

void MainForm::chooseFile()
{
    if (m_desktop.executeOpenDialog(m_openDialogXml))
        m_run.ArchivoXML = m_openDialogXml.fileName;
}

void MainForm::missingFile(std::int32_t embeddedCode)
{
    m_desktop.showMessage("No existe archivo");
    if (m_run.NumParametros == 2) {
        m_run.Transformado = embeddedCode;
        m_view.closeWindow();
    }
}

void MainForm::finishRun(const std::vector<Finding>& findings, const std::string& firstLines)
{
    m_run.Transformado = 1;
    // A message box is no place for thousands of lines; enlazio-cli revisar lists them all.
    constexpr std::size_t kShownFindings = 200;
    m_desktop.showMessage("Proceso finalizado", firstLines + findingsText(findings, kShownFindings));
    if (m_run.NumParametros == 2)
        m_view.closeWindow();
}

void MainForm::BExportarClick()
{
    runFrame([this] {
        chooseFile();
        const std::filesystem::path file = pathFromUtf8(m_run.ArchivoXML);
        if (!fileExists(file)) {
            missingFile(-1);
            return;
        }
        const ExchangeRunLock lock(exchangeFolder());
        m_run.DocumentoXML.loadSections(file);
        const ServiceSections& sections = m_run.DocumentoXML.sections();
        // What the export changes, from the tables as they are before any is copied or rebuilt
        // (before the review, so that their memory is not held at once).
        ExchangeChanges changes = exchangeChanges(sections, exchangeFolder());
        const ExportSummary summary = changesFirst(std::move(changes), reviewExport(sections).findings);
        // The tables as they are, kept before the first is rebuilt; without the copy none is touched.
        backupExchangeTables(exchangeFolder(), file, kExportTables, backupFolder());
        m_desktop.setCursor(AppCursor::HourGlass);
        ExportarMaterias();
        ExportarProfesores();
        ExportarAulas();
        ExportarGrupos();
        ExportarAsignaturas();
        ExportarTramos();
        m_desktop.setCursor(AppCursor::Default);
        finishRun(summary.findings, changesText(summary.changes));
    });
}

void MainForm::BImportarClick()
{
    runFrame([this] {
        chooseFile();
        const std::filesystem::path file = pathFromUtf8(m_run.ArchivoXML);
        if (!fileExists(file)) {
            missingFile(0);
            return;
        }
        const ExchangeRunLock lock(exchangeFolder());
        m_desktop.setCursor(AppCursor::HourGlass);
        m_run.DocumentoXML.loadDocument(file);
        const ImportSummary summary
            = buildResultDocument(m_run.DocumentoXML.document(), file, m_tables, exchangeFolder(),
                                  &m_run.DocumentoXML.documentSections());
        m_desktop.setCursor(AppCursor::Default);
        finishRun(summary.findings);
    });
}

void MainForm::ExportarMaterias()
{
    exportarMaterias(m_run.DocumentoXML.sections()[Table::Subjects], exchangeFolder());
}

void MainForm::ExportarProfesores()
{
    exportarProfesores(m_run.DocumentoXML.sections()[Table::Teachers], exchangeFolder());
}

void MainForm::ExportarAulas()
{
    exportarAulas(m_run.DocumentoXML.sections()[Table::Rooms], exchangeFolder());
}

void MainForm::ExportarGrupos()
{
    exportarGrupos(m_run.DocumentoXML.sections()[Table::Groups], exchangeFolder());
}

void MainForm::ExportarAsignaturas()
{
    exportarAsignaturas(m_run.DocumentoXML.sections()[Table::Assignments], exchangeFolder());
}

void MainForm::ExportarTramos()
{
    exportarTramos(m_run.DocumentoXML.sections()[Table::Slots], exchangeFolder());
}

void MainForm::Button1Click()
{
    runFrame([this] {
        m_helpFile = kHelpButtonFile;
        m_desktop.showHelp(m_helpFile, HelpCommand::Contents, 0);
    });
}

void MainForm::helpTopic()
{
    runFrame([this] { m_desktop.showHelp(m_helpFile, HelpCommand::Topic, kHelpContext); });
}

} // namespace enlazio
