// SPDX-License-Identifier: MIT
// The whole program on a desktop with a notification service (a private
// session bus and the tests' own service): a zone alarm raises one critical
// notification with the program's icon, the ticks after it raise no more,
// and disabling the zone takes it away; whichever way the program stops, its
// notifications go with it.
#include "tests/e2e/e2e_fixture.h"
#include "tests/support/notification_service.h"

#include "platform/qt_host.h"

#include <QAbstractButton>
#include <QColor>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <functional>
#include <set>

namespace {

using AlarmNotification = ProgramTest;

// The first pixel of a notification's picture, as RGBA.
QColor firstPixel(const Notified& shown)
{
    int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
    bool alpha = false;
    QByteArray bytes;
    // QtDBus has no registered type for the picture's structure, so the hint arrives as an
    // undecoded QDBusArgument.
    const QDBusArgument image = shown.hints.value("image-data").value<QDBusArgument>();
    image.beginStructure();
    // Each extraction moves the argument on, so the fields must be read in the order they were
    // sent, the pixel bytes last.
    image >> width >> height >> stride >> alpha >> bits >> channels >> bytes;
    image.endStructure();
    // A picture without an alpha channel or with no full pixel gives an invalid QColor, which
    // equals no real colour, so the caller's check fails instead of reading past the bytes.
    if (bytes.size() < 4 || channels != 4)
        return QColor();
    // QByteArray holds char, which may be signed: without the cast 255 would become -1, outside
    // QColor's range.
    return QColor(static_cast<uchar>(bytes[0]), static_cast<uchar>(bytes[1]), static_cast<uchar>(bytes[2]),
                  static_cast<uchar>(bytes[3]));
}

bool clickControl(HWND dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(widgetOf(GetDlgItem(dialog, id)));
    if (!button)
        return false;
    // True means the button was found, not that it acted: click() does nothing on a disabled
    // button.
    button->click();
    return true;
}

TEST_F(AlarmNotification, AZoneAlarmIsOneNotificationUntilTheZoneIsDisabled)
{
    // Declared before the service, so the bus is destroyed after it.
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    TestNotificationService service;
    ASSERT_TRUE(service.serveOn(bus.address()));
    setNotificationBus(bus.address());

    // The arrays count from 0, so index 1 is zone 2.
    const int enabled[4] = {0, 1, 0, 0};
    const int none[4] = {0, 0, 0, 0};
    prepareFiles(settingsFile("68", "50", 0, 0, enabled, none, 0));

    // The steps are only queued here and begin with driver.run(). What they capture by reference
    // must live until it returns.
    driver.then("the main window", [] { return findMainWindow() != nullptr; });
    // Zone 2 is enabled and tripped: the first tick puts it in alarm.
    driver.then("the zone's notification", [&] { return !service.notified.empty(); });
    // Gives further ticks time to raise a second notification, which the size check at the end
    // would catch.
    driver.wait(2500);
    driver.then("Set Alarms", [] { return chooseMenuItem("Set Alarms"); });
    driver.then("zone 2 disabled with OK", [] {
        const HWND dialog = activeModalWindow();
        if (!dialog || !findWindowByTitle("Alarm Control"))
            return false;
        // OK is pressed only once the zone's control has been found and clicked.
        return clickControl(dialog, 203) && clickControl(dialog, IDOK);
    });
    driver.then("the notification closed", [&] { return !service.closed.empty(); });
    // A late second notification or a second close would arrive in this time and break the exact
    // counts below.
    driver.wait(1500);
    driver.then("Exit", [] { return chooseMenuItem("Exit"); });
    driver.then("Yes", [] {
        return messageBoxShows("Are you sure you wish to exit Casa Lookout ?") && pressMessageBoxButton(IDYES);
    });

    // EXPECT rather than ASSERT: a failed run must still reach the next line, so that the private
    // bus's address does not outlive the test.
    EXPECT_EQ(driver.run(), 0) << driver.pendingStep();
    setNotificationBus("/nonexistent");

    const auto events = loggedEvents();
    // Log records are padded with blanks to 23 characters, and the padding is part of the match.
    // The notification's summary has none.
    EXPECT_EQ(std::count(events.begin(), events.end(), "Alarm Zone 2 in alarm  "), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "Alarm Zone 2 cleared   "), 1);
    // ASSERT, because the element read next exists only if the count holds.
    ASSERT_EQ(service.notified.size(), 1u) << "one notification for one alarm record, however many ticks";
    const Notified& shown = service.notified[0];
    EXPECT_EQ(shown.appName, "Casa Lookout");
    EXPECT_EQ(shown.summary, "Alarm Zone 2 in alarm");
    // Only the length can be checked, as the time differs each run: 8 for the date, a blank, 8 for
    // the time.
    EXPECT_EQ(shown.body.size(), 17);  // the stamp, mm/dd/yy hh:mm:ss
    EXPECT_EQ(shown.hints.value("urgency").value<uchar>(), 2);
    // The expected colour has alpha 255 by default and the comparison includes it, so the pixel
    // must be opaque too.
    EXPECT_EQ(firstPixel(shown), QColor(0, 255, 255)) << "the program's icon: its sky";
    // Comparing the whole list also shows that the exit did not close the notification again.
    EXPECT_EQ(service.closed, std::vector<uint>{shown.id});
}

