// SPDX-License-Identifier: MIT
// The program's main window read through Qt's accessibility interfaces, as a
// screen reader reads it: the panel's parts with their names, roles and
// states, a lamp that changes as its zone goes into alarm (told as it
// changes), and the dialogs' controls named by their texts.
#include "tests/dialogs/dialog_test.h"

#include "core/monitor_state.h"
#include "platform/qt_host.h"
#include "shell/application.h"
#include "ui/dialogs.h"
#include "ui/panel/panel_description.h"

#include <QAccessible>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Reads the main window and its dialogs through QAccessible and compares what a screen reader
// would get with the state in monitorState. walk and findByName search the interface tree from the
// window down, while accessiblePart and accessiblePanel fetch a part directly, and the tests check
// that both routes agree. Ticks run only after startTimer, so whatever a tick draws or polls is
// waited for with pumpUntil, bounded by this limit. Change notices arrive through a recorder that
// appends to told(), a list shared by the whole process.
constexpr int TICKS_WAIT_MS = 30000;

// Every interface below `root`, depth first.
void walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit, int depth = 0)
{
    // A child may be null, and the cap keeps the recursion finite: the root is depth 0, so
    // anything deeper than 12 is silently left out.
    if (!root || depth > 12)
        return;
    visit(root);
    for (int i = 0; i < root->childCount(); ++i)
        walk(root->child(i), visit, depth + 1);
}

// Returns the first interface in depth-first order whose name matches exactly, or nullptr. walk
// cannot be stopped early, so the !found test is what keeps a later namesake from replacing the
// first match.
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
    // A function-local static, so that the recorder lambda can reach it without capturing
    // anything. It outlives each test, so clear it before relying on its contents.
    static std::vector<std::string> changes;
    return changes;
}

class PanelAccessibility : public DialogTest {
protected:
    void TearDown() override
    {
        // Runs even when an ASSERT ended the test early. The recorder goes first, so nothing done
        // by the base teardown is recorded and no later test inherits it.
        setAccessibilityRecorder(nullptr);
        DialogTest::TearDown();
    }

    QAccessibleInterface* windowInterface() const { return QAccessible::queryAccessibleInterface(widgetOf(mainWindow)); }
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
        {"Zone 1", QAccessible::Indicator, "disabled"},
        {"Zone 2", QAccessible::Indicator, "disabled"},
        {"Zone 3", QAccessible::Indicator, "disabled"},
        {"Zone 4", QAccessible::Indicator, "disabled"},
        {"Set temperature", QAccessible::StaticText, "68"},
        {"Current temperature", QAccessible::StaticText, "70"},
        {"Set humidity", QAccessible::StaticText, "50"},
        {"Current humidity", QAccessible::StaticText, "40"},
        {"Status", QAccessible::StaticText, "Audible Disabled"},
        {"Heating and cooling", QAccessible::StaticText, nullptr},
        {"Humidifier", QAccessible::StaticText, nullptr},
    };
    // Only a missing part ends the test; the other checks are EXPECTs, so one run reports every
    // mismatch, each with the part's name.
    for (const Expected& part : expected) {
        QAccessibleInterface* iface = findByName(top, part.name);
        ASSERT_NE(iface, nullptr) << part.name << " is not in the window's tree";
        EXPECT_EQ(iface->role(), part.role) << part.name;
        if (part.text) {
            EXPECT_EQ(iface->text(QAccessible::Description).toStdString(), part.text) << part.name;
        }
        // Value and Description must carry the same words, so a reader that speaks either one says
        // the same thing.
        EXPECT_EQ(iface->text(QAccessible::Value), iface->text(QAccessible::Description)) << part.name;
        EXPECT_FALSE(iface->rect().isEmpty()) << part.name;
        // The search began at the window, yet the part has to name the panel as its parent: the
        // tree must agree upwards as well as downwards.
        EXPECT_EQ(iface->parent(), accessiblePanel(mainWindow)) << part.name;
    }
    // The date differs from run to run, so it is only checked for being there.
    EXPECT_FALSE(findByName(top, "Date and time")->text(QAccessible::Value).isEmpty());

    // A lamp is where it is drawn: asking the panel at its middle finds it.
    QAccessibleInterface* lamp = accessiblePart(mainWindow, PART_ZONE_LAMP + 1);
    ASSERT_NE(lamp, nullptr);
    // rect() and childAt() both use screen coordinates, so the point needs no conversion. For a 25
    // by 25 lamp it lies 12 pixels in from the left and top.
    const QPoint middle = lamp->rect().center();
    EXPECT_EQ(accessiblePanel(mainWindow)->childAt(middle.x(), middle.y()), lamp);
    EXPECT_EQ(lamp->rect().size(), QSize(25, 25));
}

