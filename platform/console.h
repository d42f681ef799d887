// SPDX-License-Identifier: MIT
// Purpose: a command-line program's arguments and output, as UTF-8 on every system.
#pragma once

#include <string>
#include <vector>

namespace enlazio::platform {

// The arguments after the program's name, as UTF-8. Windows hands argv over in the ANSI
// code page, which may lack a character of a file name; there they come from the UTF-16
// command line instead.
std::vector<std::string> utf8Arguments(int argc, char** argv);

// Standard output and error carry UTF-8 bytes exactly as written, "\n" included (no CR
// added), whether they go to a file, a pipe or a console; a Windows console is set to
// show UTF-8 while the program runs.
void prepareConsoleOutput();

} // namespace enlazio::platform
