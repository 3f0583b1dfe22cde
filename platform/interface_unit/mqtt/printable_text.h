// SPDX-License-Identifier: MIT
// Outside text (a topic, a payload, a client id) made safe for a line on
// stderr or a message box.
#pragma once

#include <QByteArray>
#include <QString>

// What is not printable ASCII becomes ?, and past `longest` bytes the text is
// cut with "...".
QString printableText(const QByteArray& text, int longest = 120);
