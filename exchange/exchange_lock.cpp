// SPDX-License-Identifier: MIT
// Purpose: the run lock of the exchange folder, as the runs meet it.
#include "exchange/exchange_lock.h"

#include "exchange/exchange_tables.h"
#include "outcome/error.h"
#include "platform/utf8_path.h"

namespace enlazio {

ExchangeRunLock::ExchangeRunLock(const std::filesystem::path& exchange) : m_lock(exchange)
{
    if (m_lock.state() == platform::FolderRunLock::State::Busy)
        throw Error(ErrorCode::ExchangeBusy,
                    "La carpeta de intercambio " + utf8Path(exchange)
                        + " está ocupada por otra exportación o importación de Enlazio; espere a que termine"
                          " y vuelva a intentarlo");
    // Holding the folder, no other run can be writing in it: what a run left there while it
    // worked was left by one that died.
    if (m_lock.state() == platform::FolderRunLock::State::Held)
        removeAbandonedTableFiles(exchange);
}

} // namespace enlazio
