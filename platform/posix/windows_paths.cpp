// SPDX-License-Identifier: MIT
// Purpose: Windows paths ("C:\\ATEMP") mapped onto this system's folders, the way a program under Wine sees them.
#include "platform/windows_paths.h"

#include "platform/utf8_path.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace enlazio {
namespace {

std::string envOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

std::vector<std::string> splitComponents(std::string_view path)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!current.empty())
                parts.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        parts.push_back(std::move(current));
    return parts;
}

} // namespace

fs::path driveCRoot()
{
    if (const char* drive = std::getenv("ENLAZIO_DRIVE_C"); drive != nullptr && *drive != '\0')
        return fs::path(drive);
    std::string prefix = envOr("WINEPREFIX", envOr("HOME", ".") + "/.wine");
    return fs::path(prefix) / "drive_c";
}

fs::path resolveWindowsPath(std::string_view windowsPath)
{
    if (windowsPath.starts_with("/"))
        return pathFromUtf8(windowsPath);

    fs::path base;
    std::string_view rest = windowsPath;
    bool hasDrive = rest.size() >= 2 && rest[1] == ':'
        && ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
    if (hasDrive) {
        char letter = static_cast<char>(rest[0] | 0x20);
        // Drive C: is the shared one; other letters follow Wine's dosdevices links.
        base = letter == 'c' ? driveCRoot()
                             : driveCRoot().parent_path() / "dosdevices" / std::string { letter, ':' };
        rest.remove_prefix(2);
    } else if (rest.starts_with("\\")) {
        base = driveCRoot(); // root of the current drive, which is always C: here
    } else {
        base = fs::path(".");
    }

    fs::path resolved = base;
    bool matching = true;
    for (const std::string& part : splitComponents(rest)) {
        if (part == ".")
            continue;
        if (part == "..") {
            resolved = resolved.parent_path();
            continue;
        }
        if (matching) {
            if (auto existing = findCaseInsensitive(resolved, part)) {
                resolved = *existing;
                continue;
            }
            matching = false; // below a missing component nothing can exist
        }
        resolved /= part;
    }
    if (!hasDrive && !windowsPath.starts_with("\\") && utf8Path(resolved).starts_with("./"))
        resolved = resolved.lexically_relative(".");
    return resolved;
}

} // namespace enlazio
