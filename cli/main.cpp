// SPDX-License-Identifier: MIT
// Purpose: enlazio-cli entry point.
#include "cli/commands.h"

int main(int argc, char** argv)
{
    return enlazio::cli::runCommandLine(argc, argv);
}
