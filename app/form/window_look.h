// SPDX-License-Identifier: MIT
// Purpose: how the main window looks, the same on both views: its size, fonts, panels, labels and buttons.
#pragma once

#include "app/form/accessible_texts.h"

#include <cstdint>

namespace enlazio::look {

// The window's caption; the blank at its end is part of it.
inline constexpr char kCaption[] = "Exportar e importar datos entre Aularis y Delphos ";

// Sizes and boxes are pixels at 96 dots per inch; each view scales them on denser screens.
struct Size {
    int width;
    int height;
};

// A control's place in the panel that holds it, a panel's in the window's client area.
struct Box {
    int left;
    int top;
    int width;
    int height;
};

struct Colour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// A vertical gradient: the top colour along the top row, the middle one at half height, the
// bottom one along the bottom row, blended linearly between them.
struct Gradient {
    Colour top;
    Colour middle;
    Colour bottom;
};

// A typeface as Windows names it; a view without it takes its metric twin.
struct Font {
    const char* family;
    int pixelHeight;
    bool bold;
};

// The glyph beside a button's caption: the OK and the close glyphs of the buttons with glyph.
enum class Glyph { None, Ok, Close };

// A panel without caption, filled with its gradient. A panel's or a control's name is its object
// name, by which the tests find it.
struct Panel {
    const char* name;
    Box box;
    Gradient gradient;
    const AccessibleText& spoken;
};

// What a label and a button have alike: the panel holding it, its box there, its text, and what a
// screen reader says of it.
struct Control {
    const char* name;
    const Panel& panel;
    Box box;
    const char* text; // UTF-8
    const AccessibleText& spoken;
};

// A label is transparent over its panel, its text at the top left of a fixed box. Wrapped, the
// text breaks at word boundaries; else it stays on one line. Without a colour of its own it takes
// the window-text colour.
struct Label : Control {
    const Font& font;
    bool wrapped;
    const Colour* colour;
};

// A push button in the window's font; "&" in its caption marks the keyboard accelerator.
struct Button : Control {
    Glyph glyph;
};

// The client area, which the window keeps: it cannot be resized.
inline constexpr Size kClientSize { 632, 266 };

// MS Sans Serif 8 pt and Arial bold 12 pt: 11 and 16 pixels high at 96 dpi.
inline constexpr Font kFormFont { "MS Sans Serif", 11, false };
inline constexpr Font kHeadingFont { "Arial", 16, true };
inline constexpr Font kVersionFont { "MS Sans Serif", 11, true };

inline constexpr Gradient kUpperGradient { { 0xFF, 0xEE, 0xDD }, { 0xFF, 0xFF, 0xFF }, { 0xF9, 0xD3, 0x7D } };
inline constexpr Gradient kFooterGradient { { 0xCC, 0xD8, 0xE6 }, { 0xCF, 0xF2, 0xFE }, { 0xC2, 0xCD, 0xFE } };
inline constexpr Colour kVersionColour { 0xFF, 0x00, 0x00 };

inline constexpr Panel kExportPanel { "Draw3D2", { 1, 0, 315, 169 }, kUpperGradient, accessible::kExportPanel };
inline constexpr Panel kImportPanel { "Draw3D3", { 316, 0, 317, 169 }, kUpperGradient, accessible::kImportPanel };
inline constexpr Panel kFooterPanel { "Draw3D1", { 0, 168, 633, 97 }, kFooterGradient, accessible::kFooterPanel };
// Painted, and stacked, in this order: the footer's top row lies over the upper panels' last.
inline constexpr const Panel* kPanels[] { &kExportPanel, &kImportPanel, &kFooterPanel };

inline constexpr Label kExportTitle {
    { "Label3", kExportPanel, { 24, 24, 265, 57 }, "Transformar datos desde Delphos hacia Aularis ",
      accessible::kExportTitle },
    kHeadingFont, true, nullptr,
};
inline constexpr Label kImportTitle {
    { "Label4", kImportPanel, { 8, 24, 305, 57 }, "Transformar datos desde Aularis hacia Delphos",
      accessible::kImportTitle },
    kHeadingFont, true, nullptr,
};
inline constexpr Label kVersion {
    { "Label1", kFooterPanel, { 8, 72, 165, 13 }, "Enlazia V-2.5", accessible::kVersion },
    kVersionFont, false, &kVersionColour,
};
inline constexpr const Label* kLabels[] { &kExportTitle, &kImportTitle, &kVersion };

inline constexpr Button kExportButton {
    { "BExportar", kExportPanel, { 96, 120, 89, 25 }, "Aceptar", accessible::kExportButton },
    Glyph::Ok,
};
inline constexpr Button kImportButton {
    { "BImportar", kImportPanel, { 96, 120, 89, 25 }, "Aceptar", accessible::kImportButton },
    Glyph::Ok,
};
inline constexpr Button kCloseButton {
    { "BClose", kFooterPanel, { 256, 32, 89, 25 }, "&Salir", accessible::kCloseButton },
    Glyph::Close,
};
inline constexpr Button kHelpButton {
    { "Button1", kFooterPanel, { 264, 63, 75, 18 }, "F1 AYUDA", accessible::kHelpButton },
    Glyph::None,
};

} // namespace enlazio::look
