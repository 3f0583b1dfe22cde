// SPDX-License-Identifier: MIT
// The whole program run in a fresh working folder and config folder.
#pragma once

#include "tests/e2e/program_driver.h"
#include "tests/support/program_process.h"
#include "tests/support/temp_folder.h"

#include <QElapsedTimer>
#include <QThread>

#include <map>
#include <string>
#include <vector>

class ProgramTest : public TempFolderTest {
protected:
    // The 13 settings as the program writes them, for a file of given values.
    static std::string settingsFile(const std::string& sTemper, const std::string& sHumidity, int cTemper,
                                    int cHumidity, const int enabled[4], const int delayed[4], int audibleon);
    static std::string defaultSettingsFile();
    // A log with only its header, as the program begins one.
    static std::string logHeader();
    // Puts a log and a settings file in place, so that the program starts
    // without a message box.
    void prepareFiles(const std::string& settings);
    std::string log() const { return readFile(inWork("LOGFILE.DAT")); }
    std::string settings() const { return readFile(inConfig("clookout.ini")); }
    // The event texts of the log's records, in order.
    std::vector<std::string> loggedEvents() const;

    ProgramDriver driver;
};

// A record's layout: " mm/dd/yy  hh:mm:ss \t" + 23 characters + CR LF.
bool isRecord(const std::string& record, const std::string& event);

// Waits, outside the program's loop (for a program in another process), until
// the condition holds; false when it still does not after the limit.
template <typename Condition> bool waitFor(Condition condition, int limitMs = 15000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}
