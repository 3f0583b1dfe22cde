// SPDX-License-Identifier: MIT
// Modal dialogs: built from a template in dialog units of the dialog's own
// font, WM_INITDIALOG, the owner disabled, a modal loop until EndDialog, and
// the part of the main window they covered repainted when they close.
#include "platform/qt/dialogs/dialog_manager.h"

#include "platform/qt/base/wake_up.h"
#include "platform/qt/dialogs/control_names.h"
#include "platform/qt/dialogs/controls.h"
#include "platform/qt/dialogs/dialog_widget.h"
#include "platform/qt/dialogs/message_box.h"
#include "platform/qt/drawing/painting.h"
#include "platform/qt/drawing/system_font.h"
#include "platform/qt/loop/message_queue.h"
#include "platform/qt/screen/screen_placement.h"
#include "platform/qt/windows/modal_windows.h"
#include "platform/qt/windows/window_manager.h"
#include "platform/resources.h"

#include <QFontMetrics>
#include <QWidget>
#include <QWindow>

#include <set>

namespace qthost {

namespace {

// Open dialogs not yet taken off the screen.
std::set<HWND>& dialogsOnScreen()
{
    static std::set<HWND> dialogs;
    return dialogs;
}

QFont dialogFont(const DialogTemplate& dialog)
{
    if (!(dialog.style & DS_SETFONT) || !dialog.fontName || sameName(dialog.fontName, "System"))
        return systemFont();
    QFont font;
    if (sameName(dialog.fontName, "Courier") || sameName(dialog.fontName, "Courier New")) {
        font = QFont(QStringLiteral("DejaVu Sans Mono"));
        font.setStyleHint(QFont::Monospace);
    } else if (sameName(dialog.fontName, "Helv") || sameName(dialog.fontName, "MS Sans Serif") ||
               sameName(dialog.fontName, "MS Shell Dlg") || sameName(dialog.fontName, "Helvetica") ||
               sameName(dialog.fontName, "Arial")) {
        font = QFont(QStringLiteral("DejaVu Sans"));
        font.setStyleHint(QFont::SansSerif);
    } else {
        font = QFont(QString::fromLatin1(dialog.fontName));
    }
    font.setPointSize(dialog.pointSize > 0 ? dialog.pointSize : 8);
    return font;
}

// The dialog base units of a font: the rounded average width of the letters
// and the line height.
QSize baseUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    return QSize((letters / 26 + 1) / 2, metrics.height());
}

QRect toPixels(const QSize& units, int x, int y, int cx, int cy)
{
    return QRect(x * units.width() / 4, y * units.height() / 8, cx * units.width() / 4, cy * units.height() / 8);
}

// Hides the dialog, gives its owner back and repaints what it covered; once.
void closeDialogWindow(HWND handle)
{
    if (dialogsOnScreen().erase(handle) == 0)
        return;
    Window* dialog = findWindow(handle);
    QRect covered;
    if (dialog && dialog->widget && dialog->widget->isVisible()) {
        covered = windowRectOnScreen(*dialog);
        dialog->widget->hide();
    }
    enableOwner(handle);
    if (!covered.isEmpty())
        invalidateCoveredArea(covered);
}

}  // namespace

LRESULT dialogMessage(Window& dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!dialog.dialogProc)
        return 0;
    const HWND handle = dialog.handle;
    const BOOL handled = dialog.dialogProc(handle, message, wParam, lParam);
    if (!handled && message == WM_CLOSE && IsWindow(handle))
        PostMessage(handle, WM_COMMAND, IDCANCEL, 0);
    return handled;
}

}  // namespace qthost

using namespace qthost;

DLGPROC MakeProcInstance(DLGPROC procedure, HINSTANCE /*instance*/)
{
    return procedure;
}

void FreeProcInstance(DLGPROC /*procedure*/) {}

