// SPDX-License-Identifier: MIT
// Purpose: the native Win32 view of the main window TMForm on Windows: its furniture, its events, the re-hosting.
#include "app/win32/win32_main_form.h"

#include "app/form/accessible_texts.h"
#include "app/form/window_look.h"
#include "app/win32/accessible_control.h"
#include "app/win32/centre_window.h"
#include "app/win32/gradient_fill.h"
#include "app/win32/high_contrast.h"
#include "app/win32/resource_ids.h"
#include "platform/win32/system_error.h"

#include <commctrl.h>
#include <oleacc.h>

#include <iterator>

namespace enlazio::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"EnlazioMForm";
// Stand-alone: a dialog border, a caption with its close box, neither minimise nor maximise.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;
// Embedded: borderless, inside the host's client area.
constexpr DWORD kChildStyle = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
constexpr UINT_PTR kHostWatchTimer = 1;

// The labels are static controls, so that a screen reader finds them; the window paints them
// itself (owner-drawn), transparent over the gradient.
struct LabelControl {
    const look::Label& look;
    int id;
};
const LabelControl kLabelControls[] = {
    { look::kExportTitle, 101 },
    { look::kImportTitle, 102 },
    { look::kVersion, 103 },
};
struct ButtonControl {
    const look::Button& look;
    int id;
};
const ButtonControl kButtonControls[] = {
    { look::kExportButton, IDC_BEXPORTAR },
    { look::kImportButton, IDC_BIMPORTAR },
    { look::kCloseButton, IDC_BCLOSE },
    { look::kHelpButton, IDC_BUTTON1 },
};

COLORREF colorRef(look::Colour colour)
{
    return RGB(colour.red, colour.green, colour.blue);
}

// The panels are painted on the window itself; a control's box counts from its panel's corner.
look::Box onWindow(const look::Panel& panel, const look::Box& box)
{
    return look::Box { panel.box.left + box.left, panel.box.top + box.top, box.width, box.height };
}

HWND hostFromHandle(std::uint32_t handle)
{
    // A window handle keeps 32 significant bits, sign-extended on 64-bit Windows.
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(static_cast<std::int32_t>(handle)));
}

} // namespace

Win32MainForm::Win32MainForm(Win32Desktop& desktop, std::vector<std::string> arguments, HINSTANCE instance)
    : m_desktop(desktop)
    , m_form(desktop, *this, std::move(arguments))
    , m_instance(instance)
{
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Win32MainForm::windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_ENLAZIO));
    windowClass.hIconSm = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDI_ENLAZIO), IMAGE_ICON,
                                                          ::GetSystemMetrics(SM_CXSMICON),
                                                          ::GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassExW(&windowClass);

    HDC screen = ::GetDC(nullptr);
    m_dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);

    const SIZE size = windowSize();
    m_window = ::CreateWindowExW(kDialogExStyle, kWindowClass, platform::wideFromUtf8(look::kCaption).c_str(),
                                 kDialogStyle, CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy, nullptr, nullptr,
                                 instance, this);
    m_accelerators = ::LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_ACCELERATORS));
    m_desktop.setMainWindow(m_window);
    setAccessibleText(m_window, accessible::kWindow.name, accessible::kWindow.description, ROLE_SYSTEM_DIALOG);
    createControls();
    m_form.FormCreate();
}

Win32MainForm::~Win32MainForm()
{
    if (m_window != nullptr && ::IsWindow(m_window)) {
        m_destroying = true;
        ::DestroyWindow(m_window);
    }
    for (HGDIOBJ font : { m_formFont, m_headingFont, m_versionFont })
        if (font != nullptr)
            ::DeleteObject(font);
    for (HICON icon : { m_okGlyph, m_closeGlyph })
        if (icon != nullptr)
            ::DestroyIcon(icon);
}

int Win32MainForm::scaled(int pixels) const
{
    return ::MulDiv(pixels, m_dpi, 96);
}

RECT Win32MainForm::scaledRect(const look::Box& box) const
{
    return RECT { scaled(box.left), scaled(box.top), scaled(box.left + box.width), scaled(box.top + box.height) };
}

HFONT Win32MainForm::fontOf(const look::Font& font) const
{
    if (&font == &look::kHeadingFont)
        return m_headingFont;
    if (&font == &look::kVersionFont)
        return m_versionFont;
    return m_formFont;
}

SIZE Win32MainForm::windowSize() const
{
    RECT frame { 0, 0, scaled(look::kClientSize.width), scaled(look::kClientSize.height) };
    if (m_host == nullptr)
        ::AdjustWindowRectEx(&frame, kDialogStyle, FALSE, kDialogExStyle);
    return SIZE { frame.right - frame.left, frame.bottom - frame.top };
}

