// SPDX-License-Identifier: MIT
#include "platform/qt/drawing/system_font.h"

#include <QFontMetrics>
#include <QRawFont>

namespace qthost {

namespace {

// The size the usual face (DejaVu Sans Condensed Bold) gets, looked up
// first so that the one lookup is also the font kept; another face may get
// another size and then one lookup more.
constexpr int USUAL_PIXEL_SIZE = 14;

struct SystemFont {
    QFont font;
    int ascent = 0;

    SystemFont()
    {
        // A bold condensed face, like the platform's system font: the panel's
        // widest texts ("Humidification " at 337) must end inside its 450 pixels.
        font = QFont(QStringLiteral("DejaVu Sans Condensed"));
        font.setStyleHint(QFont::SansSerif);
        font.setBold(true);
        font.setStyleStrategy(QFont::NoAntialias);
        // The largest pixel size from 10 to 20 whose line still fits the
        // 16-pixel cell.  The face is looked up once; its other sizes are
        // measured from that one without looking it up again.
        font.setPixelSize(USUAL_PIXEL_SIZE);
        QRawFont face = QRawFont::fromFont(font);
        int chosen = 10;
        for (int pixels = 20; pixels >= 10 && face.isValid(); --pixels) {
            face.setPixelSize(pixels);
            if (qRound(face.ascent() + face.descent()) <= SYSTEM_CELL_HEIGHT) {
                chosen = pixels;
                break;
            }
        }
        font.setPixelSize(chosen);
        const QFontMetrics metrics(font);
        ascent = metrics.ascent() + (SYSTEM_CELL_HEIGHT - metrics.height()) / 2;
    }
};

const SystemFont& theSystemFont()
{
    static const SystemFont instance;
    return instance;
}

}  // namespace

const QFont& systemFont()
{
    return theSystemFont().font;
}

int systemFontAscent()
{
    return theSystemFont().ascent;
}

}  // namespace qthost
