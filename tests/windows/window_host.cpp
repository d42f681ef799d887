// SPDX-License-Identifier: MIT
// Purpose: a host window like the timetable program's: starts enlazio.exe with its handle, pumps while it waits, answers its dialogs, reports.
//
// window_host ENLAZIO_EXE VERB ANSWER [salir|tecla]
//   VERB     the verb to pass with the host's handle; "-" starts enlazio.exe stand-alone and clicks
//            its left Aceptar
//   ANSWER   the path typed into the open dialog, or "-" to cancel it
//   salir    once a message has been answered and the window has stayed, press its Salir button
//   tecla    the same moment, Return from the keyboard instead, pressing whatever button has the focus
//   abrir    as salir, but "Proceso finalizado" is answered with Alt+A from the keyboard (its "Abrir el informe")
// Prints what it saw, one "name=value" per line: child (the tool's window was a borderless child
// of ours while it ran), dialogs, then for each box titled "Enlazio" message ("!" marks the error
// icon) and buttons (their texts, "|" between them) and, for a task dialog, expander (its control's
// text), folded (1: its expanded information hidden at first), unfolded (the control's text once
// clicked) and one details line per line of the information it unfolded; then stayed_open,
// ini_while_open, focus_while_open (the text of the window's control with the keyboard focus
// then, "-" for none), exit (the tool's exit status), transformado (GetPrivateProfileIntW, as the
// timetable program reads it; -99 when absent).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kFormClass[] = L"EnlazioMForm";
constexpr UINT_PTR kTimer = 1;
constexpr int kMessageTextId = 0xFFFF; // a message box's text
constexpr int kMessageIconId = 0x0440; // a message box's icon

struct State {
    HWND host = nullptr;
    std::wstring answer;
    bool standalone = false;
    bool pressSalir = false;
    bool byKey = false; // Return pressed where the focus is, instead of Salir's message
    bool openReport = false; // "Proceso finalizado" answered with Alt+A
    bool childSeen = false;
    bool childHadFrame = false;
    bool clicked = false;
    int dialogs = 0;
    HWND lastDialog = nullptr;
    HWND lastBox = nullptr;
    std::vector<std::string> messages;
    std::vector<std::string> boxReport; // "name=value" lines about the boxes, in order
    HWND expander = nullptr;            // of the task dialog being read, once clicked
    HWND information = nullptr;         // its expanded information
    int idleTicksAfterMessage = 0;
    bool stayedOpen = false;
    int iniWhileOpen = -100;
    std::string focusWhileOpen = "-";
    std::wstring ini;
};
State state;

std::string utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring windowText(HWND window)
{
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring className(HWND window)
{
    wchar_t buffer[64] = {};
    ::GetClassNameW(window, buffer, 64);
    return buffer;
}

std::vector<HWND> childrenOf(HWND dialog)
{
    std::vector<HWND> children;
    ::EnumChildWindows(dialog, [](HWND child, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&children));
    return children;
}

// The texts of a box's push buttons, in their order, "|" between them; the expander excepted.
std::string buttonTexts(HWND box, HWND except)
{
    std::string texts;
    for (HWND child : childrenOf(box)) {
        if (child == except || lstrcmpiW(className(child).c_str(), L"Button") != 0 || !::IsWindowVisible(child))
            continue;
        texts += (texts.empty() ? "" : "|") + utf8(windowText(child));
    }
    return texts;
}

// A task dialog has no message box text control: its texts are statics, its expander a button
// whose text is the collapsed control text; the expanded information is the static it hides.
struct TaskDialogParts {
    std::string content;
    HWND expander = nullptr;
    HWND information = nullptr;
};

TaskDialogParts taskDialogParts(HWND box)
{
    TaskDialogParts parts;
    for (HWND child : childrenOf(box)) {
        const std::wstring name = className(child);
        const std::wstring text = windowText(child);
        if (lstrcmpiW(name.c_str(), L"Button") == 0 && text.find(L"detalles") != std::wstring::npos)
            parts.expander = child;
        else if (lstrcmpiW(name.c_str(), L"Button") == 0 || text.empty())
            continue;
        else if (!::IsWindowVisible(child) && parts.information == nullptr)
            parts.information = child;
        else if (::IsWindowVisible(child) && parts.content.empty())
            parts.content = utf8(text);
    }
    return parts;
}

void reportLines(const char* name, const std::string& text)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty())
            state.boxReport.push_back(name + ("=" + line));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

