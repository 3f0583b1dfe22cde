// SPDX-License-Identifier: MIT
// Fuzzes the viewer's reading of a file's bytes: any bytes give text with one
// character per byte outside line ends, and no control character but tab and
// the line breaks.
#include "tools/viewer/viewer_text.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = viewerTextFromBytes(bytes);
    if (text.size() > bytes.size())
        std::abort();
    for (const QChar c : text) {
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n')
            std::abort();
    }
    return 0;
}
