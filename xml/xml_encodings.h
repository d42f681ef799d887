// SPDX-License-Identifier: MIT
// Purpose: the document encodings libxml2 has no converter of its own for, registered once.
#pragma once

namespace enlazio::xml {

// Makes windows-1252 (also called cp1252) known to libxml2, in both directions, with the
// tool's own table, so that every build reads and writes it the same way, whatever
// converters the system offers. Safe to call any number of times, from any thread.
void registerEncodings();

} // namespace enlazio::xml
