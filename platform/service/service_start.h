// SPDX-License-Identifier: MIT
// The service's start: its folder, the one-copy lock, the stop signals,
// WinMain with no window shown, and the pause after a unit's failure.
#pragma once

#include <string>

namespace svchost {

// Exit codes of their own, for the service manager and whoever reads its journal.
constexpr int EXIT_NO_FOLDER = 1;
constexpr int EXIT_HOUSE_HELD = 75;    // another copy holds the house: try again later
constexpr int EXIT_UNIT_FAILURE = 69;  // the interface unit is not responding

// Runs the supervisor in `folder` (made if missing) and returns its exit
// code.  A QCoreApplication must exist.
int runService(const std::string& folder);

}  // namespace svchost
