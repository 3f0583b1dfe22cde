// SPDX-License-Identifier: MIT
// The history as the supervisor keeps it: history.sqlite in the working
// folder, beside LOGFILE.DAT, fed from the start, every tick, every record the
// log receives and the stop.
#pragma once

#include "history/store.h"

#include <cstdint>
#include <functional>

namespace history {

// Installs the history's hooks into the monitoring cycle and the log.
void installHistory();
// Takes them out again and closes the history (tests).
void removeHistory();

// The store of the running program; null before the start.
Store* supervisorStore();

// Tests drive the history's clock (UTC seconds); empty: the real clock.
void setHistoryClock(std::function<std::int64_t()> clock);
// Tests replace SQLite's file layer (a slow or failing disk) for the next start.
void setHistoryFileLayer(const std::string& vfs);
// Tests change the store's options (its pacing, its bounds) for the next start.
void setHistoryTuning(std::function<void(StoreOptions&)> tune);

// The house as the monitor state holds it now.
HouseState currentHouseState();

}  // namespace history
