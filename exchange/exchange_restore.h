// SPDX-License-Identifier: MIT
// Purpose: a copy of the exchange tables put back, as `restaurar` and the window ask.
#pragma once

#include "exchange/exchange_backup.h"

#include <filesystem>
#include <string>
#include <vector>

namespace enlazio {

// Puts every table the copy holds back into exchange, each replaced whole. Refuses, with
// nothing replaced, while another program holds one of those tables open or when the folder
// does not exist. The tables it is about to replace are first copied under keepCurrentIn, as
// before an export, so that a restore too can be undone; without that copy nothing is
// replaced. Holds the exchange folder's run lock throughout. Returns the tables put back, as
// in tableOfFile. Throws Error(BackupFailed), (ExchangeBusy) or (TableLocked).
std::vector<std::string> restoreBackup(const BackupInfo& backup, const std::filesystem::path& exchange,
                                       const std::filesystem::path& keepCurrentIn);

} // namespace enlazio
