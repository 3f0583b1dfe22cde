// SPDX-License-Identifier: MIT
// The loop's wake-up: whatever gives a waiting loop something to do (a posted
// message, a region to paint, a timer due, a box answered) rings it.
#include "platform/qt/base/wake_up.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>

namespace qthost {

namespace {

// Receives the Qt event a posted message sends to wake the event loop.
class Waker : public QObject {
public:
    bool pending = false;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User) {
            pending = false;
            return true;
        }
        return QObject::event(event);
    }
};

Waker* waker()
{
    static QPointer<Waker> instance;
    if (!instance && QCoreApplication::instance()) {
        instance = new Waker;
        instance->setParent(QCoreApplication::instance());
    }
    return instance;
}

}  // namespace

void wakeLoop()
{
    Waker* target = waker();
    if (!target || target->pending)
        return;
    target->pending = true;
    QCoreApplication::postEvent(target, new QEvent(QEvent::User));
}

DWORD messageTime()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return static_cast<DWORD>(clock.elapsed());
}

}  // namespace qthost
