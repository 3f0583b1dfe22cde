// SPDX-License-Identifier: MIT
#include "tests/e2e/e2e_fixture.h"

#include <regex>

// Builds the settings and log files a test starts from, and reads back the log the program leaves.
// The settings text and the bare log header are composed as strings, which prepareFiles writes to
// the config and work folders; loggedEvents and isRecord then pick records apart by fixed column
// positions.
std::string ProgramTest::settingsFile(const std::string& sTemper, const std::string& sHumidity, int cTemper,
                                      int cHumidity, const int enabled[4], const int delayed[4], int audibleon)
{
    std::string text = "[ Configuration]\r\n";
    auto line = [&](const std::string& key, const std::string& value) { text += key + "=" + value + "\r\n"; };
    line("sTemper", sTemper);
    line("sHumidity", sHumidity);
    line("cTemper", std::to_string(cTemper));
    line("cHumidity", std::to_string(cHumidity));
    for (int zone = 1; zone <= 4; ++zone)
        line("alarm" + std::to_string(zone) + "Set", std::to_string(enabled[zone - 1]));
    for (int zone = 1; zone <= 4; ++zone)
        line("alarm" + std::to_string(zone) + "Delay", std::to_string(delayed[zone - 1]));
    line("audibleon", std::to_string(audibleon));
    return text;
}

std::string ProgramTest::defaultSettingsFile()
{
    const int none[4] = {0, 0, 0, 0};
    return settingsFile("68", "50", 0, 0, none, none, 0);
}

std::string ProgramTest::logHeader()
{
    return "        Casa Lookout Log File  \r\n\r\n   Date      Time          Event\r\n\r\n";
}

void ProgramTest::prepareFiles(const std::string& settingsText)
{
    writeFile(inWork("LOGFILE.DAT"), logHeader());
    writeFile(inConfig("clookout.ini"), settingsText);
}

// Lines of any other shape are skipped without an error, so the header never counts as an event.
std::vector<std::string> ProgramTest::loggedEvents() const
{
    std::vector<std::string> events;
    const std::string bytes = log();
    std::string::size_type at = 0;
    while (at < bytes.size()) {
        auto end = bytes.find("\r\n", at);
        // A last line without CR LF is still examined; at then passes the end and the loop stops.
        if (end == std::string::npos)
            end = bytes.size();
        const std::string line = bytes.substr(at, end - at);
        // 21 characters of stamp, its tab at index 20, plus 23 of event make 44.
        if (line.size() == 44 && line[20] == '\t')
            events.push_back(line.substr(21));
        at = end + 2;
    }
    return events;
}

bool isRecord(const std::string& record, const std::string& event)
{
    static const std::regex stamp(R"( \d\d/\d\d/\d\d  \d\d:\d\d:\d\d \t)");
    // The size test comes first because substr throws when its start lies beyond the end.
    return record.size() == 46 && std::regex_match(record.substr(0, 21), stamp) && record.substr(21, 23) == event &&
           record.substr(44) == "\r\n";
}
