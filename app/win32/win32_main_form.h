// SPDX-License-Identifier: MIT
// Purpose: the native Win32 view of the main window TMForm on Windows: its furniture, its events, the re-hosting.
#pragma once

#include "app/form/main_form.h"
#include "app/form/window_look.h"
#include "app/win32/win32_desktop.h"

#include <string>
#include <vector>
#include <windows.h>

namespace enlazio::win32 {

class Win32MainForm : public FormView {
public:
    // Creates the window hidden, then runs FormCreate, which may embed it.
    Win32MainForm(Win32Desktop& desktop, std::vector<std::string> arguments, HINSTANCE instance);
    ~Win32MainForm() override;
    Win32MainForm(const Win32MainForm&) = delete;
    Win32MainForm& operator=(const Win32MainForm&) = delete;

    MainForm& form() { return m_form; }
    HWND handle() const { return m_window; }

    // The first show places the window and runs FormShow before the window is drawn.
    void show();
    // Keyboard handling of the message loop: F1, Tab, the buttons' accelerators.
    bool preTranslate(MSG& message);

    void embedInto(std::uint32_t hostWindow) override;
    void closeWindow() override;

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    void render(HDC dc, const RECT& client) const;
    // Paints the part of the client area given in its coordinates into a DC of the window or of
    // one of its labels.
    void paint(HDC target, const RECT& part);
    int scaled(int pixels) const;
    RECT scaledRect(const look::Box& box) const;
    HFONT fontOf(const look::Font& font) const;
    SIZE windowSize() const;
    void endWithHost();

    Win32Desktop& m_desktop;
    MainForm m_form;
    HINSTANCE m_instance;
    HWND m_window = nullptr;
    HWND m_host = nullptr;
    HACCEL m_accelerators = nullptr;
    int m_dpi = 96;
    bool m_shownOnce = false;
    bool m_destroying = false;

    HFONT m_formFont = nullptr;
    HFONT m_headingFont = nullptr;
    HFONT m_versionFont = nullptr;
    HICON m_okGlyph = nullptr;
    HICON m_closeGlyph = nullptr;
};

} // namespace enlazio::win32
