// SPDX-License-Identifier: MIT
// The program's own accessible interfaces (the panel's parts, the dialogs'
// radio buttons), made known to Qt.
#pragma once

namespace qthost {

// Installs them once a QApplication is there; later calls do nothing.
void installAccessibleFactory();

// A window of ours tells readers what it is through this property (a
// QAccessible::Role as int): a message box that warns is an alert, the
// others and the dialogs are dialogs.  Read whenever asked, so a window
// filled anew can change it.
constexpr char ACCESSIBLE_ROLE_PROPERTY[] = "casaLookoutAccessibleRole";

}  // namespace qthost
