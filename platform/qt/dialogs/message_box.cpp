// SPDX-License-Identifier: MIT
// MessageBox: a box of our own (icon, text, the platform's buttons in the
// platform's order, the first one the default), owned boxes disable their
// owner, and the box runs the modal loop until it is answered.  The windows
// of closed boxes and the icons' pictures are kept for the boxes to come.
#include "platform/qt/dialogs/message_box.h"

#include "platform/qt/desktop/accessible_factory.h"
#include "platform/qt/dialogs/box_text.h"

#include "platform/console.h"
#include "platform/prompts.h"
#include "platform/qt/base/unattended_start.h"
#include "platform/qt/base/wake_up.h"
#include "platform/qt/desktop/sound.h"
#include "platform/qt/drawing/painting.h"
#include "platform/qt/loop/message_queue.h"
#include "platform/qt/loop/session_end.h"
#include "platform/qt/screen/frame_extents.h"
#include "platform/qt/screen/screen_placement.h"
#include "platform/qt/windows/modal_windows.h"
#include "platform/qt/windows/window_manager.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace qthost {

namespace {

struct ButtonChoice {
    int result;
    const char* label;
};

std::vector<ButtonChoice> buttonsFor(UINT type)
{
    switch (type) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    case MB_OK:
    default: return {{IDOK, "OK"}};
    }
}

// What Escape and the title-bar Close answer: Cancel where there is one, OK
// for a lone OK, nothing otherwise (0).
int escapeResultFor(const std::vector<ButtonChoice>& buttons)
{
    for (const ButtonChoice& button : buttons)
        if (button.result == IDCANCEL)
            return IDCANCEL;
    if (buttons.size() == 1 && buttons.front().result == IDOK)
        return IDOK;
    return 0;
}

QStyle::StandardPixmap iconFor(UINT style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return QStyle::SP_MessageBoxCritical;
    case MB_ICONQUESTION: return QStyle::SP_MessageBoxQuestion;
    case MB_ICONEXCLAMATION: return QStyle::SP_MessageBoxWarning;
    case MB_ICONASTERISK: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_CustomBase;
    }
}

// The picture of each icon type, looked up in the style's theme once.
QPixmap iconPixmap(const QStyle* style, QStyle::StandardPixmap icon)
{
    static std::map<std::pair<const QStyle*, QStyle::StandardPixmap>, QPixmap> pictures;
    const auto key = std::make_pair(style, icon);
    auto known = pictures.find(key);
    if (known == pictures.end())
        known = pictures.emplace(key, style->standardIcon(icon).pixmap(32, 32)).first;
    return known->second;
}

// A box's window is kept when the box closes and filled anew for the next
// box: a window of the desktop costs more to make than its contents.
class MessageBoxWidget : public QWidget {
public:
    MessageBoxWidget()
        : QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    {
        installAccessibleFactory();
        setProperty(ACCESSIBLE_ROLE_PROPERTY, static_cast<int>(QAccessible::Dialog));
    }

    void fill(const QString& text, const QString& caption, UINT style)
    {
        setWindowTitle(caption);
        // A box that warns (the stop sign, the exclamation mark: a fire, a
        // panic, the unit lost) is read as an alert, the others as dialogs.
        const UINT iconType = style & MB_ICONMASK;
        setProperty(ACCESSIBLE_ROLE_PROPERTY, static_cast<int>(iconType == MB_ICONHAND || iconType == MB_ICONEXCLAMATION
                                                                   ? QAccessible::AlertMessage
                                                                   : QAccessible::Dialog));
        auto* layout = new QVBoxLayout(this);
        auto* message = new QHBoxLayout;
        const QStyle::StandardPixmap icon = iconFor(style);
        if (icon != QStyle::SP_CustomBase) {
            auto* picture = new QLabel(this);
            picture->setPixmap(iconPixmap(this->style(), icon));
            picture->setAlignment(Qt::AlignTop);
            picture->setObjectName(QStringLiteral("icon"));
            message->addWidget(picture);
        }
        auto* label = new BoxText(this);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setObjectName(QStringLiteral("text"));
        message->addWidget(label, 1);
        layout->addLayout(message);

        auto* row = new QHBoxLayout;
        row->addStretch(1);
        const auto choices = buttonsFor(style & MB_TYPEMASK);
        for (const ButtonChoice& choice : choices) {
            auto* button = new QPushButton(QString::fromLatin1(choice.label), this);
            button->setAutoDefault(false);
            button->setDefault(false);
            const int result = choice.result;
            QObject::connect(button, &QPushButton::clicked, [this, result] { answer(result); });
            buttons_.push_back({result, button});
            row->addWidget(button);
        }
        row->addStretch(1);
        layout->addLayout(row);
        escapeResult_ = escapeResultFor(choices);
        // The first button is the default and has the focus.
        buttons_.front().second->setFocus(Qt::OtherFocusReason);
    }

