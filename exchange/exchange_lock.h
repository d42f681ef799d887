// SPDX-License-Identifier: MIT
// Purpose: an export or an import holds the exchange folder for its whole run; a second run there stops at once.
#pragma once

#include "platform/run_lock.h"

#include <filesystem>

namespace enlazio {

// Throws Error(ExchangeBusy) when another run, of this program or another copy of it,
// holds the folder. A folder that cannot hold the lock file (missing, read-only) is left
// to the run itself, which reports it in its own words. Once held, the hidden files a run
// that died left in the folder (a table being rebuilt or put back) are removed.
class ExchangeRunLock {
public:
    explicit ExchangeRunLock(const std::filesystem::path& exchange);

private:
    platform::FolderRunLock m_lock;
};

} // namespace enlazio
