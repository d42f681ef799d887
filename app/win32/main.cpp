// SPDX-License-Identifier: MIT
// Purpose: program start of the window enlazio.exe on Windows: COM, common controls, the main window and the message loop.
#include "app/win32/win32_desktop.h"
#include "app/win32/win32_main_form.h"
#include "platform/console.h"

#include <commctrl.h>
#include <objbase.h>

int main(int argc, char** argv)
{
    // The arguments as typed, from the UTF-16 command line.
    std::vector<std::string> arguments = enlazio::platform::utf8Arguments(argc, argv);

    // A single-threaded apartment on the one thread: the system's file dialog expects it.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES;
    ::InitCommonControlsEx(&controls);

    int status = 0;
    {
        enlazio::win32::Win32Desktop desktop;
        enlazio::win32::Win32MainForm form(desktop, std::move(arguments), ::GetModuleHandleW(nullptr));
        form.show();
        // The verb's run may have ended the program before the message loop starts.
        if (!form.form().isClosed()) {
            MSG message;
            BOOL got;
            while ((got = ::GetMessageW(&message, nullptr, 0, 0)) != 0) {
                if (got == -1)
                    break;
                if (form.preTranslate(message))
                    continue;
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
            status = got == -1 ? 1 : static_cast<int>(message.wParam);
        }
    }
    if (SUCCEEDED(com))
        ::CoUninitialize();
    return status;
}
