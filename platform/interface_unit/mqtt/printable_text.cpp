// SPDX-License-Identifier: MIT
#include "platform/interface_unit/mqtt/printable_text.h"

// Works byte by byte, so a two-byte UTF-8 letter becomes two question marks; a cut result has
// `longest` + 3 characters.
QString printableText(const QByteArray& text, int longest)
{
    QString out;
    for (int i = 0; i < text.size() && i < longest; ++i) {
        const char c = text[i];
        out += (c >= 0x20 && c < 0x7F) ? QChar(c) : QChar('?');
    }
    if (text.size() > longest)
        out += QStringLiteral("...");
    return out;
}
