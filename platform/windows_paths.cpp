// SPDX-License-Identifier: MIT
// Purpose: names matched as Windows matches them, and the exchange folder.
#include "platform/windows_paths.h"

#include "platform/file_system.h"
#include "platform/utf8_path.h"

#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace enlazio {

// The exact spelling costs one existence check; only when it is absent is the folder listed and
// each name compared ignoring ASCII case. When nothing matches, the result is nullopt.
std::optional<fs::path> findCaseInsensitive(const fs::path& dir, std::string_view name)
{
    fs::path exact = dir / pathFromUtf8(name);
    if (platform::exists(exact))
        return exact;
    std::optional<fs::path> found;
    std::error_code ec;
    for (const platform::FolderEntry& it : platform::fileSystem().list(dir, ec)) {
        const std::string entry = utf8Path(it.path.filename());
        if (equalsIgnoringAsciiCase(entry, name)) {
            // Several spellings may exist; take the smallest name so the choice is stable.
            if (!found || entry < utf8Path(found->filename()))
                found = it.path;
        }
    }
    return found;
}

fs::path exchangeFolder()
{
    return resolveWindowsPath(kExchangeFolderWindows);
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    // Folding never changes length, so strings of different sizes cannot match.
    if (a.size() != b.size())
        return false;
    // Only A to Z are folded; bytes of multi-byte UTF-8 are all above 0x7F and compared as they
    // are, so "É" and "é" differ.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool fileExists(const fs::path& path)
{
    if (path.empty())
        return false;
    const platform::EntryType type = platform::fileSystem().status(path).type;
    return type == platform::EntryType::File || type == platform::EntryType::Unknown;
}

} // namespace enlazio
