// SPDX-License-Identifier: MIT
// Purpose: whether this Windows has a WinHelp engine that really shows a .HLP file, or only the stub that says it cannot.
#include "app/win32/winhelp_engine.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

namespace enlazio::win32 {
namespace {

// The first FileDescription the version resource holds, in its language-neutral form: on a
// Windows in Spanish the localised text would hide the word looked for.
std::wstring fileDescription(const std::wstring& file)
{
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeExW(FILE_VER_GET_NEUTRAL, file.c_str(), &ignored);
    if (size == 0)
        return {};
    std::vector<unsigned char> data(size);
    if (!::GetFileVersionInfoExW(FILE_VER_GET_NEUTRAL, file.c_str(), 0, size, data.data()))
        return {};
    struct Translation {
        WORD language, codePage;
    };
    Translation* translations = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &length)
        || length < sizeof(Translation))
        return {};
    wchar_t key[64];
    ::wsprintfW(key, L"\\StringFileInfo\\%04x%04x\\FileDescription", translations[0].language,
                translations[0].codePage);
    wchar_t* text = nullptr;
    if (!::VerQueryValueW(data.data(), key, reinterpret_cast<void**>(&text), &length) || text == nullptr)
        return {};
    return std::wstring(text, ::wcsnlen(text, length));
}

} // namespace

// WinHelpW starts winhlp32.exe, found the way the system finds a program: Windows keeps it in
// %windir%, Wine in system32. Windows 10 and 11 (and Vista to 8.1 until the user installs the
// engine, update KB917607) ship there a stub whose version resource calls it one ("Windows
// Winhlp32 Stub") and which only tells the user that the feature is not included. Wine's
// winhlp32.exe is a working viewer and carries no version resource at all.
// Limits: no file means no engine; a file whose description does not name a stub is taken for
// an engine (a stub described otherwise would still show its message, as before); whether a
// present engine can read this particular file is not asked.
bool winHelpEngineInstalled()
{
    std::wstring engine(MAX_PATH, L'\0');
    const DWORD length = ::SearchPathW(nullptr, L"winhlp32.exe", nullptr, MAX_PATH, engine.data(), nullptr);
    if (length == 0 || length >= MAX_PATH)
        return false;
    engine.resize(length);
    std::wstring description = fileDescription(engine);
    std::transform(description.begin(), description.end(), description.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return description.find(L"stub") == std::wstring::npos;
}

} // namespace enlazio::win32
