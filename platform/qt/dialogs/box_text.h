// SPDX-License-Identifier: MIT
// A message box's text: on one line while the box fits its screen, and
// wrapped as the desktop's own boxes wrap it otherwise.
#pragma once

#include <QLabel>
#include <QString>

#include <functional>
#include <vector>

namespace qthost {

// The lines a box's text is shown in, each at most `width` wide as `advance`
// measures it: broken at the blanks only, so that a file name, a path or a
// word with a hyphen stays whole, and a word longer than a line broken where
// the line ends; a new line in the text begins a line.  The blanks a break
// falls on are not shown; every other character is, in its order.
std::vector<QString> boxLines(const QString& text, int width, const std::function<int(const QString&)>& advance);

// The label of a box's text.  Once wrapped, it paints boxLines() of its text
// at its width and is as high as they need; its text stays the text given.
class BoxText : public QLabel {
public:
    using QLabel::QLabel;

    void wrap();
    bool wrapped() const { return wrapped_; }
    // The lines it shows at its width.
    std::vector<QString> lines() const { return linesFor(contentsRect().width()); }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QString> linesFor(int textWidth) const;

    bool wrapped_ = false;
};

}  // namespace qthost
