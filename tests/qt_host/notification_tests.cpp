// SPDX-License-Identifier: MIT
// Desktop notifications of alarms, against a private session bus started by
// the test and a small notification service of the test's own on it: one
// critical notification per alarm with its text and time, closed when the
// alarm clears (even a clear that comes before the service's answer, or after
// the call's usual time limit), all of the run's taken back at the stop, the
// standing alarms shown again by a service that restarts and none of another
// program's ever closed, never a wait for the bus, and nothing at all without
// a service or a bus.
#include "tests/support/notification_service.h"
#include "tests/support/qt_host/host_test.h"

#include "platform/alerts.h"
#include "platform/clock.h"
#include "platform/qt/desktop/notifications.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <set>

namespace {

constexpr int ZONE_2 = 5;
constexpr int FIRE = 3;
constexpr int PANIC = 2;

std::set<uint> idsOf(const std::vector<Notified>& notified)
{
    std::set<uint> ids;
    for (const Notified& shown : notified)
        ids.insert(shown.id);
    return ids;
}

std::set<uint> asSet(const std::vector<uint>& ids)
{
    return std::set<uint>(ids.begin(), ids.end());
}

class NotificationTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        setClockSource([] { return makeLocalTime(2026, 12, 22, 10, 5, 3); });
        bus = std::make_unique<PrivateBus>();
        ASSERT_FALSE(bus->address().empty()) << "dbus-daemon did not start";
        setNotificationBus(bus->address());
        createMainWindow();
        settle();
    }
    void TearDown() override
    {
        pumpUntil([] { return notificationsIdle(); }, 10000);
        setNotificationBus("/nonexistent");
        service.reset();
        bus.reset();
        setClockSource(nullptr);
        HostTest::TearDown();
    }

    void startService()
    {
        service = std::make_unique<TestNotificationService>();
        ASSERT_TRUE(service->serveOn(bus->address()));
    }

    bool waitFor(std::function<bool()> condition)
    {
        return pumpUntil([&] { return condition() && notificationsIdle(); }, 20000);
    }

    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<TestNotificationService> service;
};

TEST_F(NotificationTest, AnAlarmIsOneCriticalNotificationWithItsTextAndTimeClosedWhenItClears)
{
    startService();
    RaiseAlert(ZONE_2, "Alarm Zone 2 in alarm    ");
    EXPECT_TRUE(service->notified.empty()) << "the call is on its way, not waited for";
    ASSERT_TRUE(waitFor([&] { return service->notified.size() == 1; }));
    const Notified& shown = service->notified[0];
    EXPECT_EQ(shown.appName, "Casa Lookout");
    EXPECT_EQ(shown.replacesId, 0u);
    EXPECT_EQ(shown.summary, "Alarm Zone 2 in alarm");
    EXPECT_EQ(shown.body, "12/22/26 10:05:03");
    ASSERT_TRUE(shown.hints.contains("urgency"));
    EXPECT_EQ(shown.hints["urgency"].value<uchar>(), 2) << "critical";
    // The program's icon, as pixels (width, height, stride, alpha, bits, channels, bytes).
    ASSERT_TRUE(shown.hints.contains("image-data"));
    const QDBusArgument image = shown.hints["image-data"].value<QDBusArgument>();
    int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
    bool alpha = false;
    QByteArray bytes;
    image.beginStructure();
    image >> width >> height >> stride >> alpha >> bits >> channels >> bytes;
    image.endStructure();
    EXPECT_GT(width, 0);
    EXPECT_EQ(channels, 4);
    EXPECT_EQ(bytes.size(), stride * height);

    ClearAlert(ZONE_2);
    ASSERT_TRUE(waitFor([&] { return service->closed.size() == 1; }));
    EXPECT_EQ(service->closed[0], shown.id);
    EXPECT_EQ(service->notified.size(), 1u);
}