// A box titled "Enlazio" comes up: what it says, then OK; a task dialog's expander is clicked
// first, and what it unfolds is read on the next tick.
void readBox(HWND box)
{
    if (HWND text = ::GetDlgItem(box, kMessageTextId); text != nullptr) {
        HWND icon = ::GetDlgItem(box, kMessageIconId);
        // The error icon: a box without one keeps its icon control, empty.
        const bool failure = icon != nullptr && ::SendMessageW(icon, STM_GETICON, 0, 0) != 0;
        state.messages.push_back((failure ? "!" : "") + utf8(windowText(text)));
        state.boxReport.push_back("message=" + state.messages.back());
        state.boxReport.push_back("buttons=" + buttonTexts(box, nullptr));
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return;
    }
    const TaskDialogParts parts = taskDialogParts(box);
    state.messages.push_back(parts.content);
    state.boxReport.push_back("message=" + parts.content);
    state.boxReport.push_back("buttons=" + buttonTexts(box, parts.expander));
    if (parts.expander == nullptr) {
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return;
    }
    state.boxReport.push_back("expander=" + utf8(windowText(parts.expander)));
    state.boxReport.push_back(std::string("folded=") + (parts.information != nullptr ? "1" : "0"));
    state.expander = parts.expander;
    state.information = parts.information;
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(parts.expander), BN_CLICKED),
                   reinterpret_cast<LPARAM>(parts.expander));
}

// Alt and a letter, as the system's input: the mnemonic of a button of the active window.
void pressAlt(WORD letter)
{
    INPUT keys[4] {};
    for (INPUT& key : keys)
        key.type = INPUT_KEYBOARD;
    keys[0].ki.wVk = VK_MENU;
    keys[1].ki.wVk = letter;
    keys[2].ki.wVk = letter;
    keys[2].ki.dwFlags = KEYEVENTF_KEYUP;
    keys[3].ki.wVk = VK_MENU;
    keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(4, keys, sizeof(INPUT));
}

void readUnfolded(HWND box)
{
    state.boxReport.push_back("unfolded=" + utf8(windowText(state.expander)));
    state.expander = nullptr;
    // Only what the user can now see counts.
    if (state.information != nullptr && ::IsWindowVisible(state.information))
        reportLines("details", utf8(windowText(state.information)));
    state.information = nullptr;
    if (state.openReport && state.messages.back() == "Proceso finalizado") {
        ::SetForegroundWindow(box);
        pressAlt('A');
        return;
    }
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

int readResultCode()
{
    return static_cast<int>(::GetPrivateProfileIntW(L"Transformadores", L"Transformado", -99, state.ini.c_str()));
}

// The tool's window, found as our child while embedded, or on the desktop stand-alone.
HWND toolWindow()
{
    if (state.standalone)
        return ::FindWindowW(kFormClass, nullptr);
    return ::FindWindowExW(state.host, nullptr, kFormClass, nullptr);
}

// The text of the control of the tool's window that has the keyboard focus, as its thread
// sees it; "-" when the focus is outside the window.
std::string focusedControl(HWND form)
{
    GUITHREADINFO info {};
    info.cbSize = sizeof info;
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(form, nullptr), &info) || info.hwndFocus == nullptr
        || !::IsChild(form, info.hwndFocus))
        return "-";
    return utf8(windowText(info.hwndFocus));
}

// Return, as the system's input: it presses the button that has the keyboard focus.
void pressReturn()
{
    INPUT keys[2] {};
    for (INPUT& key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = VK_RETURN;
    }
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, keys, sizeof(INPUT));
}

