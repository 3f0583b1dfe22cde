// SPDX-License-Identifier: MIT
#include "tools/viewer/viewer_text.h"

QString viewerTextFromBytes(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\r') {
            // CR LF is one line end, and so is a CR on its own.
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            text += QLatin1Char('\n');
        } else if (byte == '\n' || byte == '\t') {
            text += QLatin1Char(char(byte));
        } else if (byte < 0x20 || byte == 0x7F) {
            text += QChar(QChar::ReplacementCharacter);
        } else {
            text += QChar(byte);
        }
    }
    return text;
}
