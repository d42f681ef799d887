// SPDX-License-Identifier: MIT
// Purpose: Windows error codes as text, and UTF-16 to and from UTF-8.
#include "platform/win32/system_error.h"

namespace enlazio::platform {

// Converts in two calls: the first, with a null buffer and size 0, returns the byte count needed,
// and the second fills a string of exactly that size. The length is passed explicitly, so no
// terminator is written or counted.
std::string utf8FromWide(std::wstring_view text)
{
    // Empty input returns early without calling the system, which treats a length of 0 as an
    // error.
    if (text.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring wideFromUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    // Same two-step measure-then-fill pattern as utf8FromWide, in the other direction.
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string systemMessage(DWORD error)
{
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // through the pointer argument, hence the cast of &buffer; the text must be released with
    // LocalFree. IGNORE_INSERTS leaves any %1 placeholders as written, since no arguments are
    // given.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length != 0 ? utf8FromWide(std::wstring_view(buffer, length)) : std::string();
    if (buffer != nullptr)
        ::LocalFree(buffer);
    // System messages end in "\r\n", so line breaks become spaces to keep the text on one line,
    // and the loop below strips the trailing spaces and final period that remain.
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    while (!text.empty() && (text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    // When the system has no text for the code, the number itself is named, e.g. "error de Windows
    // 5".
    return text.empty() ? "error de Windows " + std::to_string(error) : text;
}

} // namespace enlazio::platform
