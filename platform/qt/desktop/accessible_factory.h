// SPDX-License-Identifier: MIT
// The program's own accessible interfaces (the panel's parts, the dialogs'
// radio buttons), made known to Qt.
#pragma once

namespace qthost {

// Installs them once a QApplication is there; later calls do nothing.
void installAccessibleFactory();

}  // namespace qthost
