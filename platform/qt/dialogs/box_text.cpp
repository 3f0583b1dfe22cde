// SPDX-License-Identifier: MIT
#include "platform/qt/dialogs/box_text.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace qthost {

namespace {

// Breaks a label's text into lines by measured width and paints those lines itself, so that the
// height asked for and the text drawn follow the same breaks. boxLines splits at new lines and
// wrapParagraph fills each line with as many words as fit, measuring through the function it is
// given; BoxText passes its own font's widths. Until wrap is called, BoxText leaves sizes and
// painting to QLabel. Only spaces and tabs count as places to break.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool hasInk(const QString& line)
{
    return std::any_of(line.begin(), line.end(), [](QChar c) { return !isBlank(c); });
}

// One paragraph of the text (no new line in it) into lines.
void wrapParagraph(const QString& paragraph, int width, const std::function<int(const QString&)>& advance,
                   std::vector<QString>& lines)
{
    const auto fits = [&](const QString& line) { return advance(line) <= width; };
    QString line;
    qsizetype at = 0;
    const qsizetype size = paragraph.size();
    // With a width of 10 and every character 1 wide, "alpha beta gamma" first fills "alpha beta"
    // (exactly 10); "gamma" no longer fits, so that line is stored and "gamma" starts the next.
    while (at < size) {
        qsizetype wordStart = at;
        while (wordStart < size && isBlank(paragraph[wordStart]))
            ++wordStart;
        qsizetype wordEnd = wordStart;
        while (wordEnd < size && !isBlank(paragraph[wordEnd]))
            ++wordEnd;
        // The gap is kept as written, so double spaces and leading blanks keep their width inside
        // a line.
        const QString gap = paragraph.mid(at, wordStart - at);
        QString word = paragraph.mid(wordStart, wordEnd - wordStart);
        at = wordEnd;
        if (word.isEmpty()) {
            line += gap;  // blanks at the end show nothing where they stand
            break;
        }
        if (fits(line + gap + word)) {
            line += gap + word;
            continue;
        }
        // The break falls on the gap: the word begins the next line.
        if (hasInk(line))
            lines.push_back(line);
        // The gap is dropped along with the old line. Before a paragraph's first word the line is
        // still empty, so a first word that is too wide leaves no empty line above it.
        line.clear();
        // A word longer than a line goes on to the next where the line ends
        // (at least one character on each line).
        while (!fits(word)) {
            // Starting at 1 shortens the word on each pass even where one character is wider than
            // the line. At width 4, "abcdefghij" gives "abcd" and "efgh", and "ij" stays for later
            // words to join.
            qsizetype taken = 1;
            while (taken < word.size() && fits(word.left(taken + 1)))
                ++taken;
            lines.push_back(word.left(taken));
            word = word.mid(taken);
        }
        line = word;
    }
    // Stored even when empty, so an empty paragraph still takes up one line.
    lines.push_back(line);
}

}  // namespace

std::vector<QString> boxLines(const QString& text, int width, const std::function<int(const QString&)>& advance)
{
    std::vector<QString> lines;
    // Empty parts are kept: "a\n\nb" gives three lines, and an empty text gives one.
    for (const QString& paragraph : text.split(QLatin1Char('\n')))
        wrapParagraph(paragraph, width, advance, lines);
    return lines;
}

void BoxText::wrap()
{
    wrapped_ = true;
    // The size hints change with the mode, so the layout has to ask again as well as the label
    // being repainted.
    updateGeometry();
    update();
}

std::vector<QString> BoxText::linesFor(int textWidth) const
{
    const QFontMetrics metrics = fontMetrics();
    return boxLines(text(), textWidth, [&metrics](const QString& line) { return metrics.horizontalAdvance(line); });
}

bool BoxText::hasHeightForWidth() const
{
    return wrapped_ || QLabel::hasHeightForWidth();
}

int BoxText::heightForWidth(int width) const
{
    if (!wrapped_)
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    // The margins come off before wrapping and go back on after: 200 wide with 5 at each side
    // wraps at 190, and three lines spaced 16 with 2 above and below need 52.
    const int lineCount = static_cast<int>(linesFor(width - margins.left() - margins.right()).size());
    return lineCount * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

QSize BoxText::sizeHint() const
{
    if (!wrapped_)
        return QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    int widest = 0;
    for (const QString& line : lines())
        widest = std::max(widest, fontMetrics().horizontalAdvance(line));
    return QSize(widest + margins.left() + margins.right(), heightForWidth(width()));
}

QSize BoxText::minimumSizeHint() const
{
    // The wrapped size is also the least size, which keeps a layout from squeezing lines out of
    // sight.
    return wrapped_ ? sizeHint() : QLabel::minimumSizeHint();
}

void BoxText::paintEvent(QPaintEvent* event)
{
    if (!wrapped_) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = contentsRect();
    const std::vector<QString> shown = lines();
    const int spacing = fontMetrics().lineSpacing();
    const int height = static_cast<int>(shown.size()) * spacing;
    int top = area.top();
    // Three lines spaced 16 in an area 100 high start 26 below its top when centred, and 52 below
    // it when set at the bottom.
    if (alignment() & Qt::AlignVCenter)
        top += (area.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += area.height() - height;
    // Left and right are swapped here for right-to-left layouts. The vertical part is masked off
    // because top already accounts for it.
    const int across =
        static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask);
    for (const QString& line : shown) {
        // Each line gets a strip one spacing high and no word-wrap flag, so the style does not
        // break it a second time.
        style()->drawItemText(&painter, QRect(area.left(), top, area.width(), spacing), across | Qt::AlignTop,
                              palette(), isEnabled(), line, foregroundRole());
        top += spacing;
    }
}

}  // namespace qthost
