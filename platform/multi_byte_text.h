// SPDX-License-Identifier: MIT
// Purpose: whole texts in a multi-byte code page (932, 936, 949, 950) to and from UTF-8, as the system converts them.
#pragma once

#include <string>
#include <string_view>

namespace enlazio::platform {

// Whether the system converts this multi-byte code page.
bool hasMultiByteCodePage(unsigned codePage);

// The bytes as UTF-8; a byte the code page does not define, or a character cut short at the
// end (a field's width may cut one), becomes U+FFFD. Throws std::runtime_error when the system
// lacks the code page.
std::string multiByteToUtf8(unsigned codePage, std::string_view bytes);

// Valid UTF-8 of the Basic Multilingual Plane to the code page; a character it lacks becomes '?'
// (the Windows build writes its best fit where the system has one).
std::string utf8ToMultiByte(unsigned codePage, std::string_view utf8);

} // namespace enlazio::platform
