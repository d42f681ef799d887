// SPDX-License-Identifier: MIT
// Purpose: the desktop layer of the Win32 window: the system's open dialog and message boxes, the cursor, WinHelp, the browser, our INI writer.
#pragma once

#include "app/form/desktop.h"

#include <windows.h>

namespace enlazio::win32 {

class Win32Desktop : public Desktop {
public:
    // Dialogs and message boxes are owned by this window's top-level window: the window
    // itself stand-alone, the host program's window when embedded.
    void setMainWindow(HWND window) { m_mainWindow = window; }
    // The main window keeps the hourglass over itself and its controls while this is true.
    bool hourGlass() const { return m_hourGlass; }

    bool executeOpenDialog(OpenDialogSettings& dialog) override;
    using Desktop::showMessage;
    void showMessage(const std::string& text, const std::string& details) override;
    bool showMessageOffering(const std::string& text, const std::string& details, const std::string& offer) override;
    void showFailure(const std::string& text) override;
    void setCursor(AppCursor cursor) override;
    void writeProfileInteger(const std::filesystem::path& file, const std::string& section, const std::string& key,
                             std::int32_t value) override;
    void showHelp(const std::string& windowsHelpFile, HelpCommand command, int context) override;
    bool canShowHostHelp() override;
    bool openInBrowser(const std::string& url) override;

private:
    HWND owner() const;
    void messageBox(const std::string& text, UINT icon);
    // True when the offer's button (when there is one) was pressed.
    bool taskDialog(const std::string& text, const std::string& details, const std::string& offer);

    HWND m_mainWindow = nullptr;
    bool m_hourGlass = false;
};

} // namespace enlazio::win32
