// SPDX-License-Identifier: MIT
// Purpose: where the tool's own help page lies, and its address for a browser, at a topic or a finding's explanation.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace enlazio {

// The variable that replaces the page's address: tests set it, so that a report names the same
// help on every system and in every folder.
inline constexpr char kHelpUrlVariable[] = "ENLAZIO_HELP_URL";
// The help's topic that F1 opens in the window.
inline constexpr char kWindowHelpTopic[] = "ventana";

// The page installed with the program: <installed data>/ayuda/ayuda.html (beside the program on
// Windows, share/enlazio under the prefix on POSIX), or, in a build tree, <build>/ayuda/ayuda.html
// beside the programs' folders. The first that exists; the installed one when neither does.
std::filesystem::path helpPageFile();

// The page's file:// address, percent-encoded UTF-8 ("file:///C:/Aularis/ayuda/ayuda.html" on
// Windows), with "#anchor" when one is given. $ENLAZIO_HELP_URL, when set, in place of the address.
std::string helpPageUrl(std::string_view anchor = {});

// A local path as a file:// address: its separators '/', every byte but the unreserved ones,
// '/' and a drive's ':' percent-encoded.
std::string fileUrl(const std::filesystem::path& file);

} // namespace enlazio
