// SPDX-License-Identifier: MIT
#include "platform/qt/dialogs/dialog_widget.h"

#include "platform/qt/desktop/accessible_factory.h"

#include "platform/qt/base/program_calls.h"
#include "platform/qt/dialogs/controls.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <utility>
#include <vector>

namespace qthost {

namespace {

Window* controlOfWidget(const Window& dialog, const QWidget* widget)
{
    for (HWND handle : dialog.controls) {
        Window* control = findWindow(handle);
        if (control && control->widget == widget)
            return control;
    }
    return nullptr;
}

// Once EndDialog has run the dialog takes no more input, as on the platform
// where its loop stops reading input at once: a key or Close that was
// already queued behind a Cancel must not run OK's storing after it.
bool takesInput(HWND dialog)
{
    const Window* record = findWindow(dialog);
    return record && !record->dialogEnded;
}

bool canTakeFocus(const Window& control)
{
    return control.widget && control.widget->isVisibleTo(control.widget->window()) && control.widget->isEnabled();
}

bool isRadio(const Window* control)
{
    return control && control->controlKind == ControlKind::RadioButton;
}

bool isChecked(const Window* control)
{
    const auto* button = control ? qobject_cast<const QAbstractButton*>(control->widget.data()) : nullptr;
    return button && button->isChecked();
}

// Static texts, icons and group boxes never take the focus.
bool takesFocus(const Window* control)
{
    if (!control || !canTakeFocus(*control))
        return false;
    switch (control->controlKind) {
    case ControlKind::Static:
    case ControlKind::Icon:
    case ControlKind::GroupBox: return false;
    default: return true;
    }
}

// Entering a radio group, the focus goes to its checked button, or to its
// first one when none is checked.
size_t landingInGroup(const std::vector<HWND>& controls, size_t index)
{
    if (!isRadio(findWindow(controls[index])))
        return index;
    const auto [first, end] = groupAround(controls, index);
    size_t firstRadio = index;
    bool seenRadio = false;
    for (size_t i = first; i < end; ++i) {
        const Window* control = findWindow(controls[i]);
        if (!isRadio(control) || !takesFocus(control))
            continue;
        if (isChecked(control))
            return i;
        if (!seenRadio) {
            firstRadio = i;
            seenRadio = true;
        }
    }
    return firstRadio;
}

}  // namespace

HWND firstTabStop(const Window& dialog)
{
    for (HWND handle : dialog.controls) {
        const Window* control = findWindow(handle);
        if (control && (control->style & WS_TABSTOP) && canTakeFocus(*control))
            return handle;
    }
    return 0;
}

DialogWidget::DialogWidget(HWND dialog, Qt::WindowFlags flags, bool drawsFrame)
    : QWidget(nullptr, flags),
      dialog_(dialog),
      drawsFrame_(drawsFrame)
{
    installEventFilter(this);
    installAccessibleFactory();
    setProperty(ACCESSIBLE_ROLE_PROPERTY, static_cast<int>(QAccessible::Dialog));
}

void DialogWidget::watchKeysOf(QWidget* control)
{
    control->installEventFilter(this);
}

void DialogWidget::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!drawsFrame_)
        return;
    QPainter painter(this);
    const QRect outer = rect();
    painter.fillRect(outer, palette().color(QPalette::Window).darker(160));
    painter.fillRect(outer.adjusted(DRAWN_FRAME - 1, DRAWN_FRAME - 1, 1 - DRAWN_FRAME, 1 - DRAWN_FRAME), Qt::black);
    painter.fillRect(outer.adjusted(DRAWN_FRAME, DRAWN_FRAME, -DRAWN_FRAME, -DRAWN_FRAME),
                     palette().color(QPalette::Window));
    painter.setPen(Qt::black);
    painter.drawRect(outer.adjusted(0, 0, -1, -1));
}

void DialogWidget::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (!isEnabled() || !takesInput(dialog_))
        return;
    ProgramCallScope scope;
    SendMessage(dialog_, WM_CLOSE, 0, 0);
}

