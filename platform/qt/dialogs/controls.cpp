// SPDX-License-Identifier: MIT
// Dialog controls.  Notifications reach the dialog procedure through
// SendMessage, after the control's own state has changed, as on the platform.
#include "platform/qt/dialogs/controls.h"

#include "platform/qt/base/program_calls.h"
#include "platform/qt/drawing/icons.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstring>

namespace qthost {

namespace {

// Turns dialog template items into Qt widgets and carries messages both ways between them and the
// program. createControl fills the control's record, has a maker build the widget and set the
// record's controlKind, and everything later is chosen by that kind: the text shown, the focus
// policy and the message handler. Operator input runs from a Qt signal through notifyDialog to the
// dialog as WM_COMMAND; program input arrives in controlMessage and changes the widget without a
// notification. Signal handlers hold the control's HWND and look its record up again each time, so
// a click that comes after the record has gone is dropped.
constexpr DWORD BUTTON_TYPE_MASK = 0x000F;
// The type is a number in the low four bits of the style, not a set of flags: it is masked out and
// then compared whole, so that bits such as WS_TABSTOP or WS_GROUP in the same word do not disturb
// the choice.
constexpr DWORD STATIC_TYPE_MASK = 0x000F;

void notifyDialog(HWND controlHandle, WORD code)
{
    const Window* control = findWindow(controlHandle);
    if (!control)
        return;
    const HWND dialog = control->parent;
    // A dialog that has ended takes no more input: a click queued behind
    // its Cancel reaches nobody.
    const Window* dialogRecord = findWindow(dialog);
    if (!dialogRecord || dialogRecord->dialogEnded)
        return;
    // WM_COMMAND is packed the 16-bit way: the id alone in wParam, the control's handle in the low
    // word of lParam and the notification code in the high word.
    const WPARAM id = static_cast<WPARAM>(control->controlId);
    ProgramCallScope scope;
    SendMessage(dialog, WM_COMMAND, id, MAKELPARAM(controlHandle, code));
}

// An auto radio button checks itself and clears the other auto radio buttons
// of its group: from the control with WS_GROUP at or before it to the next
// control with WS_GROUP, in template order.  Qt's own exclusivity is off, so
// that the program can also show a group with nothing checked.
void checkAutoRadio(HWND radioHandle)
{
    // Called from the button's nextCheckState, which Qt runs before it emits clicked, so the whole
    // group is already settled when the dialog hears BN_CLICKED. setChecked emits toggled but not
    // clicked, so neither the cleared buttons nor this one cause a notification here.
    Window* radio = findWindow(radioHandle);
    Window* dialog = radio ? findWindow(radio->parent) : nullptr;
    if (!radio || !dialog)
        return;
    const auto& controls = dialog->controls;
    const auto position = std::find(controls.begin(), controls.end(), radioHandle);
    if (position == controls.end())
        return;
    const size_t index = static_cast<size_t>(position - controls.begin());
    const auto [first, end] = groupAround(controls, index);
    for (size_t i = first; i < end; ++i) {
        Window* other = findWindow(controls[i]);
        if (!other || i == index || other->controlKind != ControlKind::RadioButton || !other->autoButton)
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(other->widget.data()))
            button->setChecked(false);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(radio->widget.data()))
        button->setChecked(true);
}

// Replaces Qt's own reaction to a click. An automatic button settles its group; a plain one stays
// as it was, and the program, told by BN_CLICKED, sets the marks itself with BM_SETCHECK.
class RadioButtonControl : public QRadioButton {
public:
    RadioButtonControl(HWND handle, bool automatic, QWidget* parent)
        : QRadioButton(parent),
          handle_(handle),
          automatic_(automatic)
    {
        setAutoExclusive(false);
    }

protected:
    // A click on a radio button never clears it; only the program does.
    void nextCheckState() override
    {
        if (automatic_)
            checkAutoRadio(handle_);
    }

private:
    HWND handle_;
    bool automatic_;
};

// A plain check box ignores the click as far as its mark goes and only notifies; an automatic one
// lets Qt advance the mark first, so BM_GETCHECK in the handler gives the new state.
class CheckBoxControl : public QCheckBox {
public:
    CheckBoxControl(bool automatic, QWidget* parent) : QCheckBox(parent), automatic_(automatic) {}

protected:
    void nextCheckState() override
    {
        if (automatic_)
            QCheckBox::nextCheckState();
    }

private:
    bool automatic_;
};

// List boxes keep their items as the program's Latin-1 texts.
class ListBoxControl : public QListWidget {
public:
    explicit ListBoxControl(QWidget* parent) : QListWidget(parent) {}
    // True while the program itself changes the list: no notification then.
    bool programChanging = false;

protected:
    // A single-selection list box keeps its item when the operator clicks it
    // again with Ctrl held (or presses Ctrl+Space): only the program clears it.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override
    {
        // An ordinary click gives flags that clear and select, and these pass through unchanged.
        // Only commands that could take the selection away are turned into no change.
        const QItemSelectionModel::SelectionFlags flags = QListWidget::selectionCommand(index, event);
        if (flags.testAnyFlags(QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
            return QItemSelectionModel::NoUpdate;
        return flags;
    }
};

// dynamic_cast, because ListBoxControl has no Q_OBJECT macro for qobject_cast to work with. The
// result is null when the widget is gone or is of another class.
ListBoxControl* listOf(Window& control)
{
    return dynamic_cast<ListBoxControl*>(control.widget.data());
}

QString programText(const char* text)
{
    return QString::fromLatin1(text ? text : "");
}

// Marks the list as being changed by the program for as long as the guard lives. It puts back the
// earlier value rather than false, so a nested change does not end the outer one early. The list
// must outlive the guard.
class ProgramChange {
public:
    explicit ProgramChange(ListBoxControl* list) : list_(list), was_(list->programChanging)
    {
        list_->programChanging = true;
    }
    ~ProgramChange() { list_->programChanging = was_; }

private:
    ListBoxControl* list_;
    bool was_;
};

// The row before the first item that sorts after the text, or the end. Equal texts go behind those
// already there: adding "beta" to "alpha", "Beta", "gamma" gives row 2. The result is a sorted
// place only if the items before it are in order already.
int sortedPosition(QListWidget* list, const QString& text)
{
    int position = list->count();
    for (int row = 0; row < list->count(); ++row) {
        if (QString::compare(list->item(row)->text(), text, Qt::CaseInsensitive) > 0) {
            position = row;
            break;
        }
    }
    return position;
}

// Qt keeps the current row and the selection apart, so a row can be current without being
// selected. Only a row that is both counts as the selection; otherwise the answer is LB_ERR.
int currentSelection(QListWidget* list)
{
    const int row = list->currentRow();
    if (row < 0 || !list->item(row) || !list->item(row)->isSelected())
        return LB_ERR;
    return row;
}

LRESULT listMessage(Window& control, UINT message, WPARAM wParam, const char* text, char* buffer)
{
    ListBoxControl* list = listOf(control);
    if (!list)
        return LB_ERR;
    // Held until the message is answered, so that selection changes caused by any case below stay
    // silent.
    ProgramChange change(list);
    // The low 16 bits are read as a signed number: 0xFFFF becomes -1, which LB_INSERTSTRING takes
    // as "at the end" and LB_SETCURSEL as "select nothing".
    const int index = static_cast<int16_t>(wParam);
    switch (message) {
    case LB_ADDSTRING: {
        if (!text)
            return LB_ERR;
        const QString item = programText(text);
        const int position = control.sortedList ? sortedPosition(list, item) : list->count();
        list->insertItem(position, item);
        return position;
    }
    case LB_INSERTSTRING: {
        // An index equal to the count is allowed and appends. The position is taken as given, even
        // in a sorted list.
        if (!text || index > list->count())
            return LB_ERR;
        const int position = index < 0 ? list->count() : index;
        list->insertItem(position, programText(text));
        return position;
    }
    case LB_DELETESTRING:
        if (index < 0 || index >= list->count())
            return LB_ERR;
        // takeItem removes the item from the list and hands its ownership to the caller, so it
        // must be deleted here. The answer is the number of items left.
        delete list->takeItem(index);
        return list->count();
    case LB_RESETCONTENT: list->clear(); return LB_OKAY;
    case LB_SETCURSEL:
        // An index outside the list leaves nothing selected.
        if (index < 0 || index >= list->count()) {
            // Both steps are needed, as the selection and the current row are separate. LB_ERR is
            // returned even when the program asked for no selection with -1.
            list->clearSelection();
            list->setCurrentRow(-1);
            return LB_ERR;
        }
        // With single selection, making a row current also selects it, so LB_GETCURSEL gives this
        // index from now on.
        list->setCurrentRow(index);
        list->scrollToItem(list->item(index));
        return index;
    case LB_GETCURSEL: return currentSelection(list);
    case LB_GETSEL:
        if (index < 0 || index >= list->count())
            return LB_ERR;
        return list->item(index)->isSelected() ? 1 : 0;
    case LB_GETTEXT: {
        if (index < 0 || index >= list->count() || !buffer)
            return LB_ERR;
        // The caller's buffer has room for the item (LB_GETTEXTLEN + 1).
        const QByteArray bytes = list->item(index)->text().toLatin1();
        // The one extra byte is the terminating zero that QByteArray keeps behind its data. For
        // "Zone" five bytes are copied and 4 is returned.
        std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
        return bytes.size();
    }
    case LB_GETTEXTLEN:
        if (index < 0 || index >= list->count())
            return LB_ERR;
        // Measured after the same Latin-1 conversion as LB_GETTEXT, so that the length matches the
        // bytes copied there.
        return list->item(index)->text().toLatin1().size();
    case LB_GETCOUNT: return list->count();
    default: return 0;
    }
}

// Answers the check messages of check boxes and radio buttons. A push button has no mark to set or
// read and gets 0, as does a control whose widget is gone.
LRESULT buttonMessage(Window& control, UINT message, WPARAM wParam)
{
    auto* button = qobject_cast<QAbstractButton*>(control.widget.data());
    if (!button || control.controlKind == ControlKind::PushButton)
        return 0;
    switch (message) {
    case BM_SETCHECK:
        // Any non-zero value checks; no notification, no group clearing.
        button->setChecked(wParam != 0);
        return 0;
    case BM_GETCHECK: return button->isChecked() ? 1 : 0;
    default: return 0;
    }
}

// Sets the record's kind and autoButton along with the widget, since message handling and radio
// groups depend on them. The handlers capture the handle by value, not the record, which may no
// longer exist when a click comes. The parent widget owns the new one.
QWidget* makeButton(Window& control, DWORD type, QWidget* parent)
{
    const HWND handle = control.handle;
    switch (type) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
        control.controlKind = ControlKind::CheckBox;
        control.autoButton = type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE;
        auto* box = new CheckBoxControl(control.autoButton, parent);
        QObject::connect(box, &QAbstractButton::clicked, [handle] { notifyDialog(handle, BN_CLICKED); });
        return box;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        control.controlKind = ControlKind::RadioButton;
        control.autoButton = type == BS_AUTORADIOBUTTON;
        auto* radio = new RadioButtonControl(handle, control.autoButton, parent);
        QObject::connect(radio, &QAbstractButton::clicked, [handle] { notifyDialog(handle, BN_CLICKED); });
        return radio;
    }
    case BS_GROUPBOX: control.controlKind = ControlKind::GroupBox; return new QGroupBox(parent);
    // Every button type not named above becomes a push button.
    default: {
        control.controlKind = ControlKind::PushButton;
        auto* button = new QPushButton(parent);
        // Enter is the dialog manager's: Qt's default buttons must not act.
        button->setAutoDefault(false);
        button->setDefault(false);
        QObject::connect(button, &QAbstractButton::clicked, [handle] { notifyDialog(handle, BN_CLICKED); });
        return button;
    }
    }
}

QWidget* makeStatic(Window& control, DWORD type, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Without this QLabel would guess the format, and a text that looks like markup would be
    // rendered instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    // Only the kind and alignment are set here; the picture comes from showControlText, which
    // takes the control's text as the icon's name.
    if (type == SS_ICON) {
        control.controlKind = ControlKind::Icon;
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    control.controlKind = ControlKind::Static;
    Qt::Alignment alignment = Qt::AlignTop;
    if (type == SS_RIGHT)
        alignment |= Qt::AlignRight;
    else if (type == SS_CENTER)
        alignment |= Qt::AlignHCenter;
    else
        alignment |= Qt::AlignLeft;
    label->setAlignment(alignment);
    return label;
}

QWidget* makeList(Window& control, QWidget* parent)
{
    control.controlKind = ControlKind::ListBox;
    // Sorting is left to LB_ADDSTRING, which reads this flag; Qt's own sorting stays off, so
    // LB_INSERTSTRING can place an item anywhere.
    control.sortedList = (control.style & LBS_SORT) != 0;
    control.notifyParent = (control.style & LBS_NOTIFY) != 0;
    auto* list = new ListBoxControl(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollBarPolicy((control.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (control.style & WS_BORDER) {
        list->setFrameShape(QFrame::Box);
        list->setLineWidth(1);
    } else {
        list->setFrameShape(QFrame::NoFrame);
    }
    // Without LBS_NOTIFY no signal is connected at all, and the program has to ask for the
    // selection itself.
    if (control.notifyParent) {
        const HWND handle = control.handle;
        // Told once the selection itself has changed (the current row moves
        // before it), so that LB_GETCURSEL already gives the new item.
        QObject::connect(list, &QListWidget::itemSelectionChanged, [handle, list] {
            // A change that leaves nothing selected is not reported.
            if (!list->programChanging && currentSelection(list) != LB_ERR)
                notifyDialog(handle, LBN_SELCHANGE);
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked, [handle, list](QListWidgetItem*) {
            if (!list->programChanging)
                notifyDialog(handle, LBN_DBLCLK);
        });
    }
    return list;
}

}  // namespace

// The order matters: the record's style is filled in before the makers read it, and controlKind,
// which they set, decides the focus policy and how the text is shown. A class other than button or
// listbox becomes a static.
void createControl(Window& dialog, Window& control, const DialogItemTemplate& item, QWidget* dialogWidget,
                   const QRect& pixels)
{
    control.parent = dialog.handle;
    control.controlId = item.id;
    control.className = item.className ? item.className : "";
    control.style = item.style;
    control.text = item.text ? item.text : "";

    QWidget* widget = nullptr;
    if (sameName(item.className, "button"))
        widget = makeButton(control, item.style & BUTTON_TYPE_MASK, dialogWidget);
    else if (sameName(item.className, "listbox"))
        widget = makeList(control, dialogWidget);
    else
        widget = makeStatic(control, item.style & STATIC_TYPE_MASK, dialogWidget);
    // Must be set before showControlText, which does nothing for a record without a widget.
    control.widget = widget;
    widget->setGeometry(pixels);

    switch (control.controlKind) {
    case ControlKind::Static:
    case ControlKind::Icon:
    case ControlKind::GroupBox: widget->setFocusPolicy(Qt::NoFocus); break;
    // A control without WS_TABSTOP is skipped by Tab but can still be given the focus with the
    // mouse.
    default: widget->setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus); break;
    }
    showControlText(control);
    if (control.controlKind == ControlKind::Icon) {
        // An icon control takes the size of its icon.
        const QPixmap picture = iconPixmap(control.text.c_str());
        // When no picture is found the control keeps the size from the template.
        if (!picture.isNull())
            widget->resize(picture.size());
    }
    if (item.style & WS_DISABLED)
        widget->setEnabled(false);
    // Set explicitly both ways: a child hidden like this stays hidden when the dialog is shown,
    // while a visible one appears together with it.
    widget->setVisible((item.style & WS_VISIBLE) != 0);
}

// The casts are unchecked and rely on controlKind matching the class its maker created, so a new
// kind needs its maker and its case here to agree. A list box shows no text of its own; its text
// stays in the record only.
void showControlText(Window& control)
{
    QWidget* widget = control.widget;
    if (!widget)
        return;
    const QString text = programText(control.text.c_str());
    switch (control.controlKind) {
    case ControlKind::Static: static_cast<QLabel*>(widget)->setText(text); break;
    case ControlKind::Icon: static_cast<QLabel*>(widget)->setPixmap(iconPixmap(control.text.c_str())); break;
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: static_cast<QAbstractButton*>(widget)->setText(text); break;
    case ControlKind::GroupBox: static_cast<QGroupBox*>(widget)->setTitle(text); break;
    default: break;
    }
}

// The text messages are handled alike for all kinds; the others go to the handler of the control's
// kind, and kinds without one answer 0.
LRESULT controlMessage(Window& control, UINT message, WPARAM wParam, LPARAM /*lParam*/, const char* text, char* buffer)
{
    if (message == WM_SETTEXT) {
        if (!text)
            return FALSE;
        // The record holds the text and the widget only shows it, so the record is changed first
        // and the widget refreshed from it.
        control.text = text;
        showControlText(control);
        return TRUE;
    }
    if (message == WM_GETTEXT)
        return GetWindowText(control.handle, buffer, static_cast<int>(wParam));
    switch (control.controlKind) {
    case ControlKind::ListBox: return listMessage(control, message, wParam, text, buffer);
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::PushButton: return buttonMessage(control, message, wParam);
    default: return 0;
    }
}

// With WS_GROUP on controls 1 and 4 of six, index 2 gives [1, 4), index 5 gives [4, 6) and index 0
// gives [0, 1). The start and the end of the list bound a group that has no WS_GROUP there. The
// index must be within the list.
std::pair<size_t, size_t> groupAround(const std::vector<HWND>& controls, size_t index)
{
    auto hasGroupStyle = [&](size_t i) {
        const Window* control = findWindow(controls[i]);
        return control && (control->style & WS_GROUP);
    };
    size_t first = index;
    while (first > 0 && !hasGroupStyle(first))
        --first;
    // Starts one past the index, so that a control which itself has WS_GROUP opens its group
    // instead of ending it at once.
    size_t end = index + 1;
    while (end < controls.size() && !hasGroupStyle(end))
        ++end;
    return {first, end};
}

}  // namespace qthost
