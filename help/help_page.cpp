// SPDX-License-Identifier: MIT
// Purpose: where the tool's own help page lies, and its address for a browser, at a topic or a finding's explanation.
#include "help/help_page.h"

#include "platform/environment.h"
#include "platform/executable_folder.h"
#include "platform/utf8_path.h"

#include <optional>

namespace enlazio {
namespace {

const std::filesystem::path kPageInFolder = std::filesystem::path("ayuda") / "ayuda.html";

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

} // namespace

std::filesystem::path helpPageFile()
{
    const std::filesystem::path installed = platform::installedDataFolder() / kPageInFolder;
    // The build tree puts each program in a folder of its own (cli/, app/, tests/) and the page beside them.
    const std::filesystem::path built = (platform::executableFolder().parent_path() / kPageInFolder).lexically_normal();
    for (const std::filesystem::path& page : {installed, built}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(page, ec))
            return page;
    }
    return installed;
}

std::string fileUrl(const std::filesystem::path& file)
{
    // "C:/Aularis/..." on Windows, "/usr/share/..." on POSIX, "//server/share/..." for a share.
    const std::u8string generic = file.lexically_normal().generic_u8string();
    std::string path(generic.begin(), generic.end());
    // A share (\\server\share\...) whose two leading separators the normalising took for one.
    const std::u8string native = file.u8string();
    if (native.starts_with(u8"\\\\") && path.starts_with('/') && !path.starts_with("//"))
        path.insert(0, 1, '/');
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = path.starts_with("//") ? "file:" : path.starts_with('/') ? "file://" : "file:///";
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        // A drive letter's colon stays one ("C:"); any other is encoded.
        const bool driveColon = c == ':' && i == 1;
        if (unreserved(c) || c == '/' || driveColon) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0xF];
        }
    }
    return url;
}

std::string helpPageUrl(std::string_view anchor)
{
    const std::optional<std::string> fixed = platform::environmentVariable(kHelpUrlVariable);
    std::string url = fixed && !fixed->empty() ? *fixed : fileUrl(helpPageFile());
    if (!anchor.empty()) {
        url += '#';
        url += anchor;
    }
    return url;
}

} // namespace enlazio
