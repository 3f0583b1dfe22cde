// SPDX-License-Identifier: MIT
#include "platform/qt/drawing/shaped_line.h"

#include "platform/qt/drawing/system_font.h"

#include <QHash>
#include <QPainter>
#include <QTextOption>

#include <memory>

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

const ShapedLine& shapedLine(const QString& text)
{
    // A line drawn again is kept: enough for every text of the panel and its
    // dialogs, let go of all at once when there are more.
    constexpr qsizetype KEPT_LINES = 256;
    // A line drawn once so far waits among a few others for its second
    // drawing: more than the panel draws at its first paint, few enough that
    // the clock's texts, each drawn once, are not held for long.
    constexpr qsizetype NEW_LINES = 32;
    using Lines = QHash<QString, std::shared_ptr<const ShapedLine>>;
    static Lines kept;
    static Lines drawnOnce;
    auto found = kept.constFind(text);
    if (found != kept.constEnd())
        return **found;
    auto waiting = drawnOnce.find(text);
    if (waiting != drawnOnce.end()) {
        std::shared_ptr<const ShapedLine> line = std::move(*waiting);
        drawnOnce.erase(waiting);
        if (kept.size() >= KEPT_LINES)
            kept.clear();
        return **kept.insert(text, std::move(line));
    }
    if (drawnOnce.size() >= NEW_LINES)
        drawnOnce.clear();
    return **drawnOnce.insert(text, std::make_shared<const ShapedLine>(text));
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
