// SPDX-License-Identifier: MIT
#include "platform/qt/drawing/shaped_line.h"

#include "platform/qt/drawing/system_font.h"

#include <QHash>
#include <QPainter>
#include <QTextOption>

#include <memory>

namespace qthost {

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
    // Enough for every text of the panel, its dialogs and a day of clocks'
    // worth of repaints between two clear-outs.
    constexpr qsizetype KEPT_LINES = 256;
    static QHash<QString, std::shared_ptr<const ShapedLine>> kept;
    auto found = kept.constFind(text);
    if (found != kept.constEnd())
        return **found;
    if (kept.size() >= KEPT_LINES)
        kept.clear();
    return **kept.insert(text, std::make_shared<const ShapedLine>(text));
}

void ShapedLine::draw(QPainter& painter, QPoint baseline) const
{
    if (!line_.isValid())
        return;
    line_.draw(&painter, QPointF(baseline.x(), baseline.y() - line_.ascent()));
}

}  // namespace qthost
