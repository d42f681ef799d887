// SPDX-License-Identifier: MIT
// Purpose: module MainForm without a toolkit: the run state, the launch modes, the two runs, closing and help.
#pragma once

#include "app/form/desktop.h"
#include "app/form/form_view.h"
#include "outcome/run_outcome.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace enlazio {

// The application's help file as set at start, and as the help button names it.
inline constexpr char kStartHelpFile[] = "\\brunm7\\DELPHOS.HLP";
inline constexpr char kHelpButtonFile[] = "\\BRUNM7\\DELPHOS.HLP";
inline constexpr int kHelpContext = 1;
inline constexpr char kSettingsFileName[] = "Aularis.ini";
inline constexpr char kSettingsSection[] = "Transformadores";
inline constexpr char kSettingsKey[] = "Transformado";
// The button of "Proceso finalizado" that opens the run's report, stand-alone only.
inline constexpr char kOpenReportButton[] = "Abrir el informe";
// The first line of a run's details: where its report is.
inline constexpr char kReportLine[] = "Informe de la ejecución: ";

// The run state, alive from program start to program end. Kept here and nowhere else;
// the core receives what it needs as arguments. The document of a run is the core run's own
// (runExport, runImport), gone when the run ends.
struct RunState {
    std::string ArchivoXML;         // the file chosen last, UTF-8; a cancelled dialog keeps it
    std::int32_t NumParametros = 0; // 2 once embedded mode is set up
    std::int32_t Transformado = 0;  // the result code handed back in embedded mode
};

// The behaviour of the one main window, shared by the Qt and the Win32 views. A view
// builds the window, calls FormCreate once it exists, FormShow at its first show (before
// drawing it), the click handlers from its buttons, helpTopic for F1, and closeQuery from
// its close handler.
class MainForm {
public:
    // arguments: the program's arguments as the user typed them, UTF-8, without the program name.
    MainForm(Desktop& desktop, FormView& view, std::vector<std::string> arguments);

    const RunState& runState() const { return m_run; }
    const std::vector<std::string>& arguments() const { return m_arguments; }
    // Aularis.ini in the executable's folder.
    static std::filesystem::path settingsFile();
    // The window has closed for good (or went with the host's); the program ends with it.
    bool isClosed() const { return m_closed; }

    void FormCreate();
    void FormShow();
    // Throws Error when the settings file cannot be written.
    void FormClose();
    void BExportarClick();
    void BImportarClick();
    void Button1Click();
    // F1 anywhere in the window: every control shares the window's help context.
    void helpTopic();

    // The view's close handler: runs FormClose once. False, the failure reported, when the
    // closing is abandoned and the window stays open.
    bool closeQuery();
    // The host's window went away and took ours: no closing runs and nothing is written.
    // True the first time, when the program must end.
    bool hostGone();

private:
    template <typename Run> void runFrame(Run&& run);
    // The open dialog, then the existence test: the file to run on, or none after "No existe
    // archivo" (and, embedded, the code and the closing).
    std::optional<std::filesystem::path> chooseExistingFile(std::int32_t embeddedCode);
    // The cursor through the run: the hourglass while it works, the default once it has finished;
    // a failure leaves it as the run left it.
    RunHooks cursorHooks();
    // "Proceso finalizado", with where the run's report went, then the run's changes and findings,
    // behind its details; stand-alone, with the offer to open the report.
    void finishRun(const RunOutcome& outcome);
    // The host's help file when it exists and the system can show it.
    bool hostHelpShown() const;
    // The tool's own help page in the browser, at anchor when one is given.
    void openOwnHelp(std::string_view anchor);

    Desktop& m_desktop;
    FormView& m_view;
    const std::vector<std::string> m_arguments;
    RunState m_run;
    OpenDialogSettings m_openDialogXml;
    std::string m_helpFile = kStartHelpFile;
    bool m_closed = false;
};

} // namespace enlazio
