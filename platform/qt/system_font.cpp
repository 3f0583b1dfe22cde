#include "platform/qt/drawing.h"

#include <QFontMetrics>

namespace qthost {

namespace {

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
        // The largest pixel size whose line still fits the 16-pixel cell.
        int chosen = 10;
        for (int pixels = 10; pixels <= 20; ++pixels) {
            font.setPixelSize(pixels);
            if (QFontMetrics(font).height() <= SYSTEM_CELL_HEIGHT)
                chosen = pixels;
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
