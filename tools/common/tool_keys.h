// SPDX-License-Identifier: MIT
// The keys the tools' windows share.
#pragma once

#include <QKeySequence>
#include <QList>

// The key given, then the desktop's own keys for the same command; a key
// given twice would make the shortcut ambiguous and dead.
QList<QKeySequence> keysWithFirst(const QKeySequence& first, QKeySequence::StandardKey standard);

// Close: Ctrl+W everywhere, and the desktop's own Close keys besides.
QList<QKeySequence> closeKeys();
