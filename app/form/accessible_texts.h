// SPDX-License-Identifier: MIT
// Purpose: what a screen reader says for each control of the window, the same on both views (UTF-8).
#pragma once

namespace enlazio {

// A control's name and what it does: said for people, never a code name. The visible captions
// are the window's own (window_look.h); the two "Aceptar" buttons are told apart by the run
// they start.
struct AccessibleText {
    const char* name;
    const char* description;
};

namespace accessible {

inline constexpr AccessibleText kWindow { "Exportar e importar datos entre Aularis y Delphos", "Enlazio" };
inline constexpr AccessibleText kExportPanel { "Exportación", "Transformar datos desde Delphos hacia Aularis" };
inline constexpr AccessibleText kImportPanel { "Importación", "Transformar datos desde Aularis hacia Delphos" };
inline constexpr AccessibleText kFooterPanel { "Versión, salida y ayuda", "" };
inline constexpr AccessibleText kExportTitle { "Transformar datos desde Delphos hacia Aularis", "" };
inline constexpr AccessibleText kImportTitle { "Transformar datos desde Aularis hacia Delphos", "" };
inline constexpr AccessibleText kVersion { "Enlazia, versión 2.5", "" };
inline constexpr AccessibleText kExportButton {
    "Aceptar: transformar datos desde Delphos hacia Aularis",
    "Pide el documento de Delphos y rehace con él las seis tablas de Aularis en C:\\ATEMP",
};
inline constexpr AccessibleText kImportButton {
    "Aceptar: transformar datos desde Aularis hacia Delphos",
    "Pide el documento de Delphos y guarda junto a él el horario de Aularis como ResultadoAulix",
};
inline constexpr AccessibleText kCloseButton { "Salir", "Cierra la ventana" };
inline constexpr AccessibleText kHelpButton { "F1 Ayuda", "Abre el índice de la ayuda; F1 abre el tema de la ventana" };

} // namespace accessible
} // namespace enlazio
