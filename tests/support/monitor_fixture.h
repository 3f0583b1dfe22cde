// SPDX-License-Identifier: MIT
// A fresh monitor for one test: the record as at program start, the scripted
// host with nothing recorded, a fixed clock, real files in a fresh folder.
#pragma once

#include "core/monitor_state.h"
#include "platform/clock.h"
#include "platform/scripted_host.h"
#include "storage/event_log.h"
#include "tests/support/temp_folder.h"
#include "ui/panel/date_time_line.h"

#include <cstring>
#include <string>
#include <vector>

class MonitorTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        monitorState = MonitorState{};
        resetEventLogState();
        intlSettings = IntlSettings{};
        scripted::reset();
        setClockSource([] { return makeLocalTime(1993, 3, 7, 21, 5, 3); });
    }

    void TearDown() override
    {
        setClockSource({});
        scripted::reset();
        monitorState = MonitorState{};
        resetEventLogState();
        TempFolderTest::TearDown();
    }

    static constexpr HWND window = scripted::MAIN_WINDOW;

    // The readings the interface-unit poll gives.
    static void pollReadings()
    {
        std::strcpy(monitorState.currentTemperature, "70");
        std::strcpy(monitorState.currentHumidity, "40");
        monitorState.zoneTripped[1] = 1;
        monitorState.zoneTripped[3] = 1;
        monitorState.externalInput = 1;
    }

    static void setText(char* field, const char* text) { std::strcpy(field, text); }

    // The event texts of the records in LOGFILE.DAT, in order (23 characters each).
    std::vector<std::string> loggedEvents() const { return eventsIn(readFile(inWork("LOGFILE.DAT"))); }

    static std::vector<std::string> eventsIn(const std::string& log)
    {
        std::vector<std::string> events;
        std::string::size_type start = 0;
        while (start < log.size()) {
            auto end = log.find("\r\n", start);
            if (end == std::string::npos)
                end = log.size();
            const std::string line = log.substr(start, end - start);
            if (line.size() == 44 && line[20] == '\t')
                events.push_back(line.substr(21));
            start = end + 2;
        }
        return events;
    }

    // The texts of the message boxes shown, in order.
    static std::vector<std::string> boxTexts()
    {
        std::vector<std::string> texts;
        for (const auto& box : scripted::messageBoxes())
            texts.push_back(box.text);
        return texts;
    }

    // The first 23 characters of an event text, as the log holds it.
    static std::string logged(const char* text) { return std::string(text).substr(0, 23); }
};
