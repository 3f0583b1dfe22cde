// SPDX-License-Identifier: MIT
#include "storage/settings_file.h"

#include "core/monitor_state.h"
#include "platform/profile_batch.h"
#include "storage/event_log.h"
#include "storage/event_texts.h"

#include <cstdio>

namespace {

const char* const SETTINGS_FILE = "clookout.ini";
const char* const SECTION = " Configuration";

// The file was there at start but could not be read: the run has its
// defaults, and writing them at the stop would replace the operator's
// settings with them.
bool settingsUnreadable = false;

int16_t readInt(const char* key)
{
    return static_cast<int16_t>(GetPrivateProfileInt(SECTION, key, 0, SETTINGS_FILE));
}

bool writeText(const char* key, const char* value)
{
    return WritePrivateProfileString(SECTION, key, value, SETTINGS_FILE) != FALSE;
}

bool writeInt(const char* key, int16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%d", value);
    return writeText(key, text);
}

}  // namespace

void loadSettings(HWND window)
{
    MonitorState& s = monitorState;
    clearAlarmRecords(s);

    checkLogFileAtStart(window);

    OFSTRUCT info;
    if (OpenFile("CLOOKOUT.INI", &info, OF_EXIST) == HFILE_ERROR)
        MessageBox(window, "Clookout.ini not found. New initialize file created.", "File Error",
                   MB_OK | MB_ICONEXCLAMATION);

    // One reading of the file for all 13 keys.
    const bool readable = BeginProfileBatch(SETTINGS_FILE) != FALSE;
    GetPrivateProfileString(SECTION, "sTemper", "68", s.setTemperature, 3, SETTINGS_FILE);
    GetPrivateProfileString(SECTION, "sHumidity", "50", s.setHumidity, 3, SETTINGS_FILE);
    s.temperatureMode = readInt("cTemper");
    s.humidityMode = readInt("cHumidity");
    s.zoneEnabled[0] = readInt("alarm1Set");
    s.zoneEnabled[1] = readInt("alarm2Set");
    s.zoneEnabled[2] = readInt("alarm3Set");
    s.zoneEnabled[3] = readInt("alarm4Set");
    s.zoneDelayed[0] = readInt("alarm1Delay");
    s.zoneDelayed[1] = readInt("alarm2Delay");
    s.zoneDelayed[2] = readInt("alarm3Delay");
    s.zoneDelayed[3] = readInt("alarm4Delay");
    s.audibleOn = readInt("audibleon");
    EndProfileBatch(SETTINGS_FILE);
    settingsUnreadable = !readable;
    if (!readable)
        MessageBox(window,
                   "Clookout.ini cannot be read. The defaults are used for this run and the file is not changed.",
                   "File Error", MB_OK | MB_ICONEXCLAMATION);

    for (int zone = 0; zone < 4; ++zone)
        s.zoneDelayCount[zone] = 0;
    s.temperatureCount = 0;

    setEventText(EVENT_STARTED);
}

namespace {

// The 13 writes replace the file once: a stop cut short by a kill or a full
// disk leaves the old file or the new one, never a part of the keys.
bool writeSettings()
{
    const MonitorState& s = monitorState;
    BeginProfileBatch(SETTINGS_FILE);
    bool saved = writeText("sTemper", s.setTemperature);
    saved &= writeText("sHumidity", s.setHumidity);
    saved &= writeInt("cTemper", s.temperatureMode);
    saved &= writeInt("cHumidity", s.humidityMode);
    saved &= writeInt("alarm1Set", s.zoneEnabled[0]);
    saved &= writeInt("alarm2Set", s.zoneEnabled[1]);
    saved &= writeInt("alarm3Set", s.zoneEnabled[2]);
    saved &= writeInt("alarm4Set", s.zoneEnabled[3]);
    saved &= writeInt("alarm1Delay", s.zoneDelayed[0]);
    saved &= writeInt("alarm2Delay", s.zoneDelayed[1]);
    saved &= writeInt("alarm3Delay", s.zoneDelayed[2]);
    saved &= writeInt("alarm4Delay", s.zoneDelayed[3]);
    saved &= writeInt("audibleon", s.audibleOn);
    saved &= EndProfileBatch(SETTINGS_FILE) != FALSE;
    return saved;
}

}  // namespace

void keepSettings()
{
    // The operator was told at start that the file is not changed; a write
    // that fails now is told at the stop, which writes them again.
    if (!settingsUnreadable)
        writeSettings();
}

void saveSettings(HWND window)
{
    if (settingsUnreadable) {
        // The operator was told at start that the file is not changed.
        setEventText(EVENT_STOPPED);
        return;
    }
    // The run's settings would otherwise be lost without a word.
    if (!writeSettings())
        MessageBox(window, "Clookout.ini cannot be written. The settings of this run are not saved.", "File Error",
                   MB_OK | MB_ICONEXCLAMATION);

    setEventText(EVENT_STOPPED);
}