    // Back to an empty window: the contents of the last box, and with them
    // anything they still had to say, are gone.
    void empty()
    {
        delete layout();
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            delete child;
        buttons_.clear();
        escapeResult_ = 0;
        result_ = 0;
    }

    bool answered() const { return result_ != 0; }
    void end(int result) { answer(result); }
    int result() const { return result_; }

    QPushButton* buttonFor(int result) const
    {
        for (const auto& [id, button] : buttons_)
            if (id == result)
                return button;
        return nullptr;
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Escape:
            if (escapeResult_)
                answer(escapeResult_);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            auto* focused = qobject_cast<QPushButton*>(focusWidget());
            (focused ? focused : buttons_.front().second)->click();
            return;
        }
        default:
            if (QPushButton* button = buttonUnderlining(event))
                button->click();
            else
                QWidget::keyPressEvent(event);
        }
    }

    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        if (escapeResult_)
            answer(escapeResult_);
    }

private:
    // As in the platform's boxes, the underlined letter of a button answers
    // the box without Alt too (Alt and the letter is the button's shortcut).
    QPushButton* buttonUnderlining(const QKeyEvent* event) const
    {
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return nullptr;
        const QString typed = event->text();
        if (typed.size() != 1 || !typed.front().isLetterOrNumber())
            return nullptr;
        for (const auto& [id, button] : buttons_) {
            const QString label = button->text();
            const qsizetype mark = label.indexOf(QLatin1Char('&'));
            if (mark >= 0 && mark + 1 < label.size() && label[mark + 1].toLower() == typed.front().toLower())
                return button;
        }
        return nullptr;
    }

    void answer(int result)
    {
        if (!result_)
            result_ = result;
        wakeLoop();
    }

    std::vector<std::pair<int, QPushButton*>> buttons_;
    int escapeResult_ = 0;
    int result_ = 0;
};

// Windows of closed boxes, ready for the next ones (a box opened inside
// another takes a second one).
std::vector<QPointer<MessageBoxWidget>>& idleBoxes()
{
    static std::vector<QPointer<MessageBoxWidget>> boxes;
    return boxes;
}

constexpr std::size_t IDLE_BOXES_KEPT = 2;

MessageBoxWidget* takeBoxWindow()
{
    auto& idle = idleBoxes();
    while (!idle.empty()) {
        QPointer<MessageBoxWidget> box = idle.back();
        idle.pop_back();
        if (box)
            return box.data();
    }
    return new MessageBoxWidget;
}

void giveBackBoxWindow(MessageBoxWidget* box)
{
    box->empty();
    if (idleBoxes().size() < IDLE_BOXES_KEPT)
        idleBoxes().push_back(box);
    else
        delete box;
}

std::vector<OpenMessageBox>& openBoxes()
{
    static std::vector<OpenMessageBox> boxes;
    return boxes;
}

int beeps = 0;

// How wide a box may be, of the width of the screen it opens on: as the
// desktop's own boxes do, a longer text is wrapped to fit.
constexpr int WIDEST_BOX_THIRDS = 2;

// Sized for its contents on one line each; a box that would be wider than
// the limit, frame and all, has its text wrapped at the blanks (anywhere in
// a word longer than a line: boxLines) to the width that brings it within.
// The text itself stays as it was given.
void sizeForText(QWidget* box, const QScreen* screen)
{
    auto* label = dynamic_cast<BoxText*>(box->findChild<QLabel*>(QStringLiteral("text")));
    box->adjustSize();
    if (!label || !screen)
        return;
    const int limit = screen->availableGeometry().width() * WIDEST_BOX_THIRDS / 3;
    int over = framedGeometry(box).width() - limit;
    if (over <= 0)
        return;
    int width = label->sizeHint().width();
    label->wrap();
    // The box's layout may add to the label's width: narrowed until it fits.
    const int narrowest = label->fontMetrics().averageCharWidth() * 10;
    for (int tries = 0; tries < 4 && over > 0 && width > narrowest; ++tries) {
        width = std::max(width - over, narrowest);
        label->setFixedWidth(width);
        box->adjustSize();
        over = framedGeometry(box).width() - limit;
    }
}

