// SPDX-License-Identifier: MIT
// SetAccessibleItem: the described parts of a window's drawing become
// accessible children of its client area, so a screen reader (over AT-SPI,
// or whatever Qt's accessibility bridge serves) reads the date line, each
// lamp with its state, the values and the fields.  Each part's words are its
// text (the text interface readers read, and its description).  The drawing
// itself is left as it is; a part whose words change tells it as a text
// change, the kind a reader presents for an object without the focus; no part
// has a value interface, so none tells a value change.
#include "platform/accessibility.h"

#include "platform/qt/base/window_table.h"
#include "platform/qt/desktop/accessible_factory.h"
#include "platform/qt/windows/window_widgets.h"
#include "platform/qt_host.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPointer>
#include <QRadioButton>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

namespace qthost {

namespace {

struct Part {
    QString name;
    QString text;
    QRect rect;  // client pixels
    UINT flags = 0;
    QAccessible::Id interfaceId = 0;  // 0 until asked for
};

// The parts of each window's client area, by id (the order of children).
using Parts = std::map<int, Part>;

std::map<QWidget*, Parts>& partsByWidget()
{
    static std::map<QWidget*, Parts> table;
    return table;
}

Parts* partsOf(QWidget* clientWidget)
{
    const auto it = partsByWidget().find(clientWidget);
    return it == partsByWidget().end() ? nullptr : &it->second;
}

QAccessible::State stateOf(UINT flags)
{
    QAccessible::State state;
    state.readOnly = true;
    state.disabled = (flags & AI_UNAVAILABLE) != 0;
    return state;
}

// One described part: no widget of its own, it lives in its panel's table.
class PartInterface : public QAccessibleInterface, public QAccessibleTextInterface {
public:
    PartInterface(QWidget* panel, int id) : panel_(panel), id_(id) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
    }

    // The text interface: the part's words, read only, with no caret.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return words().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(words().size()); }
    QRect characterRect(int) const override { return rect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return QString();
    }

    bool isValid() const override { return part() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return panel_ ? panel_->window()->windowHandle() : nullptr; }

    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        return panel_ ? QAccessible::queryAccessibleInterface(panel_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        const Part* p = part();
        if (!p)
            return QString();
        switch (t) {
        case QAccessible::Name: return p->name;
        case QAccessible::Value:
        case QAccessible::Description: return p->text;
        default: return QString();
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        const Part* p = part();
        if (!p || !panel_)
            return QRect();
        return QRect(panel_->mapToGlobal(p->rect.topLeft()), p->rect.size());
    }

    // A lamp is a picture of its state: a role every bridge knows.
    QAccessible::Role role() const override
    {
        const Part* p = part();
        return p && (p->flags & AI_INDICATOR) ? QAccessible::Graphic : QAccessible::StaticText;
    }

    QAccessible::State state() const override
    {
        const Part* p = part();
        if (!p) {
            QAccessible::State gone;
            gone.invalid = true;
            return gone;
        }
        return stateOf(p->flags);
    }

private:
    QString words() const
    {
        const Part* p = part();
        return p ? p->text : QString();
    }

    const Part* part() const
    {
        if (!panel_)
            return nullptr;
        const Parts* parts = partsOf(panel_);
        if (!parts)
            return nullptr;
        const auto it = parts->find(id_);
        return it == parts->end() ? nullptr : &it->second;
    }

    QPointer<QWidget> panel_;
    int id_;
};

QAccessibleInterface* partInterface(QWidget* panel, int id, Part& part)
{
    if (part.interfaceId != 0)
        if (QAccessibleInterface* known = QAccessible::accessibleInterface(part.interfaceId))
            return known;
    auto* created = new PartInterface(panel, id);
    part.interfaceId = QAccessible::registerAccessibleInterface(created);
    return created;
}

// The client area: a pane whose children are its described parts.
class PanelInterface : public QAccessibleWidget {
public:
    explicit PanelInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Pane) {}

    int childCount() const override
    {
        const Parts* parts = partsOf(widget());
        return (parts ? static_cast<int>(parts->size()) : 0) + QAccessibleWidget::childCount();
    }

    QAccessibleInterface* child(int index) const override
    {
        Parts* parts = partsOf(widget());
        const int described = parts ? static_cast<int>(parts->size()) : 0;
        if (index < 0)
            return nullptr;
        if (index >= described)
            return QAccessibleWidget::child(index - described);
        auto it = parts->begin();
        std::advance(it, index);
        return partInterface(widget(), it->first, it->second);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* candidate = child(i);
            if (candidate && candidate->rect().contains(x, y))
                return candidate;
        }
        return nullptr;
    }
};

// The dialogs' radio buttons: the dialog manager keeps them apart from Qt's
// exclusive groups, and Qt would then call them check boxes.
class RadioButtonInterface : public QAccessibleWidget {
public:
    explicit RadioButtonInterface(QRadioButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(t);
        // The text without its mnemonic marks.
        const QString label = button()->text();
        QString name;
        for (int i = 0; i < label.size(); ++i) {
            if (label[i] == '&' && i + 1 < label.size())
                ++i;
            name += label[i];
        }
        return name;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        return state;
    }

    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }

    void doAction(const QString& action) override
    {
        if (action == pressAction() && button()->isEnabled())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QRadioButton* button() const { return static_cast<QRadioButton*>(widget()); }
};

