// SPDX-License-Identifier: MIT
#include "platform/qt/dialogs/control_names.h"

#include "platform/qt/desktop/accessible_factory.h"

#include <QRect>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace qthost {

namespace {

struct Label {
    QRect rect;
    QString text;
};

bool sideBySide(const QRect& a, const QRect& b)
{
    return a.left() <= b.right() && b.left() <= a.right();
}

// The nearest label above `rect` in its column, no further than one label's
// height away, or -1.
int labelAbove(const std::vector<Label>& labels, const QRect& rect, const QRect& column)
{
    int best = -1;
    for (size_t i = 0; i < labels.size(); ++i) {
        const QRect& label = labels[i].rect;
        if (!sideBySide(label, column) || label.bottom() >= rect.top())
            continue;
        if (rect.top() - label.bottom() > label.height())
            continue;
        if (best < 0 || label.bottom() > labels[best].rect.bottom())
            best = static_cast<int>(i);
    }
    return best;
}

}  // namespace

void nameUnlabelledControls(const Window& dialog)
{
    installAccessibleFactory();
    std::vector<Label> labels;
    for (HWND handle : dialog.controls) {
        const Window* control = findWindow(handle);
        if (!control || !control->widget || control->controlKind != ControlKind::Static)
            continue;
        const QString text = QString::fromLatin1(control->text.c_str()).simplified();
        if (!text.isEmpty())
            labels.push_back(Label{control->widget->geometry(), text});
    }
    for (HWND handle : dialog.controls) {
        const Window* control = findWindow(handle);
        if (!control || !control->widget || control->controlKind != ControlKind::ListBox ||
            !control->widget->accessibleName().isEmpty())
            continue;
        const QRect column = control->widget->geometry();
        QStringList lines;
        QRect below = column;
        for (int found = labelAbove(labels, below, column); found >= 0 && lines.size() < 4;
             found = labelAbove(labels, below, column)) {
            lines.prepend(labels[found].text);
            below = labels[found].rect;
        }
        if (!lines.isEmpty())
            control->widget->setAccessibleName(lines.join(' '));
    }
}

}  // namespace qthost
