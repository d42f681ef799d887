// SPDX-License-Identifier: MIT
// Purpose: the desktop layer of the Win32 window: the system's open dialog and message boxes, the cursor, WinHelp, the browser, our INI writer.
#include "app/win32/win32_desktop.h"

#include "app/form/ini_file.h"
#include "app/win32/winhelp_engine.h"
#include "outcome/error.h"
#include "platform/win32/system_error.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <filesystem>
#include <vector>

namespace enlazio::win32 {

using platform::utf8FromWide;
using platform::wideFromUtf8;

HWND Win32Desktop::owner() const
{
    if (m_mainWindow == nullptr || !::IsWindow(m_mainWindow))
        return nullptr;
    // Embedded, the window is a child: the system would take its top-level ancestor anyway.
    return ::GetAncestor(m_mainWindow, GA_ROOT);
}

bool Win32Desktop::executeOpenDialog(OpenDialogSettings& settings)
{
    // Long paths fit; the file chosen last is proposed as the dialog opens.
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring proposed = wideFromUtf8(settings.fileName);
    if (proposed.size() < file.size())
        proposed.copy(file.data(), proposed.size());
    const std::wstring pattern = wideFromUtf8(settings.filter);
    // One entry, whose description and pattern are the same text; the list ends with two nulls.
    std::wstring filter = pattern + L'\0' + pattern + L'\0' + L'\0';
    const std::wstring title = wideFromUtf8(settings.title);
    const std::wstring extension = wideFromUtf8(settings.defaultExtension);
    const std::wstring initialDir = wideFromUtf8(settings.initialDir);

    OPENFILENAMEW dialog {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner();
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = initialDir.c_str();
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrDefExt = extension.c_str();
    // No OFN_FILEMUSTEXIST: the run tests the file itself and says "No existe archivo".
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    if (!::GetOpenFileNameW(&dialog))
        return false;
    settings.fileName = utf8FromWide(file.data());
    return true;
}

void Win32Desktop::messageBox(const std::string& text, UINT icon)
{
    ::MessageBoxW(owner(), wideFromUtf8(text).c_str(), wideFromUtf8(kApplicationTitle).c_str(), MB_OK | icon);
}

void Win32Desktop::showMessage(const std::string& text, const std::string& details)
{
    if (details.empty()) {
        messageBox(text, 0);
        return;
    }
    taskDialog(text, details, {});
}

bool Win32Desktop::showMessageOffering(const std::string& text, const std::string& details, const std::string& offer)
{
    return taskDialog(text, details, offer);
}

bool Win32Desktop::taskDialog(const std::string& text, const std::string& details, const std::string& offer)
{
    // A task dialog: the same text and button, the details folded under its expander, and the
    // offer as a button of its own beside Aceptar (the keyboard reaches it with Tab or Alt+A).
    constexpr int kOfferButton = 100;
    const std::wstring title = wideFromUtf8(kApplicationTitle);
    const std::wstring content = wideFromUtf8(text);
    std::wstring expanded = wideFromUtf8(details);
    while (!expanded.empty() && expanded.back() == L'\n')
        expanded.pop_back();
    const std::wstring showDetails = L"Ver detalles";
    const std::wstring hideDetails = L"Ocultar detalles";
    const std::wstring offerText = L"&" + wideFromUtf8(offer);
    const TASKDIALOG_BUTTON offerButton {kOfferButton, offerText.c_str()};
    TASKDIALOGCONFIG config {};
    config.cbSize = sizeof config;
    config.hwndParent = owner();
    config.dwFlags = TDF_EXPAND_FOOTER_AREA | TDF_ALLOW_DIALOG_CANCELLATION | TDF_SIZE_TO_CONTENT;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    if (!offer.empty()) {
        config.cButtons = 1;
        config.pButtons = &offerButton;
        config.nDefaultButton = IDOK;
    }
    config.pszWindowTitle = title.c_str();
    config.pszContent = content.c_str();
    config.pszExpandedInformation = expanded.c_str();
    config.pszExpandedControlText = hideDetails.c_str();
    config.pszCollapsedControlText = showDetails.c_str();
    int pressed = 0;
    if (FAILED(::TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) {
        messageBox(text + "\n\n" + details, 0); // without common controls 6, the details in the box itself
        return false;
    }
    return pressed == kOfferButton;
}

void Win32Desktop::showFailure(const std::string& text)
{
    messageBox(text, MB_ICONERROR);
}

void Win32Desktop::setCursor(AppCursor cursor)
{
    m_hourGlass = cursor == AppCursor::HourGlass;
    // Shown at once; WM_SETCURSOR keeps it while the pointer moves over the window.
    ::SetCursor(::LoadCursorW(nullptr, m_hourGlass ? IDC_WAIT : IDC_ARROW));
}

void Win32Desktop::writeProfileInteger(const std::filesystem::path& file, const std::string& section,
                                       const std::string& key, std::int32_t value)
{
    // Our own writer, not WriteProfileStringW: the file is replaced whole or not at all.
    enlazio::writeProfileInteger(file, section, key, value);
}

void Win32Desktop::showHelp(const std::string& windowsHelpFile, HelpCommand command, int context)
{
    // WinHelp itself, which tells the user when the file is missing.
    const std::wstring file = wideFromUtf8(windowsHelpFile);
    const BOOL shown = command == HelpCommand::Contents
        ? ::WinHelpW(owner(), file.c_str(), HELP_CONTENTS, 0)
        : ::WinHelpW(owner(), file.c_str(), HELP_CONTEXT, static_cast<ULONG_PTR>(context));
    if (!shown)
        throw Error(ErrorCode::Internal, "No se pudo abrir la ayuda " + windowsHelpFile);
}

bool Win32Desktop::canShowHostHelp()
{
    return winHelpEngineInstalled();
}

bool Win32Desktop::openInBrowser(const std::string& url)
{
    std::wstring address = wideFromUtf8(url);
    // Given a file:// address, the shell opens the file through the .html association, which
    // takes a path and drops the "#topic". The browser that opens web addresses takes it whole.
    std::wstring browser(MAX_PATH, L'\0');
    DWORD length = static_cast<DWORD>(browser.size());
    if (SUCCEEDED(::AssocQueryStringW(ASSOCF_NOTRUNCATE, ASSOCSTR_EXECUTABLE, L"http", L"open", browser.data(),
                                      &length))) {
        browser.resize(length > 0 ? length - 1 : 0);
        // Wine's winebrowser turns a file:// address into the Unix file's own and loses the whole
        // address to a "#topic": there the page opens at its start.
        const std::wstring name = std::filesystem::path(browser).filename().wstring();
        if (::lstrcmpiW(name.c_str(), L"winebrowser.exe") == 0 && address.starts_with(L"file:"))
            address = address.substr(0, address.find(L'#'));
        const std::wstring argument = L"\"" + address + L"\"";
        if (reinterpret_cast<INT_PTR>(::ShellExecuteW(owner(), nullptr, browser.c_str(), argument.c_str(), nullptr,
                                                      SW_SHOWNORMAL))
            > 32)
            return true;
    }
    return reinterpret_cast<INT_PTR>(::ShellExecuteW(owner(), nullptr, address.c_str(), nullptr, nullptr, SW_SHOWNORMAL))
        > 32;
}

} // namespace enlazio::win32