// One of our windows with a role of its own (ACCESSIBLE_ROLE_PROPERTY).
class RoleWindowInterface : public QAccessibleWidget {
public:
    explicit RoleWindowInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Dialog) {}

    QAccessible::Role role() const override
    {
        const QVariant role = widget()->property(ACCESSIBLE_ROLE_PROPERTY);
        return role.isValid() ? static_cast<QAccessible::Role>(role.toInt()) : QAccessibleWidget::role();
    }
};

QAccessibleInterface* lookoutFactory(const QString& /*className*/, QObject* object)
{
    if (auto* client = dynamic_cast<ClientAreaWidget*>(object))
        return new PanelInterface(client);
    if (auto* radio = qobject_cast<QRadioButton*>(object); radio && !radio->autoExclusive())
        return new RadioButtonInterface(radio);
    if (auto* widget = qobject_cast<QWidget*>(object); widget && widget->property(ACCESSIBLE_ROLE_PROPERTY).isValid())
        return new RoleWindowInterface(widget);
    return nullptr;
}

// The panel's interface; one Qt made for it before ours was known is
// replaced.
QAccessibleInterface* panelInterfaceOf(QWidget* panel)
{
    installAccessibleFactory();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(panel);
    if (iface && !dynamic_cast<PanelInterface*>(iface)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
        iface = QAccessible::queryAccessibleInterface(panel);
    }
    return iface;
}

QWidget* clientWidgetOfWindow(HWND window)
{
    const Window* record = findWindow(window);
    return record && record->clientWidget ? record->clientWidget.data() : nullptr;
}

std::function<void(HWND, int, const char*)>& announcementRecorder()
{
    static std::function<void(HWND, int, const char*)> recorder;
    return recorder;
}

// Tells assistive technology what changed in a part: a new part, its words,
// its state.  The events are only made while a reader listens.  New words
// are a text change (the old words taken out, the new put in), which a
// reader presents also for an object without the focus.
void announce(HWND window, QWidget* panel, int id, Part& part, bool added, const QString& oldText, bool textChanged,
              UINT oldFlags)
{
    const bool stateChanged = !added && oldFlags != part.flags;
    if (announcementRecorder()) {
        if (added)
            announcementRecorder()(window, id, "created");
        if (textChanged)
            announcementRecorder()(window, id, "text");
        if (stateChanged)
            announcementRecorder()(window, id, "state");
    }
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* iface = partInterface(panel, id, part);
    if (added) {
        QAccessibleEvent created(iface, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&created);
        return;
    }
    if (stateChanged) {
        QAccessible::State changed;
        changed.disabled = true;
        QAccessibleStateChangeEvent state(iface, changed);
        QAccessible::updateAccessibility(&state);
    }
    if (textChanged) {
        QAccessibleTextUpdateEvent text(iface, 0, oldText, part.text);
        QAccessible::updateAccessibility(&text);
        QAccessibleEvent description(iface, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&description);
    }
}

}  // namespace

// Qt asks the factories installed last first: ours goes in once Qt's own
// for widgets is there.
void installAccessibleFactory()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    QAccessible::installFactory(lookoutFactory);
    installed = true;
}

}  // namespace qthost

using namespace qthost;

void SetAccessibleItem(HWND window, int id, LPCSTR name, LPCSTR text, const RECT* rect, UINT flags)
{
    QWidget* panel = clientWidgetOfWindow(window);
    if (!panel)
        return;
    if (!partsOf(panel)) {
        panelInterfaceOf(panel);
        // A widget that goes takes its parts along, asked for or not.
        QObject::connect(panel, &QObject::destroyed, [panel] {
            const auto it = partsByWidget().find(panel);
            if (it == partsByWidget().end())
                return;
            for (auto& [partId, described] : it->second)
                if (described.interfaceId != 0)
                    QAccessible::deleteAccessibleInterface(described.interfaceId);
            partsByWidget().erase(it);
        });
    }
    Parts& parts = partsByWidget()[panel];
    const auto found = parts.find(id);
    const bool added = found == parts.end();
    Part& part = parts[id];
    const QString newText = QString::fromLatin1(text ? text : "");
    const bool textChanged = !added && part.text != newText;
    const QString oldText = part.text;
    const UINT oldFlags = added ? flags : part.flags;
    part.name = QString::fromLatin1(name ? name : "");
    part.text = newText;
    if (rect)
        part.rect = QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    part.flags = flags;
    announce(window, panel, id, part, added, oldText, textChanged, oldFlags);
}

QAccessibleInterface* accessiblePanel(HWND window)
{
    QWidget* panel = clientWidgetOfWindow(window);
    return panel ? panelInterfaceOf(panel) : nullptr;
}

QAccessibleInterface* accessiblePart(HWND window, int id)
{
    QWidget* panel = clientWidgetOfWindow(window);
    if (!panel)
        return nullptr;
    Parts* parts = partsOf(panel);
    if (!parts)
        return nullptr;
    const auto it = parts->find(id);
    return it == parts->end() ? nullptr : partInterface(panel, id, it->second);
}

void setAccessibilityRecorder(std::function<void(HWND window, int id, const char* change)> recorder)
{
    announcementRecorder() = std::move(recorder);
}
