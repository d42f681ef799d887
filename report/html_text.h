// SPDX-License-Identifier: MIT
// Purpose: any text from a document, a table or a file name made safe to stand as text in the report's HTML.
#pragma once

#include <string>
#include <string_view>

namespace enlazio {

// Appends utf8 as HTML text, also right for a quoted attribute value: & < > " ' become
// references; control characters, which HTML may not carry, show as their pictures
// (U+2400 onwards); the marks that reorder text (U+200E/F, U+202A-E, U+2066-9, U+061C) show
// as "[U+202E]", so that no name can turn the text after it around; bytes that are not
// UTF-8 show as U+FFFD.
void appendHtmlText(std::string& out, std::string_view utf8);

inline std::string htmlText(std::string_view utf8)
{
    std::string out;
    appendHtmlText(out, utf8);
    return out;
}

} // namespace enlazio
