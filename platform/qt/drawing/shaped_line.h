// SPDX-License-Identifier: MIT
// One line of text in the system font, shaped once: its width and its
// drawing come from the same glyphs.
#pragma once

#include <QPoint>
#include <QString>
#include <QTextLayout>

class QPainter;

namespace qthost {

class ShapedLine {
public:
    explicit ShapedLine(const QString& text);
    // The advance in whole pixels, as the font's metrics give it.
    int width() const { return width_; }
    // Draws with the painter's pen, the baseline starting at `baseline`.
    void draw(QPainter& painter, QPoint baseline) const;

private:
    QTextLayout layout_;
    QTextLine line_;
    int width_ = 0;
};

// The line for `text`, shaped on its first drawing and kept once it is drawn
// again: the panel draws the same few texts again on every repaint, and
// shaping is most of a repaint's work.  A text drawn only once (the clock's,
// new every second) is soon let go, and the kept lines all at once when there
// are many, so the memory stays bounded.
const ShapedLine& shapedLine(const QString& text);

}  // namespace qthost