namespace {

// The dialog's window and its controls, in template order, sized in dialog
// units of the dialog's own font and placed relative to the owner's client
// area (the dialog procedure usually moves it at once).
HWND buildDialog(const DialogTemplate& resource, HWND owner, DLGPROC procedure)
{
    Window& dialog = addWindow(WindowKind::Dialog);
    dialog.className = "#32770";
    dialog.dialogProc = procedure;
    dialog.style = resource.style;
    dialog.text = resource.caption ? resource.caption : "";
    const Window* ownerRoot = rootWindowOf(owner);
    dialog.owner = ownerRoot ? ownerRoot->handle : 0;

    const bool captioned = (resource.style & WS_CAPTION) == WS_CAPTION;
    Qt::WindowFlags flags = Qt::Dialog;
    if (captioned) {
        flags |= Qt::WindowTitleHint;
        if (resource.style & WS_SYSMENU)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    // No Qt parent: a disabled parent would disable the dialog with it.  The
    // owner is the dialog's transient parent instead, for the desktop.
    auto* widget = new DialogWidget(dialog.handle, flags, !captioned);
    dialog.widget = widget;
    dialog.clientOrigin = captioned ? QPoint(0, 0) : QPoint(DRAWN_FRAME, DRAWN_FRAME);
    widget->setWindowTitle(QString::fromLatin1(dialog.text.c_str()));
    const QFont font = dialogFont(resource);
    widget->setFont(font);
    const QSize units = baseUnitsOf(font);
    const QRect placed = toPixels(units, resource.x, resource.y, resource.cx, resource.cy);
    widget->setFixedSize(placed.size() + QSize(2 * dialog.clientOrigin.x(), 2 * dialog.clientOrigin.y()));
    // Made natively first, so that moving places the frame.
    widget->winId();
    if (ownerRoot && ownerRoot->widget && ownerRoot->widget->windowHandle())
        widget->windowHandle()->setTransientParent(ownerRoot->widget->windowHandle());
    const QPoint ownerOrigin = ownerRoot ? clientOriginOnScreen(*ownerRoot) : QPoint(0, 0);
    widget->move(ownerOrigin + placed.topLeft());

    for (const DialogItemTemplate& item : resource.items) {
        Window& control = addWindow(WindowKind::Control);
        dialog.controls.push_back(control.handle);
        const QRect pixels = toPixels(units, item.x, item.y, item.cx, item.cy).translated(dialog.clientOrigin);
        createControl(dialog, control, item, widget, pixels);
        widget->watchKeysOf(control.widget);
    }
    nameUnlabelledControls(dialog);
    return dialog.handle;
}

// WM_INITDIALOG with the first tab stop; TRUE gives that control the focus.
// False when the dialog ended (or went) during it.
bool initDialog(HWND handle)
{
    const Window* dialog = findWindow(handle);
    const LRESULT focusDefault = sendToWindow(handle, WM_INITDIALOG, firstTabStop(*dialog), 0, nullptr, nullptr);
    dialog = findWindow(handle);
    if (!dialog || dialog->dialogEnded)
        return false;
    if (focusDefault) {
        if (const Window* first = findWindow(firstTabStop(*dialog)))
            first->widget->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

// Shows the dialog with its owner disabled and runs the modal loop until
// EndDialog.
void runDialog(HWND handle)
{
    const Window* dialog = findWindow(handle);
    disableOwner(handle, dialog->owner);
    placeForShowing(dialog->widget);
    dialog->widget->show();
    // The focused control shows its focus cue from the start, not only once
    // the keyboard has moved the focus (showing a window clears the mark).
    dialog->widget->setAttribute(Qt::WA_KeyboardFocusChange);
    dialog->widget->activateWindow();
    runModalLoop([handle] {
        const Window* open = findWindow(handle);
        return !open || open->dialogEnded;
    });
}

}  // namespace

int DialogBox(HINSTANCE /*instance*/, LPCSTR templateName, HWND owner, DLGPROC procedure)
{
    const DialogTemplate* resource = findDialogResource(templateName);
    if (!resource || !procedure)
        return -1;
    const HWND handle = buildDialog(*resource, owner, procedure);
    pushModalWindow(handle);
    dialogsOnScreen().insert(handle);
    if (initDialog(handle))
        runDialog(handle);

    const Window* dialog = findWindow(handle);
    const int result = dialog ? dialog->dialogResult : -1;
    closeDialogWindow(handle);
    popModalWindow(handle);
    DestroyWindow(handle);
    return result;
}

void EndDialog(HWND handle, int result)
{
    if (endMessageBox(handle, result))
        return;
    Window* dialog = findWindow(handle);
    if (!dialog || dialog->kind != WindowKind::Dialog || dialog->dialogEnded)
        return;
    dialog->dialogEnded = true;
    dialog->dialogResult = result;
    // As on the platform the dialog leaves the screen at once; it is
    // destroyed when its loop next looks.
    closeDialogWindow(handle);
    wakeLoop();
}

HWND GetDlgItem(HWND dialogHandle, int id)
{
    const Window* dialog = findWindow(dialogHandle);
    if (!dialog)
        return 0;
    for (HWND handle : dialog->controls) {
        const Window* control = findWindow(handle);
        if (control && control->controlId == id)
            return handle;
    }
    return 0;
}

LONG SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND control = GetDlgItem(dialog, id);
    return control ? sendToWindow(control, message, wParam, lParam, nullptr, nullptr) : 0;
}

LONG SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPCSTR text)
{
    const HWND control = GetDlgItem(dialog, id);
    return control ? sendToWindow(control, message, wParam, 0, text, nullptr) : 0;
}

LONG SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPSTR buffer)
{
    const HWND control = GetDlgItem(dialog, id);
    return control ? sendToWindow(control, message, wParam, 0, buffer, buffer) : 0;
}

void CheckDlgButton(HWND dialog, int id, UINT check)
{
    SendDlgItemMessage(dialog, id, BM_SETCHECK, static_cast<WPARAM>(check), 0);
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}
