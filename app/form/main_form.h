// SPDX-License-Identifier: MIT
// Purpose: module MainForm without a toolkit: the run state, the launch modes, the two runs, closing and help.
#pragma once

#include "app/form/desktop.h"
#include "app/form/form_view.h"
#include "app/form/run_document.h"
#include "import/result_document.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace enlazio {

inline constexpr char kMainFormCaption[] = "Exportar e importar datos entre Aularis y Delphos ";
// The application's help file as set at start, and as the help button names it.
inline constexpr char kStartHelpFile[] = "\\brunm7\\DELPHOS.HLP";
inline constexpr char kHelpButtonFile[] = "\\BRUNM7\\DELPHOS.HLP";
inline constexpr int kHelpContext = 1;
inline constexpr char kSettingsFileName[] = "Aularis.ini";
inline constexpr char kSettingsSection[] = "Transformadores";
inline constexpr char kSettingsKey[] = "Transformado";

// The run state, alive from program start to program end. Kept here and nowhere else;
// the core receives what it needs as arguments.
struct RunState {
    std::string ArchivoXML;         // the file chosen last, UTF-8; a cancelled dialog keeps it
    RunDocument DocumentoXML;       // the document of the current run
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

    void ExportarMaterias();
    void ExportarProfesores();
    void ExportarAulas();
    void ExportarGrupos();
    void ExportarAsignaturas();
    void ExportarTramos();

private:
    template <typename Run> void runFrame(Run&& run);
    void chooseFile();
    void missingFile(std::int32_t embeddedCode);
    // "Proceso finalizado", with the run's findings behind its details when there are any, after
    // firstLines (an export's changes per table).
    void finishRun(const std::vector<Finding>& findings, const std::string& firstLines = {});

    Desktop& m_desktop;
    FormView& m_view;
    const std::vector<std::string> m_arguments;
    RunState m_run;
    OpenDialogSettings m_openDialogXml;
    ImportTables m_tables;
    std::string m_helpFile = kStartHelpFile;
    bool m_closed = false;
};

} // namespace enlazio
