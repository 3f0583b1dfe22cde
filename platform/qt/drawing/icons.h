// SPDX-License-Identifier: MIT
// Icons from the program's resources, and the standard ones.
#pragma once

#include "platform/winapi.h"

#include <QIcon>
#include <QPixmap>

namespace qthost {

QIcon iconOf(HICON icon);
// The picture of an icon resource named in a dialog template; null if absent.
QPixmap iconPixmap(const char* name);

}  // namespace qthost
