// SPDX-License-Identifier: MIT
#include "platform/qt/drawing/icons.h"

#include "platform/qt/base/handles.h"
#include "platform/qt/base/window_table.h"
#include "platform/resources.h"

#include <QApplication>
#include <QImage>
#include <QStyle>

#include <cctype>
#include <map>
#include <string>

namespace qthost {

namespace {

// Turns icon resources into Qt pictures and gives out handles for them. LoadIcon finds a template,
// imageOf paints its rows, and iconHandle stores the result in the icons() table, where iconOf
// finds it again. iconPixmap makes the same picture without a handle. Nothing here removes a
// record, so a handle keeps its icon once given out.
struct IconRecord {
    // The resource name in capitals, or # and the number for a standard icon, such as #32512.
    std::string key;
    QIcon icon;
};

std::map<HICON, IconRecord>& icons()
{
    static std::map<HICON, IconRecord> table;
    return table;
}

QImage imageOf(const IconTemplate& icon)
{
    QImage image(icon.width, icon.height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Missing rows and short rows end the loops early and leave the rest white.
    for (int y = 0; y < icon.height && icon.rows && icon.rows[y]; ++y) {
        const char* row = icon.rows[y];
        for (int x = 0; x < icon.width && row[x]; ++x) {
            // The character is a hex digit naming a palette entry: b gives 11. G gives 16 and a
            // full stop gives -9, so both are skipped and the pixel stays white.
            const int digit = std::isdigit(static_cast<unsigned char>(row[x]))
                                  ? row[x] - '0'
                                  : std::toupper(static_cast<unsigned char>(row[x])) - 'A' + 10;
            if (digit < 0 || digit > 15)
                continue;
            const COLORREF colour = icon.palette[digit];
            image.setPixel(x, y, qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
        }
    }
    return image;
}

std::string upper(const char* name)
{
    std::string result(name);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

HICON iconHandle(const std::string& key, const QIcon& icon)
{
    // A key seen before returns its first handle, and the picture passed in is dropped.
    for (const auto& [handle, record] : icons())
        if (record.key == key)
            return handle;
    const HICON handle = newHandle();
    icons().emplace(handle, IconRecord{key, icon});
    return handle;
}

}  // namespace

QIcon iconOf(HICON icon)
{
    auto it = icons().find(icon);
    return it == icons().end() ? QIcon() : it->second.icon;
}

QPixmap iconPixmap(const char* name)
{
    if (!name)
        return QPixmap();
    const IconTemplate* icon = findIconResource(name);
    return icon ? QPixmap::fromImage(imageOf(*icon)) : QPixmap();
}

}  // namespace qthost

using namespace qthost;

HICON LoadIcon(HINSTANCE /*instance*/, LPCSTR name)
{
    if (!name)
        return 0;
    // This test comes before the name lookup, because such a name is a number and must not be read
    // as text.
    if (IS_INTRESOURCE(name)) {
        // The standard icons: the application icon stands for all of them.
        const WORD id = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
        if (id < 32512 || id > 32517)
            return 0;
        QIcon standard = QApplication::style() ? QApplication::style()->standardIcon(QStyle::SP_DesktopIcon) : QIcon();
        return iconHandle("#" + std::to_string(id), standard);
    }
    const IconTemplate* icon = findIconResource(name);
    if (!icon)
        return 0;
    // Capitals in the key let Main and MAIN share one handle, matching the case-insensitive
    // lookup.
    return iconHandle(upper(name), QIcon(QPixmap::fromImage(imageOf(*icon))));
}

HCURSOR LoadCursor(HINSTANCE /*instance*/, LPCSTR name)
{
    if (!name)
        return 0;
    // Every window shows Qt's arrow; the handle only has to be a valid one.
    static const HCURSOR arrow = newHandle();
    return arrow;
}
