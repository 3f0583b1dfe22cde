// SPDX-License-Identifier: MIT
// The beep queue: one beep is one sound.  Sounds are the freedesktop sound
// events, played through libcanberra on a thread of its own (opening the
// sound server and starting a sound may wait for it); the next sound starts
// when the one before has ended, so three beeps are heard as three.  Where
// no sound can be played (no sound server, no sound theme) the display's
// bell rings instead, spaced likewise; with neither (Wayland has no bell),
// the beep is silent.
#include "platform/qt/desktop/sound.h"

#include "platform/qt/desktop/canberra_library.h"
#include "platform/qt_host.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <deque>
#include <string>

namespace qthost {

namespace {

// A sound that never reports its end does not hold the queue longer.
constexpr int LONGEST_SOUND_MS = 4000;
// Between two sounds, and between two rings of the display's bell.
constexpr int SOUND_GAP_MS = 80;
constexpr int BELL_SPACING_MS = 250;
// An alarm that beeps faster than its sounds play (a fire beeps three times
// a tick until acknowledged) does not pile up sounds that would go on long
// after it: beyond two bursts waiting, a beep is dropped.
constexpr size_t MOST_WAITING = 6;

const char* eventIdFor(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return "dialog-error";
    case MB_ICONEXCLAMATION:
        return "dialog-warning";
    case MB_ICONASTERISK:
    case MB_ICONQUESTION:
        return "dialog-information";
    default:
        return "bell";
    }
}

void soundEnded(unsigned token, bool played);

// Wayland gives a client no bell: there the beep stays unheard, and is not
// counted as a ring.  (The alarm's notification goes out all the same.)
bool displayHasBell()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Told from any thread: the sound `token` has ended (played) or could not
// be played at all.
void postSoundEnded(unsigned token, bool played)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [token, played] { soundEnded(token, played); }, Qt::QueuedConnection);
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
    std::deque<std::string> waiting;
    bool sounding = false;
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
    QMetaObject::invokeMethod(q.player, [player = q.player, eventId, token] { player->play(eventId, token); },
                              Qt::QueuedConnection);
}

void startNext()
{
    BeepQueue& q = queue();
    if (q.waiting.empty()) {
        q.sounding = false;
        return;
    }
    q.sounding = true;
    const std::string eventId = q.waiting.front();
    q.waiting.pop_front();
    const unsigned token = ++q.token;
    QTimer::singleShot(LONGEST_SOUND_MS, qApp, [token] { soundEnded(token, true); });
    startPlayer(eventId, token);
}

void soundEnded(unsigned token, bool played)
{
    BeepQueue& q = queue();
    if (token != q.token || !q.sounding)
        return;
    ++q.token;  // later reports of this sound are ignored
    if (!played && displayHasBell()) {
        ++q.bells;
        QApplication::beep();
    }
    QTimer::singleShot(played ? SOUND_GAP_MS : BELL_SPACING_MS, qApp, [] { startNext(); });
}

}  // namespace

void queueBeep(UINT type)
{
    BeepQueue& q = queue();
    if (!QCoreApplication::instance() || q.waiting.size() >= MOST_WAITING)
        return;
    q.waiting.emplace_back(eventIdFor(type));
    if (!q.sounding)
        startNext();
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
    return !queue().sounding && queue().waiting.empty();
}