TEST_F(NotificationTest, AClearBeforeTheServiceHasAnsweredClosesTheNotificationOnceItsIdComes)
{
    startService();
    // An alarm gone before the bus is even reached shows nothing.
    RaiseAlert(ZONE_2, "Alarm Zone 2 in alarm    ");
    ClearAlert(ZONE_2);
    EXPECT_TRUE(pumpUntil([] { return notificationsIdle(); }, 20000));
    EXPECT_TRUE(service->notified.empty());

    // The bus is there: the Notify call is out, its answer not yet in.
    RaiseAlert(FIRE, "Fire Alarm Detected      ");
    ClearAlert(FIRE);
    ASSERT_TRUE(waitFor([&] { return service->closed.size() == 1; }));
    ASSERT_EQ(service->notified.size(), 1u);
    EXPECT_EQ(service->closed[0], service->notified[0].id);
}

TEST_F(NotificationTest, ABurstOfAlarmsIsOneNotificationEachAndNothingMoreOnLaterTicks)
{
    startService();
    const std::vector<std::pair<int, std::string>> burst = {
        {FIRE, "Fire Alarm Detected"},         {ZONE_2 - 1, "Alarm Zone 1 in alarm"}, {ZONE_2, "Alarm Zone 2 in alarm"},
        {ZONE_2 + 1, "Alarm Zone 3 in alarm"}, {ZONE_2 + 2, "Alarm Zone 4 in alarm"},
    };
    for (const auto& [id, text] : burst)
        RaiseAlert(id, (text + "    ").c_str());
    ASSERT_TRUE(waitFor([&] { return service->notified.size() == burst.size(); }));
    pumpUntil([] { return false; }, 300);
    ASSERT_EQ(service->notified.size(), burst.size());
    std::set<uint> ids;
    for (size_t i = 0; i < burst.size(); ++i) {
        EXPECT_EQ(service->notified[i].summary.toStdString(), burst[i].second);
        EXPECT_EQ(service->notified[i].replacesId, 0u);
        ids.insert(service->notified[i].id);
    }
    EXPECT_EQ(ids.size(), burst.size()) << "five notifications, not one replacing the other";

    for (const auto& [id, text] : burst)
        ClearAlert(id);
    ASSERT_TRUE(waitFor([&] { return service->closed.size() == burst.size(); }));
    EXPECT_EQ(std::set<uint>(service->closed.begin(), service->closed.end()), ids);
}

TEST_F(NotificationTest, AnAlarmToldAgainWhileShownReplacesItsNotification)
{
    startService();
    RaiseAlert(2, "Panic Alarm Tripped      ");
    ASSERT_TRUE(waitFor([&] { return service->notified.size() == 1; }));
    setClockSource([] { return makeLocalTime(2026, 12, 22, 10, 6, 0); });
    RaiseAlert(2, "Panic Alarm Tripped      ");
    ASSERT_TRUE(waitFor([&] { return service->notified.size() == 2; }));
    EXPECT_EQ(service->notified[1].replacesId, service->notified[0].id);
    EXPECT_EQ(service->notified[1].body, "12/22/26 10:06:00");
}

TEST_F(NotificationTest, WithoutANotificationServiceNothingHappensAndALaterServiceGetsLaterAlarms)
{
    RaiseAlert(ZONE_2, "Alarm Zone 2 in alarm    ");
    ClearAlert(ZONE_2);
    RaiseAlert(FIRE, "Fire Alarm Detected      ");
    EXPECT_TRUE(pumpUntil([] { return notificationsIdle(); }, 20000));
    ClearAlert(FIRE);
    startService();
    RaiseAlert(ZONE_2, "Alarm Zone 2 in alarm    ");
    ASSERT_TRUE(waitFor([&] { return service->notified.size() == 1; }));
    EXPECT_EQ(service->notified[0].summary, "Alarm Zone 2 in alarm");
    EXPECT_TRUE(service->closed.empty());
}

TEST_F(NotificationTest, ANotificationTheOperatorClosedIsNotClosedAgain)
{
    startService();
    RaiseAlert(ZONE_2, "Alarm Zone 2 in alarm    ");
    ASSERT_TRUE(waitFor([&] { return service->notified.size() == 1; }));
    QDBusMessage closedSignal = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                           "org.freedesktop.Notifications", "NotificationClosed");
    closedSignal << service->notified[0].id << 2u;
    service->connection().send(closedSignal);
    pumpUntil([] { return false; }, 500);
    ClearAlert(ZONE_2);
    pumpUntil([] { return false; }, 500);
    EXPECT_TRUE(service->closed.empty());
}

