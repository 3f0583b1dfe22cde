// SPDX-License-Identifier: MIT
#include "tools/common/tool_keys.h"

// Builds shortcut lists that put the tool's preferred key first and then append the platform's
// standard bindings, skipping a binding already in the list.
QList<QKeySequence> keysWithFirst(const QKeySequence& first, QKeySequence::StandardKey standard)
{
    QList<QKeySequence> keys{first};
    for (const QKeySequence& key : QKeySequence::keyBindings(standard)) {
        if (!keys.contains(key))
            keys.append(key);
    }
    return keys;
}

QList<QKeySequence> closeKeys()
{
    return keysWithFirst(QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence::Close);
}