std::set<uint> idsOf(const std::vector<Notified>& notified)
{
    // A set, because the order in which notifications are closed does not matter.
    std::set<uint> ids;
    for (const Notified& shown : notified)
        ids.insert(shown.id);
    return ids;
}

// Waits while the test's own service answers (for a program in another
// process, or after the run in this one).
template <typename Condition> bool serveUntil(Condition condition, int limitMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds returns at once, without
    // handling any events.
    while (!condition()) {
        if (clock.elapsed() > limitMs)
            return false;
        // Calls to the service are delivered by this process's event loop, which nothing else
        // turns here. Without this the other side would get no answer.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Zones 2 and 4 are enabled and tripped: two notifications stand when the
// program stops.
struct Stop {
    const char* name;
    // Adds its steps to the driver's queue; they run later, inside driver.run().
    std::function<void(ProgramDriver&)> steps;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the object's
// raw bytes.
void PrintTo(const Stop& stop, std::ostream* out)
{
    *out << stop.name;
}

class StopWithAlarms : public ProgramTest, public testing::WithParamInterface<Stop> {};

TEST_P(StopWithAlarms, TakesTheRunsNotificationsAway)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    TestNotificationService service;
    ASSERT_TRUE(service.serveOn(bus.address()));
    setNotificationBus(bus.address());
    const int enabled[4] = {0, 1, 0, 1};
    const int none[4] = {0, 0, 0, 0};
    prepareFiles(settingsFile("68", "50", 0, 0, enabled, none, 0));

    // Both must stand before the stop begins, or two closes could not be expected after it.
    driver.then("both zones' notifications", [&] { return service.notified.size() == 2; });
    GetParam().steps(driver);
    EXPECT_EQ(driver.run(), 0) << driver.pendingStep();
    // Closes sent as the program ends may still be undelivered when run() returns, so the loop is
    // turned until both are in.
    EXPECT_TRUE(serveUntil([&] { return service.closed.size() == 2; }));
    setNotificationBus("/nonexistent");
    // The set also catches one notification closed twice: closes of ids 1 and 1 pass the count of
    // two but make the set {1}, not {1, 2}.
    EXPECT_EQ(std::set<uint>(service.closed.begin(), service.closed.end()), idsOf(service.notified));
    EXPECT_EQ(loggedEvents().back(), "Casa Lookout stopped   ");
}

INSTANTIATE_TEST_SUITE_P(Stops, StopWithAlarms,
                         testing::Values(Stop{"Exit",
                                              [](ProgramDriver& driver) {
                                                  driver.then("Exit", [] { return chooseMenuItem("Exit"); });
                                                  driver.then("Yes", [] {
                                                      return messageBoxShows(
                                                                 "Are you sure you wish to exit Casa Lookout ?") &&
                                                             pressMessageBoxButton(IDYES);
                                                  });
                                              }},
                                         Stop{"Close",
                                              [](ProgramDriver& driver) {
                                                  // Unlike Exit, closing the window is followed by no
                                                  // question, so no step answers one.
                                                  driver.then("close", [] {
                                                      findMainWindow()->close();
                                                      return true;
                                                  });
                                              }}),
                         [](const testing::TestParamInfo<Stop>& info) { return std::string(info.param.name); });

// The real program in a process of its own, stopped by a signal: its
// notifications are gone with it.
TEST_F(AlarmNotification, AStopSignalTakesTheRunsNotificationsAway)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    TestNotificationService service;
    ASSERT_TRUE(service.serveOn(bus.address()));
    const int enabled[4] = {0, 1, 0, 1};
    const int none[4] = {0, 0, 0, 0};
    prepareFiles(settingsFile("68", "50", 0, 0, enabled, none, 0));

    ProgramProcess program;
    // The other process cannot see a bus address set in this one, so it gets the address through
    // its environment.
    program.start(workDir(), {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    ASSERT_TRUE(serveUntil([&] { return service.notified.size() == 2; })) << program.errors();
    program.signal(SIGTERM);
    // Waiting must keep the service answering, since the program closes its notifications while it
    // stops.
    ASSERT_TRUE(serveUntil([&] { return !program.running(); })) << "the stop signal did not stop it";
    // Left to its default action SIGTERM would kill the process, so exit code 0 shows an orderly
    // stop.
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(serveUntil([&] { return service.closed.size() == 2; }));
    EXPECT_EQ(std::set<uint>(service.closed.begin(), service.closed.end()), idsOf(service.notified));
    EXPECT_EQ(loggedEvents().back(), "Casa Lookout stopped   ");
}

}  // namespace
