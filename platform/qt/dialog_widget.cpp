#include "platform/qt/dialog_widget.h"

#include "platform/qt/message_queue.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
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
    : QWidget(nullptr, flags), dialog_(dialog), drawsFrame_(drawsFrame)
{
    installEventFilter(this);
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
    case Qt::Key_Escape:
        command(IDCANCEL, 0);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        pressDefault();
        return true;
    case Qt::Key_Tab:
        moveFocus(!(key->modifiers() & Qt::ShiftModifier));
        return true;
    case Qt::Key_Backtab:
        moveFocus(false);
        return true;
    default:
        return false;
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
        const bool defaultButton = control && control->controlKind == ControlKind::PushButton &&
                                   (control->style & 0x000F) == BS_DEFPUSHBUTTON;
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
    for (size_t step = 1; step <= count; ++step) {
        const size_t index = forward ? (from + step) % count : (from + count - step) % count;
        const Window* control = findWindow(controls[index]);
        if (control && (control->style & WS_TABSTOP) && canTakeFocus(*control)) {
            control->widget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

}  // namespace qthost