void Win32MainForm::createControls()
{
    const auto font = [this](const look::Font& look) {
        return ::CreateFontW(-scaled(look.pixelHeight), 0, 0, 0, look.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, platform::wideFromUtf8(look.family).c_str());
    };
    m_formFont = font(look::kFormFont);
    m_headingFont = font(look::kHeadingFont);
    m_versionFont = font(look::kVersionFont);
    const int glyph = scaled(16);
    m_okGlyph = static_cast<HICON>(
        ::LoadImageW(m_instance, MAKEINTRESOURCEW(IDI_GLYPH_OK), IMAGE_ICON, glyph, glyph, LR_DEFAULTCOLOR));
    m_closeGlyph = static_cast<HICON>(
        ::LoadImageW(m_instance, MAKEINTRESOURCEW(IDI_GLYPH_CLOSE), IMAGE_ICON, glyph, glyph, LR_DEFAULTCOLOR));

    const auto control = [this](const wchar_t* windowClass, DWORD style, const look::Control& look, int id,
                                long role) {
        const RECT place = scaledRect(onWindow(look.panel, look.box));
        HWND made = ::CreateWindowExW(0, windowClass, platform::wideFromUtf8(look.text).c_str(),
                                      WS_CHILD | WS_VISIBLE | style, place.left, place.top, place.right - place.left,
                                      place.bottom - place.top, m_window,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), m_instance, nullptr);
        setAccessibleText(made, look.spoken.name, look.spoken.description, role);
        return made;
    };
    const auto makeLabel = [&](const LabelControl& label) {
        control(WC_STATICW, SS_OWNERDRAW, label.look, label.id, ROLE_SYSTEM_STATICTEXT);
    };
    const auto glyphOf = [this](look::Glyph glyph) -> HICON {
        switch (glyph) {
        case look::Glyph::Ok:
            return m_okGlyph;
        case look::Glyph::Close:
            return m_closeGlyph;
        case look::Glyph::None:
            break;
        }
        return nullptr;
    };
    const auto makeButton = [&](const ButtonControl& button) {
        HWND made = control(WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON, button.look, button.id, ROLE_SYSTEM_PUSHBUTTON);
        ::SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(m_formFont), FALSE);
        // Common controls 6 draw the glyph beside the caption.
        const HICON glyph = glyphOf(button.look.glyph);
        if (glyph != nullptr)
            ::SendMessageW(made, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(glyph));
    };
    // Created in reading order, each title before its button, which the screen reader follows.
    // The keyboard's tab order goes by the same order, as a ring: with the focus first on Salir
    // it is Salir, the help button, left Aceptar, right Aceptar.
    static_assert(std::size(kButtonControls) == std::size(kLabelControls) + 1);
    for (std::size_t i = 0; i < std::size(kButtonControls); ++i) {
        if (i < std::size(kLabelControls))
            makeLabel(kLabelControls[i]);
        makeButton(kButtonControls[i]);
    }
}

void Win32MainForm::render(HDC dc, const RECT& client) const
{
    const bool high = systemAsksHighContrast();
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    // High contrast: the system's window colours instead of the gradients and the version's own colour.
    const COLORREF plain = ::GetSysColor(COLOR_WINDOW);
    for (const look::Panel* panel : look::kPanels) {
        const look::Gradient& gradient = panel->gradient;
        fillVerticalGradient(dc, scaledRect(panel->box), high ? plain : colorRef(gradient.top),
                             high ? plain : colorRef(gradient.middle), high ? plain : colorRef(gradient.bottom));
    }

    // The labels are transparent: their text lies on the gradient.
    ::SetBkMode(dc, TRANSPARENT);
    const COLORREF windowText = ::GetSysColor(COLOR_WINDOWTEXT);
    for (const look::Label* label : look::kLabels) {
        RECT box = scaledRect(onWindow(label->panel, label->box));
        HGDIOBJ oldFont = ::SelectObject(dc, fontOf(label->font));
        ::SetTextColor(dc, label->colour != nullptr && !high ? colorRef(*label->colour) : windowText);
        ::DrawTextW(dc, platform::wideFromUtf8(label->text).c_str(), -1, &box,
                    (label->wrapped ? DT_WORDBREAK : DT_SINGLELINE) | DT_LEFT | DT_TOP | DT_NOPREFIX);
        ::SelectObject(dc, oldFont);
    }
}