// However the run ends, what it has shown goes: the notifications on the
// screen, and one whose answer had not come yet.
TEST_F(NotificationTest, TheStopTakesBackEveryNotificationOfTheRunEvenOneNotYetAnswered)
{
    startService();
    RaiseAlert(FIRE, "Fire Alarm Detected      ");
    RaiseAlert(ZONE_2, "Alarm Zone 2 in alarm    ");
    ASSERT_TRUE(waitFor([&] { return service->notified.size() == 2; }));
    service->holdAnswers = true;
    RaiseAlert(PANIC, "Panic Alarm Tripped      ");
    ASSERT_TRUE(pumpUntil([&] { return service->notified.size() == 3; }, 20000));

    qthost::withdrawAlerts();
    service->releaseAnswers();
    ASSERT_TRUE(waitFor([&] { return service->closed.size() == 3; }));
    EXPECT_EQ(asSet(service->closed), idsOf(service->notified));
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(service->closed.size(), 3u) << "each closed once";
    EXPECT_EQ(service->notified.size(), 3u) << "nothing shown again";
}

// A service that never answers a close does not hold up the stop: each close
// has a short limit of its own.
TEST_F(NotificationTest, AServiceThatNeverAnswersACloseDoesNotHoldUpTheStop)
{
    startService();
    RaiseAlert(FIRE, "Fire Alarm Detected      ");
    RaiseAlert(ZONE_2, "Alarm Zone 2 in alarm    ");
    ASSERT_TRUE(waitFor([&] { return service->notified.size() == 2; }));
    service->answerCloses = false;
    QElapsedTimer stop;
    stop.start();
    qthost::withdrawAlerts();
    EXPECT_LT(stop.elapsed(), 5000) << "the call's usual limit is 25 s";
    ASSERT_TRUE(pumpUntil([&] { return service->closed.size() == 2; }, 20000));
}

// A service slower than the bus's usual limit for an answer (25 s) still shows
// the notification: its id is waited for, and the clear that came meanwhile
// closes it.
TEST_F(NotificationTest, ANotificationAnsweredAfterTheUsualLimitIsStillClosed)
{
    startService();
    service->holdAnswers = true;
    RaiseAlert(FIRE, "Fire Alarm Detected      ");
    ASSERT_TRUE(pumpUntil([&] { return service->notified.size() == 1; }, 20000));
    QElapsedTimer held;
    held.start();
    pumpUntil([&] { return held.elapsed() > 27000; }, 60000);
    ClearAlert(FIRE);
    pumpUntil([] { return false; }, 200);
    EXPECT_TRUE(service->closed.empty()) << "no id yet";
    service->releaseAnswers();
    ASSERT_TRUE(waitFor([&] { return service->closed.size() == 1; }));
    EXPECT_EQ(service->closed[0], service->notified[0].id);
}

