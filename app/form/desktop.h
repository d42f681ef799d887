// SPDX-License-Identifier: MIT
// Purpose: every exchange of the window with the user and the desktop, behind one small interface in plain C++.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace enlazio {

// Captions every message box and failure report of the tool.
inline constexpr char kApplicationTitle[] = "Enlazio";

// The window's open dialog as the window keeps it between runs. Texts are UTF-8.
struct OpenDialogSettings {
    std::string title;            // "Archivo XML"
    std::string filter;           // one entry; description and pattern alike
    std::string defaultExtension; // added to a typed name that has none
    std::string initialDir;       // Windows spelling, resolved through the drive mapping where there is one
    std::string fileName;         // proposed when the dialog opens; the chosen path once confirmed
};

enum class AppCursor { Default, HourGlass };

enum class HelpCommand {
    Contents, // the help file's contents page
    Topic,    // the topic of a context number
};

// Each view implements this with its toolkit's dialogs; tests implement it with a scripted fake.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Runs the open dialog modally. True when the user confirmed; then dialog.fileName
    // holds the chosen path. A cancelled dialog leaves dialog untouched.
    virtual bool executeOpenDialog(OpenDialogSettings& dialog) = 0;

    // A modal message captioned kApplicationTitle with one button.
    void showMessage(const std::string& text) { showMessage(text, {}); }
    // The same with details the user may unfold (a run's findings, one per line); with none
    // it is exactly the plain message.
    virtual void showMessage(const std::string& text, const std::string& details) = 0;
    // As showMessage with details, with a second button labelled offer beside the usual one.
    // True when the user pressed that button, false for the usual one or a dismissed message.
    virtual bool showMessageOffering(const std::string& text, const std::string& details, const std::string& offer) = 0;
    // The report of a failed run: as showMessage, with the error icon.
    virtual void showFailure(const std::string& text) = 0;

    // The application-wide cursor. Setting the hourglass twice needs one reset only.
    virtual void setCursor(AppCursor cursor) = 0;

    // Writes value as decimal text under [section] key= in an INI file.
    // Throws Error(SettingsWrite) "Unable to write to <file>".
    virtual void writeProfileInteger(const std::filesystem::path& file, const std::string& section,
                                     const std::string& key, std::int32_t value)
        = 0;

    // Opens a help file named the Windows way ("\BRUNM7\DELPHOS.HLP"). Throws Error when
    // it cannot be shown.
    virtual void showHelp(const std::string& windowsHelpFile, HelpCommand command, int context) = 0;
    // Whether this system has what shows a help file of that kind at all: a working help
    // engine on Windows, a viewer named by ENLAZIO_HELP_VIEWER elsewhere. The file's own
    // existence is the form's to check.
    virtual bool canShowHostHelp() = 0;

    // Opens an address (the tool's own help, a run's report) in the desktop's browser without
    // waiting for it. False when no browser could be started.
    virtual bool openInBrowser(const std::string& url) = 0;
};

} // namespace enlazio