bool DialogWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    if (!takesInput(dialog_))
        return true;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Escape: command(IDCANCEL, 0); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: pressDefault(); return true;
    case Qt::Key_Tab: moveFocus(!(key->modifiers() & Qt::ShiftModifier)); return true;
    case Qt::Key_Backtab: moveFocus(false); return true;
    case Qt::Key_Up:
    case Qt::Key_Left: return moveInGroup(false);
    case Qt::Key_Down:
    case Qt::Key_Right: return moveInGroup(true);
    default: return false;
    }
}

bool DialogWidget::focusNextPrevChild(bool next)
{
    moveFocus(next);
    return true;
}

void DialogWidget::command(int id, LPARAM lParam)
{
    ProgramCallScope scope;
    SendMessage(dialog_, WM_COMMAND, static_cast<WPARAM>(id), lParam);
}

// Enter presses the focused push button; otherwise the default push button's
// command, or IDOK, goes to the dialog.
void DialogWidget::pressDefault()
{
    const Window* dialog = findWindow(dialog_);
    if (!dialog)
        return;
    if (const Window* focused = controlOfWidget(*dialog, focusWidget())) {
        if (focused->controlKind == ControlKind::PushButton) {
            if (auto* button = qobject_cast<QAbstractButton*>(focused->widget.data()))
                button->click();
            return;
        }
    }
    for (HWND handle : dialog->controls) {
        const Window* control = findWindow(handle);
        const bool defaultButton =
            control && control->controlKind == ControlKind::PushButton && (control->style & 0x000F) == BS_DEFPUSHBUTTON;
        if (defaultButton) {
            command(control->controlId, 0);
            return;
        }
    }
    command(IDOK, 0);
}

// Tab and Shift+Tab run through the tab-stop controls in template order,
// on from the control that has the focus, even one that is no tab stop (a
// mode button the operator clicked).
void DialogWidget::moveFocus(bool forward)
{
    const Window* dialog = findWindow(dialog_);
    if (!dialog || dialog->controls.empty())
        return;
    const std::vector<HWND>& controls = dialog->controls;
    const size_t count = controls.size();
    // With no control focused, the first step lands on the first control
    // (or, backwards, the last).
    size_t from = forward ? count - 1 : 0;
    if (const Window* focused = controlOfWidget(*dialog, focusWidget())) {
        const auto at = std::find(controls.begin(), controls.end(), focused->handle);
        if (at != controls.end())
            from = static_cast<size_t>(at - controls.begin());
    }
    // From a radio button, Tab leaves its group.
    std::pair<size_t, size_t> leaving{from, from};
    if (isRadio(findWindow(controls[from])) && controlOfWidget(*dialog, focusWidget()))
        leaving = groupAround(controls, from);
    for (size_t step = 1; step <= count; ++step) {
        const size_t index = forward ? (from + step) % count : (from + count - step) % count;
        if (index >= leaving.first && index < leaving.second)
            continue;
        const Window* control = findWindow(controls[index]);
        if (control && (control->style & WS_TABSTOP) && canTakeFocus(*control)) {
            const Window* landing = findWindow(controls[landingInGroup(controls, index)]);
            landing->widget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

// The arrow keys move the focus through the group of the focused control,
// round from its end to its start, and an auto radio button they reach is
// checked as a click would check it.  A list box keeps its arrows.
bool DialogWidget::moveInGroup(bool forward)
{
    const Window* dialog = findWindow(dialog_);
    const Window* focused = dialog ? controlOfWidget(*dialog, focusWidget()) : nullptr;
    if (!focused)
        return false;
    if (focused->controlKind == ControlKind::ListBox)
        return false;
    const std::vector<HWND>& controls = dialog->controls;
    const size_t at =
        static_cast<size_t>(std::find(controls.begin(), controls.end(), focused->handle) - controls.begin());
    const auto [first, end] = groupAround(controls, at);
    const size_t size = end - first;
    for (size_t step = 1; step < size; ++step) {
        const size_t offset = at - first;
        const size_t index = first + (forward ? (offset + step) % size : (offset + size - step) % size);
        const Window* control = findWindow(controls[index]);
        if (!takesFocus(control))
            continue;
        control->widget->setFocus(Qt::TabFocusReason);
        if (isRadio(control) && control->autoButton && !isChecked(control)) {
            if (auto* button = qobject_cast<QAbstractButton*>(control->widget.data()))
                button->click();
        }
        return true;
    }
    return true;
}

}  // namespace qthost
