// SPDX-License-Identifier: MIT
// The whole program on a desktop with a notification service (a private
// session bus and the tests' own service): a zone alarm raises one critical
// notification with the program's icon, the ticks after it raise no more,
// and disabling the zone takes it away.
#include "tests/e2e/e2e_fixture.h"
#include "tests/support/notification_service.h"

#include "platform/qt_host.h"

#include <QAbstractButton>
#include <QColor>
#include <QDBusArgument>
#include <QImage>

#include <algorithm>

namespace {

using AlarmNotification = ProgramTest;

// The first pixel of a notification's picture, as RGBA.
QColor firstPixel(const Notified& shown)
{
    int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
    bool alpha = false;
    QByteArray bytes;
    const QDBusArgument image = shown.hints.value("image-data").value<QDBusArgument>();
    image.beginStructure();
    image >> width >> height >> stride >> alpha >> bits >> channels >> bytes;
    image.endStructure();
    if (bytes.size() < 4 || channels != 4)
        return QColor();
    return QColor(static_cast<uchar>(bytes[0]), static_cast<uchar>(bytes[1]), static_cast<uchar>(bytes[2]),
                  static_cast<uchar>(bytes[3]));
}

bool clickControl(HWND dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(widgetOf(GetDlgItem(dialog, id)));
    if (!button)
        return false;
    button->click();
    return true;
}

TEST_F(AlarmNotification, AZoneAlarmIsOneNotificationUntilTheZoneIsDisabled)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    TestNotificationService service;
    ASSERT_TRUE(service.serveOn(bus.address()));
    setNotificationBus(bus.address());

    const int enabled[4] = {0, 1, 0, 0};
    const int none[4] = {0, 0, 0, 0};
    prepareFiles(settingsFile("68", "50", 0, 0, enabled, none, 0));

    driver.then("the main window", [] { return findMainWindow() != nullptr; });
    // Zone 2 is enabled and tripped: the first tick puts it in alarm.
    driver.then("the zone's notification", [&] { return !service.notified.empty(); });
    driver.wait(2500);
    driver.then("Set Alarms", [] { return chooseMenuItem("Set Alarms"); });
    driver.then("zone 2 disabled with OK", [] {
        const HWND dialog = activeModalWindow();
        if (!dialog || !findWindowByTitle("Alarm Control"))
            return false;
        return clickControl(dialog, 203) && clickControl(dialog, IDOK);
    });
    driver.then("the notification closed", [&] { return !service.closed.empty(); });
    driver.wait(1500);
    driver.then("Exit", [] { return chooseMenuItem("Exit"); });
    driver.then("Yes", [] {
        return messageBoxShows("Are you sure you wish to exit Casa Lookout ?") && pressMessageBoxButton(IDYES);
    });

    EXPECT_EQ(driver.run(), 0) << driver.pendingStep();
    setNotificationBus("/nonexistent");

    const auto events = loggedEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "Alarm Zone 2 in alarm  "), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "Alarm Zone 2 cleared   "), 1);
    ASSERT_EQ(service.notified.size(), 1u) << "one notification for one alarm record, however many ticks";
    const Notified& shown = service.notified[0];
    EXPECT_EQ(shown.appName, "Casa Lookout");
    EXPECT_EQ(shown.summary, "Alarm Zone 2 in alarm");
    EXPECT_EQ(shown.body.size(), 17);  // the stamp, mm/dd/yy hh:mm:ss
    EXPECT_EQ(shown.hints.value("urgency").value<uchar>(), 2);
    EXPECT_EQ(firstPixel(shown), QColor(0, 255, 255)) << "the program's icon: its sky";
    EXPECT_EQ(service.closed, std::vector<uint>{shown.id});
}

}  // namespace
