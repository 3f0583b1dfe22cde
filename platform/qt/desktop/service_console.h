// SPDX-License-Identifier: MIT
// The Qt host's side of a console: finding the service on the session bus
// and following its properties.
#pragma once

namespace qthost {

// True when a service of this user is on the session bus; from then on
// this window is its console.
bool attachToService();

}  // namespace qthost
