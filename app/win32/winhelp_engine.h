// SPDX-License-Identifier: MIT
// Purpose: whether this Windows has a WinHelp engine that really shows a .HLP file, or only the stub that says it cannot.
#pragma once

namespace enlazio::win32 {

// True when %windir%\winhlp32.exe, which WinHelpW starts, is a working engine.
bool winHelpEngineInstalled();

} // namespace enlazio::win32
