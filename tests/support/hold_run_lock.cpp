// SPDX-License-Identifier: MIT
// Purpose: test helper: holds an exchange folder's run lock, as a run would, until its standard input ends.
//
//   hold_run_lock FOLDER     prints "retenido" once it holds the lock, "ocupado" when another run has it
#include "platform/console.h"
#include "platform/run_lock.h"
#include "platform/utf8_path.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const auto args = enlazio::platform::utf8Arguments(argc, argv);
    if (args.size() != 1) {
        std::fputs("uso: hold_run_lock CARPETA\n", stderr);
        return 2;
    }
    const enlazio::platform::FolderRunLock lock(enlazio::pathFromUtf8(args[0]));
    using State = enlazio::platform::FolderRunLock::State;
    if (lock.state() != State::Held) {
        std::puts(lock.state() == State::Busy ? "ocupado" : "no disponible");
        return 1;
    }
    std::puts("retenido");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
