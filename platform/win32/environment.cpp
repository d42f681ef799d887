// SPDX-License-Identifier: MIT
// Purpose: a variable of the environment on Windows, read as UTF-16 and given as UTF-8.
#include "platform/environment.h"

#include "platform/win32/system_error.h"

#include <windows.h>

namespace enlazio::platform {

std::optional<std::string> environmentVariable(const char* name)
{
    const std::wstring wide = wideFromUtf8(name);
    // The value may change size between the two calls: ask again until it fits.
    std::wstring value;
    DWORD needed = ::GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    while (needed > 0) {
        value.assign(needed, L'\0');
        const DWORD length = ::GetEnvironmentVariableW(wide.c_str(), value.data(), needed);
        if (length < needed) {
            value.resize(length);
            return utf8FromWide(value);
        }
        needed = length;
    }
    // Zero: unset, or set to the empty text.
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND)
        return std::nullopt;
    return std::string();
}

} // namespace enlazio::platform
