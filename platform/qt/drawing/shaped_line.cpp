// SPDX-License-Identifier: MIT
#include "platform/qt/drawing/shaped_line.h"

#include "platform/qt/drawing/system_font.h"

#include <QPainter>
#include <QTextOption>

namespace qthost {

// Shapes the text once, on construction, so that width() and every draw() work from the same
// single unwrapped line.
ShapedLine::ShapedLine(const QString& text) : layout_(text, systemFont())
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout_.setTextOption(option);
    // Keeps the glyphs of the layout for the drawing.
    layout_.setCacheEnabled(true);
    layout_.beginLayout();
    line_ = layout_.createLine();
    if (line_.isValid()) {
        line_.setLineWidth(1 << 20);
        line_.setPosition(QPointF(0, 0));
        width_ = qRound(line_.horizontalAdvance());
    }
    layout_.endLayout();
}

void ShapedLine::draw(QPainter& painter, QPoint baseline) const
{
    if (!line_.isValid())
        return;
    // QTextLine is placed by its top, not its baseline, so the ascent is taken off: baseline 20
    // with ascent 12 puts the top at 8.
    line_.draw(&painter, QPointF(baseline.x(), baseline.y() - line_.ascent()));
}

}  // namespace qthost