TEST_F(PanelAccessibility, ALampSaysWhenItsZoneGoesIntoAlarm)
{
    // Offsets count from 0: PART_ZONE_LAMP + 1 is the lamp of Zone 2, just as zoneEnabled[1] is
    // its setting. The pointer is kept for the whole test, so the same interface has to report the
    // new state later on.
    QAccessibleInterface* lamp = accessiblePart(mainWindow, PART_ZONE_LAMP + 1);
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->text(QAccessible::Name), "Zone 2");
    EXPECT_EQ(lamp->text(QAccessible::Description), "disabled");
    EXPECT_TRUE(lamp->state().disabled);

    told().clear();
    // Installed before the zone is enabled, so that the change itself is caught. Notices from
    // other windows are dropped; the rest are stored as the id, a space and the kind of change.
    setAccessibilityRecorder([](HWND window, int id, const char* change) {
        if (window == mainWindow)
            told().push_back(std::to_string(id) + " " + change);
    });

    // Zone 2 is tripped by every poll: enabled, it goes into alarm at once.
    monitorState.zoneEnabled[1] = 1;
    // Started only after the zone is enabled, so the first tick already finds it so.
    startTimer();
    ASSERT_TRUE(pumpUntil([&] { return lamp->text(QAccessible::Description) == "in alarm"; }, TICKS_WAIT_MS))
        << lamp->text(QAccessible::Description).toStdString();
    EXPECT_FALSE(lamp->state().disabled);
    EXPECT_EQ(lamp->role(), QAccessible::Indicator);
    // The same moment the lamp is red.
    const QImage panel = clientImage(mainWindow);
    // The mask drops the alpha byte: an opaque red 0xFFFF0000 compares as 0xFF0000.
    EXPECT_EQ(panel.pixel(177, 127) & 0xFFFFFF, 0xFF0000u);

    const std::string lamp2 = std::to_string(PART_ZONE_LAMP + 1);
    // Other parts may have told changes in the same ticks, so the exact entry is looked for
    // anywhere in the list, whatever its position.
    EXPECT_NE(std::find(told().begin(), told().end(), lamp2 + " text"), told().end()) << "the new words were not told";
    EXPECT_NE(std::find(told().begin(), told().end(), lamp2 + " state"), told().end()) << "the enabling was not told";

    // A repaint that changes nothing tells nothing.
    told().clear();
    InvalidateRect(mainWindow, nullptr, TRUE);
    settle();
    // The timer is still running and other parts may rightly change, so only entries of this lamp
    // count. rfind with position 0 returns 0 just when the entry starts with the prefix; the space
    // after the id keeps a longer id with the same first digits from matching.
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
         {{201, "Enable", QAccessible::CheckBox},
          {202, "Delayed", QAccessible::CheckBox},
          {214, "Audible", QAccessible::CheckBox}}},
    };
    for (const auto& d : dialogs) {
        runDialog(d.dialog, d.procedure, [&](HWND dialog) {
            for (const Named& named : d.controls) {
                QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control(dialog, named.id));
                // A failed ASSERT leaves only this lambda, skipping the click on Cancel; runDialog
                // then reports the open dialog and ends it itself.
                ASSERT_NE(iface, nullptr) << d.dialog << " " << named.id;
                EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), named.name) << d.dialog << " " << named.id;
                EXPECT_EQ(iface->role(), named.role) << d.dialog << " " << named.id;
            }
            click(dialog, IDCANCEL);
        });
    }
}

}  // namespace
