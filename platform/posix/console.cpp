// SPDX-License-Identifier: MIT
// Purpose: arguments and output on POSIX systems, which are bytes already.
#include "platform/console.h"

namespace enlazio::platform {

std::vector<std::string> utf8Arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void prepareConsoleOutput() {}

} // namespace enlazio::platform
