// SPDX-License-Identifier: MIT
// Purpose: reads enlazio.exe's window from another process through the system's accessibility API, as a screen reader does.
//
// accessibility_reader tree    one line per control, in reading order: role|name|description (the
//                              window first); then size=WxH (its client area) and, for each control
//                              whose text does not fit it with the window's fonts, clipped=name
// accessibility_reader focus   the name of the control that has the keyboard focus
// Exits 1 when the window or an object cannot be read.
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text)
{
    if (text == nullptr)
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

struct Spoken {
    long role = 0;
    std::string name;
    std::string description;
};

bool read(HWND window, Spoken& out)
{
    IAccessible* object = nullptr;
    if (FAILED(::AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible),
                                            reinterpret_cast<void**>(&object))))
        return false;
    VARIANT self;
    ::VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    if (SUCCEEDED(object->get_accName(self, &text))) {
        out.name = utf8(text);
        ::SysFreeString(text);
        text = nullptr;
    }
    if (SUCCEEDED(object->get_accDescription(self, &text))) {
        out.description = utf8(text);
        ::SysFreeString(text);
    }
    VARIANT role;
    ::VariantInit(&role);
    if (SUCCEEDED(object->get_accRole(self, &role)) && role.vt == VT_I4)
        out.role = role.lVal;
    object->Release();
    return true;
}

// The fonts the window uses at this screen's dpi: the text must fit with them.
HFONT windowFont(HWND control, int dpi)
{
    wchar_t className[32] = {};
    ::GetClassNameW(control, className, 32);
    const bool label = ::lstrcmpiW(className, L"Static") == 0;
    const int id = ::GetDlgCtrlID(control);
    const bool version = label && id == 103;
    const int pixels = label && !version ? 16 : 11;
    return ::CreateFontW(-::MulDiv(pixels, dpi, 96), 0, 0, 0, label ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                         DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_SWISS, label && !version ? L"Arial" : L"MS Sans Serif");
}

// The text's extent inside the control, in the window's client coordinates; false when it does
// not fit the control.
bool textFits(HWND form, HWND control, int dpi, RECT& used)
{
    wchar_t className[32] = {};
    ::GetClassNameW(control, className, 32);
    wchar_t text[256] = {};
    ::GetWindowTextW(control, text, 256);
    RECT box;
    ::GetWindowRect(control, &box);
    ::MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&box), 2);
    HDC dc = ::GetDC(form);
    HFONT font = windowFont(control, dpi);
    HGDIOBJ old = ::SelectObject(dc, font);
    bool fits;
    if (::lstrcmpiW(className, L"Static") == 0) {
        const bool wraps = ::GetDlgCtrlID(control) != 103;
        used = RECT { 0, 0, box.right - box.left, 0 };
        ::DrawTextW(dc, text, -1, &used, DT_CALCRECT | DT_NOPREFIX | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
        ::OffsetRect(&used, box.left, box.top);
        fits = used.right <= box.right && used.bottom <= box.bottom;
    } else {
        RECT caption { 0, 0, 0, 0 };
        ::DrawTextW(dc, text, -1, &caption, DT_CALCRECT | DT_SINGLELINE);
        // The glyph and its gap beside the caption, and the button's edges on both sides.
        const bool glyph = ::SendMessageW(control, BM_GETIMAGE, IMAGE_ICON, 0) != 0;
        const int width = caption.right + (glyph ? ::MulDiv(16 + 4, dpi, 96) : 0) + 2 * ::MulDiv(3, dpi, 96);
        used = box;
        fits = width <= box.right - box.left && caption.bottom <= box.bottom - box.top;
    }
    ::SelectObject(dc, old);
    ::DeleteObject(font);
    ::ReleaseDC(form, dc);
    return fits;
}

int tree(HWND form)
{
    Spoken window;
    if (!read(form, window))
        return 1;
    std::printf("%ld|%s|%s\n", window.role, window.name.c_str(), window.description.c_str());
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    RECT client;
    ::GetClientRect(form, &client);
    std::printf("size=%ldx%ld\n", client.right, client.bottom);
    RECT texts[8];
    RECT buttons[8];
    int textCount = 0, buttonCount = 0;
    // Child windows in their order, the order a screen reader walks them.
    for (HWND child = ::GetWindow(form, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        Spoken control;
        if (!read(child, control))
            return 1;
        std::printf("%ld|%s|%s\n", control.role, control.name.c_str(), control.description.c_str());
        RECT used;
        if (!textFits(form, child, dpi, used))
            std::printf("clipped=%s\n", control.name.c_str());
        if (control.role == ROLE_SYSTEM_STATICTEXT && textCount < 8)
            texts[textCount++] = used;
        else if (buttonCount < 8)
            buttons[buttonCount++] = used;
    }
    for (int t = 0; t < textCount; ++t)
        for (int b = 0; b < buttonCount; ++b) {
            RECT both;
            if (::IntersectRect(&both, &texts[t], &buttons[b]))
                std::printf("overlap=%d,%d\n", t, b);
        }
    return 0;
}

int focus(HWND form)
{
    GUITHREADINFO thread {};
    thread.cbSize = sizeof thread;
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(form, nullptr), &thread) || thread.hwndFocus == nullptr)
        return 1;
    Spoken control;
    if (!read(thread.hwndFocus, control))
        return 1;
    std::printf("%s\n", control.name.c_str());
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HWND form = nullptr;
    for (int i = 0; i < 100 && form == nullptr; ++i) {
        form = ::FindWindowW(L"EnlazioMForm", nullptr);
        if (form == nullptr)
            ::Sleep(100);
    }
    if (form == nullptr) {
        std::fputs("accessibility_reader: no aparece la ventana\n", stderr);
        return 1;
    }
    const std::wstring mode = argv[1];
    const int status = mode == L"tree" ? tree(form) : mode == L"focus" ? focus(form) : 2;
    std::fflush(stdout);
    ::CoUninitialize();
    return status;
}