void placeOver(QWidget* box, const Window* owner)
{
    // Sized for this box's contents, then fixed at that size: a box cannot
    // be resized or maximised, and a window manager offers neither for a
    // window whose smallest and largest sizes are one.
    box->setMinimumSize(0, 0);
    box->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const bool overOwner = owner && owner->widget && owner->widget->isVisible();
    sizeForText(box, overOwner ? owner->widget->screen() : QGuiApplication::primaryScreen());
    box->setFixedSize(box->size());
    const QSize size = framedGeometry(box).size();
    QRect area;
    if (overOwner)
        area = windowRectOnScreen(*owner);
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        moveFrameTo(box, area.center() - QPoint(size.width() / 2, size.height() / 2));
    placeForShowing(box);
}

// Said where someone reads it later, a line at a time: a box's lines on one.
QString oneLine(const QString& text)
{
    QStringList parts;
    for (const QString& part : QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')).split(QLatin1Char('\n')))
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    return parts.join(QLatin1Char(' '));
}

}  // namespace

const OpenMessageBox* topMessageBox()
{
    return openBoxes().empty() ? nullptr : &openBoxes().back();
}

bool endMessageBox(HWND handle, int result)
{
    for (const OpenMessageBox& open : openBoxes()) {
        if (open.handle == handle && open.widget) {
            static_cast<MessageBoxWidget*>(open.widget)->end(result);
            return true;
        }
    }
    return false;
}

QPushButton* topMessageBoxButton(int result)
{
    const OpenMessageBox* box = topMessageBox();
    if (!box)
        return nullptr;
    return static_cast<MessageBoxWidget*>(box->widget)->buttonFor(result);
}

int beepsSoFar()
{
    return beeps;
}

}  // namespace qthost

using namespace qthost;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
    // A null caption shows the platform's default one.
    const QString title = QString::fromLatin1(caption ? caption : "Error");
    const QString message = QString::fromLatin1(text ? text : "");

    // The session is ending and the program must end with it: a box then
    // cannot wait for an operator.  It is told on stderr and answered with
    // its default button.
    if (sessionEndRunning()) {
        std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(), message.toLocal8Bit().constData());
        return buttonsFor(style & MB_TYPEMASK).front().result;
    }

    // Nobody watches the start: a box that can only be acknowledged is
    // acknowledged, and said where someone may read it later.  A box with a
    // choice still waits for the operator.
    if (unattendedStartRunning() && (style & MB_TYPEMASK) == MB_OK) {
        std::fprintf(stderr, "clookout: \"%s\" answered with OK: %s\n", title.trimmed().toLocal8Bit().constData(),
                     oneLine(message).toLocal8Bit().constData());
        return IDOK;
    }

    Window& record = addWindow(WindowKind::MessageBox);
    const HWND handle = record.handle;
    record.text = caption ? caption : "Error";
    Window* ownerRoot = rootWindowOf(owner);
    record.owner = ownerRoot ? ownerRoot->handle : 0;

    QPointer<MessageBoxWidget> box = takeBoxWindow();
    box->fill(message, title, style);
    record.widget = box.data();
    box->winId();
    const bool owned = ownerRoot && ownerRoot->widget && ownerRoot->widget->windowHandle();
    box->windowHandle()->setTransientParent(owned ? ownerRoot->widget->windowHandle() : nullptr);
    placeOver(box, ownerRoot);

    // An owned box disables its owner; a box with no owner blocks nothing.
    disableOwner(handle, record.owner);

    openBoxes().push_back(OpenMessageBox{handle, record.owner, box.data(), message, title, style});
    pushModalWindow(handle);
    box->show();
    box->activateWindow();

    runModalLoop([&box] { return !box || box->answered(); });

    const int result = box ? box->result() : 0;
    enableOwner(handle);
    QRect covered;
    if (box) {
        covered = box->frameGeometry();
        box->hide();
    }
    popModalWindow(handle);
    std::erase_if(openBoxes(), [handle](const OpenMessageBox& open) { return open.handle == handle; });
    removeWindow(handle);
    // The loop that ran the box is done with it: no handler of its contents
    // runs, and its window waits for the next box.
    if (box)
        giveBackBoxWindow(box.data());
    if (!covered.isEmpty())
        invalidateCoveredArea(covered);
    return result;
}

void MessageBeep(UINT type)
{
    ++beeps;
    queueBeep(type);
}

void closePromptBox()
{
    // Only a box of the service's prompt: the one on top, as a prompt's
    // box opens inside the tick and nothing opens above it meanwhile.
    const OpenMessageBox* box = topMessageBox();
    if (!box)
        return;
    if (isPromptBox(box->style))
        static_cast<MessageBoxWidget*>(box->widget)->close();
}
