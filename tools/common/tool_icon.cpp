// SPDX-License-Identifier: MIT
#include "tools/common/tool_icon.h"

#include <QString>

QIcon casaLookoutIcon()
{
    // The pictures are built into the tools, so that a tool run from the build
    // folder has them as an installed one does.
    Q_INIT_RESOURCE(casa_lookout_icon);
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/casa-lookout/icon/%1.png").arg(size), QSize(size, size));
    return icon;
}
