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
    if (!isEnabled() || !findWindow(dialog_))
        return;
    ProgramCallScope scope;
    SendMessage(dialog_, WM_CLOSE, 0, 0);
}

bool DialogWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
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

// Tab and Shift+Tab run through the tab-stop controls in template order.
void DialogWidget::moveFocus(bool forward)
{
    const Window* dialog = findWindow(dialog_);
    if (!dialog)
        return;
    std::vector<const Window*> stops;
    for (HWND handle : dialog->controls) {
        const Window* control = findWindow(handle);
        if (control && (control->style & WS_TABSTOP) && canTakeFocus(*control))
            stops.push_back(control);
    }
    if (stops.empty())
        return;
    const Window* focused = controlOfWidget(*dialog, focusWidget());
    const auto at = std::find(stops.begin(), stops.end(), focused);
    size_t index = 0;
    if (at == stops.end())
        index = forward ? 0 : stops.size() - 1;
    else if (forward)
        index = (static_cast<size_t>(at - stops.begin()) + 1) % stops.size();
    else
        index = (static_cast<size_t>(at - stops.begin()) + stops.size() - 1) % stops.size();
    stops[index]->widget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

}  // namespace qthost
