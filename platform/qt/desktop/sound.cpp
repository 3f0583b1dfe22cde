// SPDX-License-Identifier: MIT
// The beeps: one beep is one sound.  Sounds are the freedesktop sound
// events, played through libcanberra on a thread of its own (opening the
// sound server and starting a sound may wait for it).  Each sound starts on
// a schedule, a fixed spacing after the one before, so that three beeps are
// heard as three within a tick whatever the sound server's latency; the end
// of a sound is not waited for.  Where no sound can be played (no sound
// server, no sound theme) the display's bell rings instead, spaced likewise;
// with neither (Wayland has no bell), the beep is silent.
#include "platform/qt/desktop/sound.h"

#include "platform/qt/desktop/beep_schedule.h"
#include "platform/qt/desktop/canberra_library.h"
#include "platform/qt_host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <set>
#include <string>

namespace qthost {

namespace {

// From the start of one sound to the start of the next: three beeps take
// 0.6 s of a one-second tick, and a fire's three a tick keep up.
constexpr int SOUND_SPACING_MS = 300;
// Between two rings of the display's bell.
constexpr int BELL_SPACING_MS = 250;
// An alarm that beeps faster than its sounds are spaced does not pile up
// sounds that would go on long after it: a beep that would start more than
// two bursts of three ahead of now is dropped.
constexpr int MOST_AHEAD_MS = 6 * SOUND_SPACING_MS;
// A sound that never reports its end is forgotten after this long, so a
// sound server that takes sounds and never plays them holds only a few.
constexpr int LONGEST_SOUND_MS = 4000;

const char* eventIdFor(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return "dialog-error";
    case MB_ICONEXCLAMATION: return "dialog-warning";
    case MB_ICONASTERISK:
    case MB_ICONQUESTION: return "dialog-information";
    default: return "bell";
    }
}

void soundEnded(unsigned token, bool played);

// Wayland gives a client no bell: there the beep stays unheard, and is not
// counted as a ring.  (The alarm's notification goes out all the same.)
Q_LOGGING_CATEGORY(soundLog, "casa.lookout.sound", QtWarningMsg)

bool displayHasBell()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Told from any thread: the sound `token` has ended (played) or could not
// be played at all.
void postSoundEnded(unsigned token, bool played)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [token, played] { soundEnded(token, played); }, Qt::QueuedConnection);
}

// The libcanberra side, living on its own thread.
class CanberraPlayer : public QObject {
public:
    ~CanberraPlayer() override
    {
        if (context_)
            ca_->context_destroy(context_);
    }

    void play(const std::string& eventId, unsigned token)
    {
        if (!open()) {
            postSoundEnded(token, false);
            return;
        }
        ca_proplist* properties = nullptr;
        if (ca_->proplist_create(&properties) != CA_SUCCESS) {
            postSoundEnded(token, false);
            return;
        }
        ca_->proplist_sets(properties, CA_PROP_EVENT_ID, eventId.c_str());
        ca_->proplist_sets(properties, CA_PROP_EVENT_DESCRIPTION, "Alarm beep");
        ca_->proplist_sets(properties, CA_PROP_CANBERRA_CACHE_CONTROL, "permanent");
        // The token rides in the user data: a late or doubled end report of
        // a sound the queue has left behind is simply ignored.
        const int result = ca_->context_play_full(context_, token, properties, finished,
                                                  reinterpret_cast<void*>(static_cast<quintptr>(token)));
        ca_->proplist_destroy(properties);
        if (result != CA_SUCCESS) {
            postSoundEnded(token, false);
            // A lost server is opened afresh for the next sound.
            if (result == CA_ERROR_DISCONNECTED || result == CA_ERROR_STATE || result == CA_ERROR_FORKED) {
                ca_->context_destroy(context_);
                context_ = nullptr;
            }
        }
    }

private:
    static void finished(ca_context*, uint32_t, int error, void* userdata)
    {
        postSoundEnded(static_cast<unsigned>(reinterpret_cast<quintptr>(userdata)), error == CA_SUCCESS);
    }

    bool open()
    {
        if (context_)
            return true;
        if (!ca_)
            ca_ = canberraLibrary();
        if (!ca_)
            return false;
        if (ca_->context_create(&context_) != CA_SUCCESS) {
            context_ = nullptr;
            return false;
        }
        ca_->context_change_props(context_, CA_PROP_APPLICATION_NAME, "Casa Lookout", CA_PROP_APPLICATION_ID,
                                  "casa-lookout", nullptr);
        if (ca_->context_open(context_) != CA_SUCCESS) {
            ca_->context_destroy(context_);
            context_ = nullptr;
            return false;
        }
        return true;
    }