void Win32MainForm::paint(HDC target, const RECT& part)
{
    RECT client;
    ::GetClientRect(m_window, &client);
    // Painted off screen first, so that the panels never flicker; a label's part of it is the
    // same picture, cut out.
    HDC dc = ::CreateCompatibleDC(target);
    HBITMAP bitmap = ::CreateCompatibleBitmap(target, client.right, client.bottom);
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    render(dc, client);
    POINT origin { 0, 0 };
    ::MapWindowPoints(m_window, ::WindowFromDC(target), &origin, 1);
    ::BitBlt(target, origin.x + part.left, origin.y + part.top, part.right - part.left, part.bottom - part.top, dc,
             part.left, part.top, SRCCOPY);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

void Win32MainForm::embedInto(std::uint32_t hostWindow)
{
    m_host = hostFromHandle(hostWindow);
    ::SetWindowLongPtrW(m_window, GWL_EXSTYLE, WS_EX_CONTROLPARENT);
    if (::IsWindow(m_host) == FALSE) {
        // A handle that names no window: the window stays top-level, borderless, as the
        // X11 build's does when its re-hosting is refused.
        m_host = nullptr;
        ::SetWindowLongPtrW(m_window, GWL_STYLE, WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
        ::SetWindowPos(m_window, nullptr, 0, 0, scaled(look::kClientSize.width), scaled(look::kClientSize.height),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        return;
    }
    ::SetWindowLongPtrW(m_window, GWL_STYLE, kChildStyle);
    ::SetParent(m_window, m_host);
    const SIZE size = windowSize();
    ::SetWindowPos(m_window, nullptr, 0, 0, size.cx, size.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // The host may go away with us inside it, idle or in a dialog: looked at from the
    // message loop, never by waiting.
    ::SetTimer(m_window, kHostWatchTimer, 250, nullptr);
}

void Win32MainForm::show()
{
    if (!m_shownOnce) {
        m_shownOnce = true;
        const POINT position = centredPosition(windowSize());
        ::SetWindowPos(m_window, nullptr, position.x, position.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The verb's run comes before the window is drawn: its dialogs come up first.
        m_form.FormShow();
        if (m_form.isClosed())
            return; // the run closed the window; it is never shown
    }
    ::ShowWindow(m_window, SW_SHOW);
    ::UpdateWindow(m_window);
    if (m_host == nullptr)
        ::SetForegroundWindow(m_window);
    ::SetFocus(::GetDlgItem(m_window, IDC_BCLOSE));
}

bool Win32MainForm::preTranslate(MSG& message)
{
    if (m_window == nullptr || !::IsWindow(m_window))
        return false;
    if (message.hwnd != m_window && !::IsChild(m_window, message.hwnd))
        return false;
    if (m_accelerators != nullptr && ::TranslateAcceleratorW(m_window, m_accelerators, &message))
        return true;
    return ::IsDialogMessageW(m_window, &message) != FALSE;
}

void Win32MainForm::closeWindow()
{
    ::SendMessageW(m_window, WM_CLOSE, 0, 0);
}

void Win32MainForm::endWithHost()
{
    // Our window went with the host's. No closing can run, so no result code is written,
    // but the program must not run on without a window, nor wait in a dialog for a user
    // who can no longer see it. No run is under way: this comes only from the message loop.
    if (m_form.hostGone())
        ::ExitProcess(0);
}

LRESULT CALLBACK Win32MainForm::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Win32MainForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->m_window = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32MainForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return ::DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT Win32MainForm::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_BEXPORTAR:
            m_form.BExportarClick();
            return 0;
        case IDC_BIMPORTAR:
            m_form.BImportarClick();
            return 0;
        case IDC_BCLOSE:
            closeWindow();
            return 0;
        case IDC_BUTTON1:
            m_form.Button1Click();
            return 0;
        case IDM_HELP_TOPIC:
            m_form.helpTopic();
            return 0;
        default:
            break;
        }
        break;
    case WM_CLOSE:
        if (m_form.closeQuery()) {
            m_destroying = true;
            ::DestroyWindow(m_window);
        }
        return 0;
    case WM_DESTROY:
        ::KillTimer(m_window, kHostWatchTimer);
        if (!m_destroying) {
            endWithHost(); // destroyed with the host's window
            return 0;
        }
        ::PostQuitMessage(0);
        return 0;
    case WM_TIMER:
        if (wParam == kHostWatchTimer && m_host != nullptr && ::IsWindow(m_host) == FALSE)
            endWithHost();
        return 0;
    case WM_SETCURSOR:
        // One cursor for the whole application while a run holds the hourglass; a failed run
        // leaves it there.
        if (m_desktop.hourGlass()) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_window, &ps);
        RECT client;
        ::GetClientRect(m_window, &client);
        paint(dc, client);
        ::EndPaint(m_window, &ps);
        return 0;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlType != ODT_STATIC)
            break;
        RECT part;
        ::GetWindowRect(item->hwndItem, &part);
        ::MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&part), 2);
        paint(item->hDC, part);
        return TRUE;
    }
    case DM_GETDEFID: {
        // IsDialogMessage asks which button Return presses: the focused one, as the Qt view
        // does, since the window is no dialog that moves its default button with the focus.
        HWND focus = ::GetFocus();
        constexpr LRESULT kPushButton = DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON;
        if (focus != nullptr && ::IsChild(m_window, focus)
            && (::SendMessageW(focus, WM_GETDLGCODE, 0, 0) & kPushButton) != 0)
            return MAKELRESULT(::GetDlgCtrlID(focus), DC_HASDEFID);
        return 0;
    }
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
        // High contrast turned on or off, or the system's colours changed: painted again.
        ::RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        break;
    default:
        break;
    }
    return ::DefWindowProcW(m_window, message, wParam, lParam);
}

} // namespace enlazio::win32
