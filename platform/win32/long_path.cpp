// SPDX-License-Identifier: MIT
// Purpose: a path as the wide-char file functions take it past MAX_PATH, and Windows errors as std::filesystem's.
#include "platform/win32/long_path.h"

#include <string_view>

namespace enlazio::platform {
namespace {

// A prefix test on the view: substr clamps to the text's length, so a text shorter than start
// compares unequal instead of throwing.
bool startsWith(std::wstring_view text, std::wstring_view start)
{
    return text.substr(0, start.size()) == start;
}

// What GetFullPathNameW makes of the path: absolute, "\" between names, "." and ".." resolved.
std::wstring fullPath(const std::wstring& path)
{
    // The buffer starts at the path's length plus MAX_PATH, which leaves room for a current folder
    // put in front of a relative path.
    std::wstring full(path.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return path; // the system will say what is wrong with it
        // GetFullPathNameW returns the written length without the terminator when the path fits,
        // and the needed size with the terminator when it does not, so length < size tells the two
        // cases apart.
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        // Too small: grow to the reported size and ask again until the path fits.
        full.resize(length);
    }
}

} // namespace

std::wstring longPath(const std::filesystem::path& path)
{
    const std::wstring& native = path.native();
    // A path that is already prefixed skips normalisation, because the system takes it verbatim.
    if (native.empty() || startsWith(native, LR"(\\?\)") || startsWith(native, LR"(\\.\)"))
        return native;
    const std::wstring full = fullPath(native);
    if (startsWith(full, LR"(\\?\)") || startsWith(full, LR"(\\.\)"))
        return full;
    // A share: \\server\share\x becomes \\?\UNC\server\share\x, with substr(2) dropping the two
    // leading backslashes.
    if (startsWith(full, LR"(\\)"))
        return LR"(\\?\UNC\)" + full.substr(2);
    // A drive path such as C:\a becomes \\?\C:\a; anything else, including a relative path left by
    // a failed GetFullPathNameW, is returned unprefixed.
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        return LR"(\\?\)" + full;
    return full;
}

std::error_code folderError(DWORD code)
{
    static constexpr struct {
        DWORD code;
        std::errc error;
    } kWords[] = {
        {ERROR_FILE_NOT_FOUND, std::errc::no_such_file_or_directory},
        {ERROR_PATH_NOT_FOUND, std::errc::no_such_file_or_directory},
        {ERROR_INVALID_NAME, std::errc::no_such_file_or_directory},
        {ERROR_INVALID_DRIVE, std::errc::no_such_file_or_directory},
        {ERROR_BAD_NETPATH, std::errc::no_such_file_or_directory},
        {ERROR_BAD_NET_NAME, std::errc::no_such_file_or_directory},
        {ERROR_ACCESS_DENIED, std::errc::permission_denied},
        {ERROR_NETWORK_ACCESS_DENIED, std::errc::permission_denied},
        {ERROR_SHARING_VIOLATION, std::errc::device_or_resource_busy},
        {ERROR_LOCK_VIOLATION, std::errc::device_or_resource_busy},
        {ERROR_FILE_EXISTS, std::errc::file_exists},
        {ERROR_ALREADY_EXISTS, std::errc::file_exists},
        {ERROR_DIRECTORY, std::errc::not_a_directory},
        {ERROR_DIR_NOT_EMPTY, std::errc::directory_not_empty},
        {ERROR_DISK_FULL, std::errc::no_space_on_device},
        {ERROR_HANDLE_DISK_FULL, std::errc::no_space_on_device},
        {ERROR_WRITE_PROTECT, std::errc::read_only_file_system},
        {ERROR_NOT_SAME_DEVICE, std::errc::cross_device_link},
        {ERROR_FILENAME_EXCED_RANGE, std::errc::filename_too_long},
        {ERROR_NOT_ENOUGH_MEMORY, std::errc::not_enough_memory},
        {ERROR_OUTOFMEMORY, std::errc::not_enough_memory},
    };
    // Linear search of the table; a code that is not listed keeps its number under
    // system_category, so its message is the one Windows gives.
    for (const auto& word : kWords)
        if (word.code == code)
            return std::make_error_code(word.error);
    return std::error_code(static_cast<int>(code), std::system_category());
}

} // namespace enlazio::platform
