// SPDX-License-Identifier: MIT
// The program's main window read through Qt's accessibility interfaces, as a
// screen reader reads it: the panel's parts with their names, roles and
// states, a lamp that changes as its zone goes into alarm (told as it
// changes, as a text change), the boxes that warn read as alerts, and the
// dialogs' controls named by their texts (a column's check boxes with their
// zone).
#include "tests/dialogs/dialog_test.h"

#include "core/monitor_state.h"
#include "platform/qt_host.h"
#include "shell/application.h"
#include "ui/dialogs.h"
#include "ui/panel/panel_description.h"

#include <QAccessible>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int TICKS_WAIT_MS = 30000;

// Every interface below `root`, depth first.
void walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit, int depth = 0)
{
    if (!root || depth > 12)
        return;
    visit(root);
    for (int i = 0; i < root->childCount(); ++i)
        walk(root->child(i), visit, depth + 1);
}

QAccessibleInterface* findByName(QAccessibleInterface* root, const QString& name)
{
    QAccessibleInterface* found = nullptr;
    walk(root, [&](QAccessibleInterface* iface) {
        if (!found && iface->text(QAccessible::Name) == name)
            found = iface;
    });
    return found;
}

// What the parts told assistive technology, as "id change".
std::vector<std::string>& told()
{
    static std::vector<std::string> changes;
    return changes;
}

class PanelAccessibility : public DialogTest {
protected:
    void TearDown() override
    {
        setAccessibilityRecorder(nullptr);
        DialogTest::TearDown();
    }

    QAccessibleInterface* windowInterface() const
    {
        return QAccessible::queryAccessibleInterface(widgetOf(mainWindow));
    }
};

TEST_F(PanelAccessibility, TheMainWindowShowsEachPartOfThePanelByName)
{
    // The date line is drawn by the first tick.
    startTimer();
    ASSERT_TRUE(pumpUntil([] { return accessiblePart(mainWindow, PART_DATE_TIME) != nullptr; }, TICKS_WAIT_MS));
    QAccessibleInterface* top = windowInterface();
    ASSERT_NE(top, nullptr);
    struct Expected {
        const char* name;
        QAccessible::Role role;
        const char* text;  // nullptr: any non-empty text
    };
    const Expected expected[] = {
        {"Date and time", QAccessible::StaticText, nullptr},
        {"Zone 1", QAccessible::Graphic, "disabled"},
        {"Zone 2", QAccessible::Graphic, "disabled"},
        {"Zone 3", QAccessible::Graphic, "disabled"},
        {"Zone 4", QAccessible::Graphic, "disabled"},
        {"Set temperature", QAccessible::StaticText, "68"},
        {"Current temperature", QAccessible::StaticText, "70"},
        {"Set humidity", QAccessible::StaticText, "50"},
        {"Current humidity", QAccessible::StaticText, "40"},
        {"Status", QAccessible::StaticText, "Audible Disabled"},
        {"Heating and cooling", QAccessible::StaticText, nullptr},
        {"Humidifier", QAccessible::StaticText, nullptr},
    };
    for (const Expected& part : expected) {
        QAccessibleInterface* iface = findByName(top, part.name);
        ASSERT_NE(iface, nullptr) << part.name << " is not in the window's tree";
        EXPECT_EQ(iface->role(), part.role) << part.name;
        if (part.text) {
            EXPECT_EQ(iface->text(QAccessible::Description).toStdString(), part.text) << part.name;
        }
        EXPECT_EQ(iface->text(QAccessible::Value), iface->text(QAccessible::Description)) << part.name;
        EXPECT_FALSE(iface->rect().isEmpty()) << part.name;
        EXPECT_EQ(iface->parent(), accessiblePanel(mainWindow)) << part.name;
    }
    EXPECT_FALSE(findByName(top, "Date and time")->text(QAccessible::Value).isEmpty());

    // A lamp is where it is drawn: asking the panel at its middle finds it.
    QAccessibleInterface* lamp = accessiblePart(mainWindow, PART_ZONE_LAMP + 1);
    ASSERT_NE(lamp, nullptr);
    const QPoint middle = lamp->rect().center();
    EXPECT_EQ(accessiblePanel(mainWindow)->childAt(middle.x(), middle.y()), lamp);
    EXPECT_EQ(lamp->rect().size(), QSize(25, 25));
}

TEST_F(PanelAccessibility, ALampSaysWhenItsZoneGoesIntoAlarm)
{
    QAccessibleInterface* lamp = accessiblePart(mainWindow, PART_ZONE_LAMP + 1);
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->text(QAccessible::Name), "Zone 2");
    EXPECT_EQ(lamp->text(QAccessible::Description), "disabled");
    EXPECT_TRUE(lamp->state().disabled);

    told().clear();
    setAccessibilityRecorder([](HWND window, int id, const char* change) {
        if (window == mainWindow)
            told().push_back(std::to_string(id) + " " + change);
    });

    // Zone 2 is tripped by every poll: enabled, it goes into alarm at once.
    monitorState.zoneEnabled[1] = 1;
    startTimer();
    ASSERT_TRUE(pumpUntil([&] { return lamp->text(QAccessible::Description) == "in alarm"; }, TICKS_WAIT_MS))
        << lamp->text(QAccessible::Description).toStdString();
    EXPECT_FALSE(lamp->state().disabled);
    EXPECT_EQ(lamp->role(), QAccessible::Graphic);
    // The same moment the lamp is red.
    const QImage panel = clientImage(mainWindow);
    EXPECT_EQ(panel.pixel(177, 127) & 0xFFFFFF, 0xFF0000u);

    const std::string lamp2 = std::to_string(PART_ZONE_LAMP + 1);
    EXPECT_NE(std::find(told().begin(), told().end(), lamp2 + " text"), told().end()) << "the new words were not told";
    EXPECT_NE(std::find(told().begin(), told().end(), lamp2 + " state"), told().end()) << "the enabling was not told";

    // A repaint that changes nothing tells nothing.
    told().clear();
    InvalidateRect(mainWindow, nullptr, TRUE);
    settle();
    for (const std::string& change : told())
        EXPECT_NE(change.rfind(lamp2 + " ", 0), 0u) << change;
}