void pressButton(HWND form, const wchar_t* caption, int which)
{
    HWND button = nullptr;
    for (int i = 0; i <= which; ++i)
        button = ::FindWindowExW(form, button, L"Button", caption);
    if (button != nullptr)
        ::PostMessageW(form, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// The file name box of the open dialog: an edit of its own, or the edit inside a combo box.
HWND fileNameBox(HWND dialog)
{
    for (int id : { 0x480, 0x47c }) {
        HWND control = ::GetDlgItem(dialog, id);
        if (control == nullptr)
            continue;
        wchar_t className[64] = {};
        ::GetClassNameW(control, className, 64);
        if (lstrcmpiW(className, L"Edit") == 0)
            return control;
        // A combo box, or a ComboBoxEx holding one: its edit lies one or two levels down.
        HWND inner = nullptr;
        ::EnumChildWindows(control, [](HWND child, LPARAM found) -> BOOL {
            wchar_t name[64] = {};
            ::GetClassNameW(child, name, 64);
            if (lstrcmpiW(name, L"Edit") != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(found) = child;
            return FALSE;
        }, reinterpret_cast<LPARAM>(&inner));
        if (inner != nullptr)
            return inner;
    }
    return nullptr;
}

void onTick()
{
    HWND form = toolWindow();
    if (form != nullptr && !state.standalone) {
        state.childSeen = true;
        const LONG_PTR style = ::GetWindowLongPtrW(form, GWL_STYLE);
        if ((style & WS_CHILD) == 0 || (style & (WS_CAPTION | WS_THICKFRAME | WS_DLGFRAME)) != 0
            || ::GetParent(form) != state.host)
            state.childHadFrame = true;
    }
    if (state.standalone && form != nullptr && ::IsWindowVisible(form) && !state.clicked) {
        state.clicked = true;
        pressButton(form, L"Aceptar", 0);
        return;
    }

    if (HWND dialog = ::FindWindowW(L"#32770", L"Archivo XML"); dialog != nullptr && dialog != state.lastDialog) {
        state.lastDialog = dialog;
        ++state.dialogs;
        if (state.answer == L"-") {
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        } else {
            HWND box = fileNameBox(dialog);
            if (box != nullptr)
                ::SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(state.answer.c_str()));
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
        }
        return;
    }

    if (HWND box = ::FindWindowW(L"#32770", L"Enlazio"); box != nullptr) {
        // Read once it is shown: until then its initialisation may still be hiding buttons.
        if (box != state.lastBox && ::IsWindowVisible(box)) {
            state.lastBox = box;
            readBox(box);
            return;
        }
        if (state.expander != nullptr) {
            readUnfolded(box);
            return;
        }
    }

    // After a failure, or any run stand-alone, the window stays; a second later, Salir.
    if (state.pressSalir && !state.messages.empty() && form != nullptr && ::FindWindowW(L"#32770", nullptr) == nullptr
        && ++state.idleTicksAfterMessage == 10) {
        state.stayedOpen = true;
        state.iniWhileOpen = readResultCode();
        state.focusWhileOpen = focusedControl(form);
        if (state.byKey)
            pressReturn();
        else
            pressButton(form, L"&Salir", 0);
    }
}

LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kTimer) {
        onTick();
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4) {
        std::fputs("uso: window_host ENLAZIO_EXE VERBO RESPUESTA [salir|tecla]\n", stderr);
        return 2;
    }
    const std::wstring exe = argv[1];
    const std::wstring verb = argv[2];
    state.answer = argv[3];
    state.standalone = verb == L"-";
    state.pressSalir = argc > 4
        && (std::wstring(argv[4]) == L"salir" || std::wstring(argv[4]) == L"tecla" || std::wstring(argv[4]) == L"abrir");
    state.openReport = argc > 4 && std::wstring(argv[4]) == L"abrir";
    state.byKey = argc > 4 && std::wstring(argv[4]) == L"tecla";
    state.ini = exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"Aularis.ini";

    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = hostProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    windowClass.lpszClassName = L"EnlazioTestHost";
    ::RegisterClassW(&windowClass);
    state.host = ::CreateWindowExW(0, L"EnlazioTestHost", L"Aularis (prueba)", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                   1200, 900, nullptr, nullptr, windowClass.hInstance, nullptr);
    ::SetTimer(state.host, kTimer, 100, nullptr);

    // As the timetable program does: the verb and our handle in hexadecimal, without a prefix.
    wchar_t handle[32];
    swprintf(handle, 32, L"%lX", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(state.host)));
    std::wstring command = L"\"" + exe + L"\"";
    if (!state.standalone)
        command += L" " + verb + L" " + handle;
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "no se pudo arrancar enlazio.exe: %lu\n", ::GetLastError());
        return 1;
    }
    ::CloseHandle(process.hThread);

    // Pumps our messages while waiting: the tool's window is our child and shares our input.
    const ULONGLONG deadline = ::GetTickCount64() + 60000;
    bool ended = false;
    while (!ended && ::GetTickCount64() < deadline) {
        const DWORD woke = ::MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 500, QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0)
            ended = true;
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    DWORD status = 0;
    if (!ended) {
        ::TerminateProcess(process.hProcess, 99);
        std::printf("timeout=1\n");
    }
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hProcess);

    std::printf("child=%d\n", state.childSeen && !state.childHadFrame ? 1 : 0);
    std::printf("dialogs=%d\n", state.dialogs);
    for (const std::string& line : state.boxReport)
        std::printf("%s\n", line.c_str());
    if (state.pressSalir)
        std::printf("stayed_open=%d\nini_while_open=%d\nfocus_while_open=%s\n", state.stayedOpen ? 1 : 0,
                    state.iniWhileOpen, state.focusWhileOpen.c_str());
    std::printf("exit=%lu\n", status);
    std::printf("transformado=%d\n", readResultCode());
    std::fflush(stdout);
    ::DestroyWindow(state.host);
    return 0;
}