// The service restarts: it has forgotten every notification, and its ids now
// count afresh for other programs.  The standing alarms are shown again, the
// old ids are never closed, and a close goes to the service that gave the id.
TEST_F(NotificationTest, ARestartedServiceGetsTheStandingAlarmsAgainAndNoneOfAnotherProgramsIsClosed)
{
    startService();
    RaiseAlert(FIRE, "Fire Alarm Detected      ");
    RaiseAlert(ZONE_2, "Alarm Zone 2 in alarm    ");
    ASSERT_TRUE(waitFor([&] { return service->notified.size() == 2; }));
    const std::set<uint> oldIds = idsOf(service->notified);  // 41 and 42
    ClearAlert(FIRE);
    ASSERT_TRUE(waitFor([&] { return service->closed.size() == 1; }));

    service.reset();
    pumpUntil([] { return false; }, 300);
    auto restarted = std::make_unique<TestNotificationService>();
    restarted->nextIdFor["Casa Lookout"] = 100;
    ASSERT_TRUE(restarted->serveOn(bus->address()));
    // Another program's notification takes the first id again.
    const QString other = "other-program";
    QDBusConnection otherBus = QDBusConnection::connectToBus(QString::fromStdString(bus->address()), other);
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "Notify");
    call << QString("Other") << 0u << QString() << QString("Mail") << QString() << QStringList() << QVariantMap() << 0;
    otherBus.asyncCall(call);

    // Zone 2 still stands: shown again, as new; the cleared fire is not.
    ASSERT_TRUE(waitFor([&] { return restarted->notified.size() == 2; }));
    const auto shownAgain = std::find_if(restarted->notified.begin(), restarted->notified.end(),
                                         [](const Notified& n) { return n.appName == "Casa Lookout"; });
    ASSERT_NE(shownAgain, restarted->notified.end());
    EXPECT_EQ(shownAgain->summary, "Alarm Zone 2 in alarm");
    EXPECT_EQ(shownAgain->replacesId, 0u) << "not a replacement of a forgotten id";
    EXPECT_EQ(shownAgain->id, 100u);
    EXPECT_TRUE(oldIds.count(41u));

    // Told of a close by someone who is not the service: not believed.
    QDBusMessage closedSignal = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                           "org.freedesktop.Notifications", "NotificationClosed");
    closedSignal << 100u << 2u;
    otherBus.send(closedSignal);
    pumpUntil([] { return false; }, 300);

    ClearAlert(ZONE_2);
    ASSERT_TRUE(waitFor([&] { return !restarted->closed.empty(); }));
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(restarted->closed, std::vector<uint>{100u}) << "only its own, never the other program's 41";
    QDBusConnection::disconnectFromBus(other);
    qthost::withdrawAlerts();
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(restarted->closed.size(), 1u);
}

// The service goes away with an alarm standing and a call unanswered; the next
// one to take the name is given the alarm.
TEST_F(NotificationTest, AServiceGoneWithACallUnansweredLeavesTheAlarmToTheNextOne)
{
    startService();
    service->holdAnswers = true;
    RaiseAlert(ZONE_2, "Alarm Zone 2 in alarm    ");
    ASSERT_TRUE(pumpUntil([&] { return service->notified.size() == 1; }, 20000));
    service.reset();
    pumpUntil([] { return false; }, 300);
    startService();
    ASSERT_TRUE(waitFor([&] { return service->notified.size() == 1; }));
    EXPECT_EQ(service->notified[0].summary, "Alarm Zone 2 in alarm");
    ClearAlert(ZONE_2);
    ASSERT_TRUE(waitFor([&] { return service->closed.size() == 1; }));
    EXPECT_EQ(service->closed[0], service->notified[0].id);
}

// An alarm that stands while no service is there is shown by the first one
// that takes the name; one that cleared meanwhile is not.
TEST_F(NotificationTest, AServiceThatComesLaterIsShownTheAlarmsThatStand)
{
    RaiseAlert(FIRE, "Fire Alarm Detected      ");
    RaiseAlert(ZONE_2, "Alarm Zone 2 in alarm    ");
    ASSERT_TRUE(pumpUntil([] { return notificationsIdle(); }, 20000));
    ClearAlert(ZONE_2);
    startService();
    ASSERT_TRUE(waitFor([&] { return service->notified.size() == 1; }));
    EXPECT_EQ(service->notified[0].summary, "Fire Alarm Detected");
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(service->notified.size(), 1u);
    ClearAlert(FIRE);
    ASSERT_TRUE(waitFor([&] { return service->closed.size() == 1; }));
    EXPECT_EQ(service->closed[0], service->notified[0].id);
}

TEST(NotificationsWithoutBus, NoBusAtAllIsNoNotificationAndNoFailure)
{
    for (const char* address : {"unix:path=/nonexistent/clookout-bus", "not an address"}) {
        setNotificationBus(address);
        QElapsedTimer clock;
        clock.start();
        RaiseAlert(ZONE_2, "Alarm Zone 2 in alarm    ");
        ClearAlert(ZONE_2);
        RaiseAlert(FIRE, "Fire Alarm Detected      ");
        EXPECT_LT(clock.elapsed(), 1000) << address;
        EXPECT_TRUE(pumpUntil([] { return notificationsIdle(); }, 20000)) << address;
    }
}

}  // namespace
