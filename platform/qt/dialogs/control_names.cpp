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

// A column of check boxes under a heading ("Zone 2" over its "Enable" and
// "Delayed"): each box is named with the heading before its own text, so
// that a reader tells the columns apart.  The heading is the static text
// right above the column; the boxes of one column follow each other closely,
// and a box further down stands on its own.
QString headingOf(const std::vector<const Window*>& controls, const Window& box)
{
    const QRect own = box.widget->geometry();
    QRect at = own;
    for (int step = 0; step < 8; ++step) {
        const Window* above = nullptr;
        for (const Window* other : controls) {
            const QRect rect = other->widget->geometry();
            if (other == &box || !sideBySide(rect, own) || rect.bottom() >= at.top())
                continue;
            if (!above || rect.bottom() > above->widget->geometry().bottom())
                above = other;
        }
        if (!above || (at.top() - above->widget->geometry().bottom()) * 2 > own.height() * 3)
            return QString();
        if (above->controlKind == ControlKind::Static)
            return QString::fromLatin1(above->text.c_str()).simplified();
        if (above->controlKind != ControlKind::CheckBox)
            return QString();
        at = above->widget->geometry();
    }
    return QString();
}

// A button's text as read: its mnemonic marks dropped.
QString readText(const std::string& text)
{
    const QString label = QString::fromLatin1(text.c_str());
    QString read;
    for (int i = 0; i < label.size(); ++i) {
        if (label[i] == '&' && i + 1 < label.size())
            ++i;
        read += label[i];
    }
    return read.simplified();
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
    std::vector<const Window*> shown;
    for (HWND handle : dialog.controls)
        if (const Window* control = findWindow(handle); control && control->widget)
            shown.push_back(control);
    for (const Window* control : shown) {
        if (control->controlKind != ControlKind::CheckBox || !control->widget->accessibleName().isEmpty())
            continue;
        const QString heading = headingOf(shown, *control);
        if (!heading.isEmpty())
            control->widget->setAccessibleName(heading + ' ' + readText(control->text));
    }
}

}  // namespace qthost