    const CanberraLibrary* ca_ = nullptr;
    ca_context* context_ = nullptr;
};

struct BeepQueue {
    BeepSchedule sounds{SOUND_SPACING_MS, MOST_AHEAD_MS};
    BeepSchedule rings{BELL_SPACING_MS, MOST_AHEAD_MS};
    QElapsedTimer clock;
    int planned = 0;             // sounds and rings waiting for their time
    std::set<unsigned> unended;  // sounds started whose end has not been told
    unsigned token = 0;
    int bells = 0;
    std::function<void(const std::string&, std::function<void(bool)>)> testPlayer;
    QThread* thread = nullptr;
    CanberraPlayer* player = nullptr;
};

BeepQueue& queue()
{
    static BeepQueue instance;
    return instance;
}

std::int64_t nowMs()
{
    BeepQueue& q = queue();
    if (!q.clock.isValid())
        q.clock.start();
    return q.clock.elapsed();
}

void stopPlayerThread()
{
    BeepQueue& q = queue();
    if (!q.thread)
        return;
    q.thread->quit();
    // A thread stuck in the sound server is left to the process's end.
    if (q.thread->wait(2000))
        delete q.thread;
    q.thread = nullptr;
    q.player = nullptr;
}

void startPlayer(const std::string& eventId, unsigned token)
{
    BeepQueue& q = queue();
    if (q.testPlayer) {
        q.testPlayer(eventId, [token](bool played) { postSoundEnded(token, played); });
        return;
    }
    if (!q.thread) {
        q.thread = new QThread;
        q.thread->setObjectName("sound");
        q.player = new CanberraPlayer;
        q.player->moveToThread(q.thread);
        // The sound server's context is closed on its own thread, as it ends.
        QObject::connect(q.thread, &QThread::finished, [player = q.player] { delete player; });
        q.thread->start();
        qAddPostRoutine(stopPlayerThread);
    }
    QMetaObject::invokeMethod(
        q.player, [player = q.player, eventId, token] { player->play(eventId, token); }, Qt::QueuedConnection);
}

void startSound(const std::string& eventId)
{
    BeepQueue& q = queue();
    const unsigned token = ++q.token;
    qCDebug(soundLog) << "sound" << token << "starts at" << nowMs() << "ms";
    q.unended.insert(token);
    QTimer::singleShot(LONGEST_SOUND_MS, qApp, [token] { soundEnded(token, true); });
    startPlayer(eventId, token);
}

// Runs `action` after `waitMs` (at once for 0), counted as planned until then.
// A precise timer: a beep never starts before its time.
template <typename Action> void atTime(int waitMs, Action action)
{
    if (waitMs == 0) {
        action();
        return;
    }
    BeepQueue& q = queue();
    ++q.planned;
    QTimer::singleShot(waitMs, Qt::PreciseTimer, qApp, [action] {
        --queue().planned;
        action();
    });
}

void soundEnded(unsigned token, bool played)
{
    BeepQueue& q = queue();
    if (q.unended.erase(token) == 0)
        return;  // a late or doubled report, or one of a sound forgotten
    qCDebug(soundLog) << "sound" << token << (played ? "ended" : "not played") << "at" << nowMs() << "ms";
    if (!played && displayHasBell()) {
        const int wait = q.rings.plan(nowMs());
        if (wait >= 0) {
            ++q.bells;
            qCDebug(soundLog) << "no sound for a beep: the display's bell rings";
            atTime(wait, [] { QApplication::beep(); });
        }
    } else if (!played) {
        qCDebug(soundLog) << "no sound for a beep, and Wayland has no bell: the beep is not heard";
    }
}

}  // namespace

void queueBeep(UINT type)
{
    BeepQueue& q = queue();
    if (!QCoreApplication::instance())
        return;
    const int wait = q.sounds.plan(nowMs());
    qCDebug(soundLog) << "beep at" << nowMs() << "ms:" << (wait < 0 ? "dropped" : "starts in") << wait;
    if (wait < 0)
        return;
    atTime(wait, [eventId = std::string(eventIdFor(type))] { startSound(eventId); });
}

}  // namespace qthost

using namespace qthost;

void setSoundPlayer(std::function<void(const std::string& eventId, std::function<void(bool played)> ended)> player)
{
    queue().testPlayer = std::move(player);
}

int displayBellCount()
{
    return queue().bells;
}

bool beepsIdle()
{
    return queue().planned == 0 && queue().unended.empty();
}