TEST_F(PanelAccessibility, DialogControlsAreNamedByTheirTexts)
{
    struct Named {
        int id;
        const char* name;
        QAccessible::Role role;
    };
    const struct {
        const char* dialog;
        DLGPROC procedure;
        std::vector<Named> controls;
    } dialogs[] = {
        {"SETTEMP",
         SETTEMPMSGPROC,
         {{101, "Set Temperature", QAccessible::List},
          {106, "Heat", QAccessible::RadioButton},
          {107, "Cool", QAccessible::RadioButton},
          {108, "Off", QAccessible::RadioButton},
          {IDOK, "OK", QAccessible::Button},
          {IDCANCEL, "Cancel", QAccessible::Button}}},
        {"SETHUMID", SETHUMIDMSGPROC, {{301, "Set Humidity", QAccessible::List}}},
        {"SETALARM",
         SETALARMMSGPROC,
         {{201, "Zone 1 Enable", QAccessible::CheckBox},
          {202, "Zone 1 Delayed", QAccessible::CheckBox},
          {203, "Zone 2 Enable", QAccessible::CheckBox},
          {206, "Zone 3 Delayed", QAccessible::CheckBox},
          {207, "Zone 4 Enable", QAccessible::CheckBox},
          {208, "Zone 4 Delayed", QAccessible::CheckBox},
          {214, "Audible", QAccessible::CheckBox}}},
    };
    for (const auto& d : dialogs) {
        runDialog(d.dialog, d.procedure, [&](HWND dialog) {
            for (const Named& named : d.controls) {
                QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control(dialog, named.id));
                ASSERT_NE(iface, nullptr) << d.dialog << " " << named.id;
                EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), named.name) << d.dialog << " " << named.id;
                EXPECT_EQ(iface->role(), named.role) << d.dialog << " " << named.id;
            }
            click(dialog, IDCANCEL);
        });
    }
}

// A lamp's words are its text, where readers read them (the text interface),
// and no part has a value interface.  (What is told of a change, a reader
// hears through the real bridge: AccessibilityBridge in the e2e tests.)
TEST_F(PanelAccessibility, ALampsWordsAreItsTextAndNoPartHasAValue)
{
    QAccessibleInterface* lamp = accessiblePart(mainWindow, PART_ZONE_LAMP + 1);
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(lamp->textInterface(), nullptr);
    EXPECT_EQ(lamp->textInterface()->text(0, lamp->textInterface()->characterCount()), "disabled");
    monitorState.zoneEnabled[1] = 1;
    startTimer();
    ASSERT_TRUE(pumpUntil([&] { return lamp->text(QAccessible::Description) == "in alarm"; }, TICKS_WAIT_MS));
    EXPECT_EQ(lamp->textInterface()->text(0, lamp->textInterface()->characterCount()), "in alarm");
    walk(accessiblePanel(mainWindow), [](QAccessibleInterface* iface) {
        EXPECT_EQ(iface->valueInterface(), nullptr) << iface->text(QAccessible::Name).toStdString();
    });
}

// The boxes of a fire, a panic or the unit lost warn: a reader presents them
// as alerts.  A question is a dialog, and so are the dialogs.
TEST_F(PanelAccessibility, TheBoxesThatWarnAreAlertsAndTheOthersDialogs)
{
    const struct {
        const char* text;
        UINT style;
        QAccessible::Role role;
    } boxes[] = {
        {"A Fire Alarm has been detected !", MB_OK | MB_ICONHAND, QAccessible::AlertMessage},
        {" Panic Alarm Tripped !", MB_OK | MB_ICONEXCLAMATION, QAccessible::AlertMessage},
        {"Are you sure you wish to exit Casa Lookout ?", MB_YESNO | MB_ICONQUESTION, QAccessible::Dialog},
        {"Casa Lookout", MB_OK, QAccessible::Dialog},
    };
    for (const auto& box : boxes) {
        QAccessible::Role role = QAccessible::NoRole;
        QString name;
        QTimer::singleShot(0, [&] {
            pumpUntil([] { return activeMessageBox() != nullptr; }, 10000);
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(activeMessageBox())) {
                role = iface->role();
                name = iface->text(QAccessible::Name);
            }
            pressMessageBoxButton(box.style & MB_YESNO ? IDNO : IDOK);
        });
        MessageBox(mainWindow, box.text, " Caption ", box.style);
        EXPECT_EQ(role, box.role) << box.text;
        EXPECT_EQ(name.toStdString(), " Caption ") << box.text;
    }
    runDialog("SETALARM", SETALARMMSGPROC, [&](HWND dialog) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widgetOf(dialog));
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::Dialog);
        click(dialog, IDCANCEL);
    });
}

}  // namespace
