// SPDX-License-Identifier: MIT
#include "tests/e2e/e2e_fixture.h"

#include "core/monitor_state.h"
#include "storage/event_log.h"

#include <QProcessEnvironment>

#include <csignal>
#include <cstdlib>
#include <regex>

void ProgramTest::SetUp()
{
    TempFolderTest::SetUp();
    monitorState = MonitorState{};
    resetEventLogState();
}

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

std::vector<std::string> ProgramTest::loggedEvents() const
{
    std::vector<std::string> events;
    const std::string bytes = log();
    std::string::size_type at = 0;
    while (at < bytes.size()) {
        auto end = bytes.find("\r\n", at);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string line = bytes.substr(at, end - at);
        if (line.size() == 44 && line[20] == '\t')
            events.push_back(line.substr(21));
        at = end + 2;
    }
    return events;
}

bool isRecord(const std::string& record, const std::string& event)
{
    static const std::regex stamp(R"( \d\d/\d\d/\d\d  \d\d:\d\d:\d\d \t)");
    return record.size() == 46 && std::regex_match(record.substr(0, 21), stamp) && record.substr(21, 23) == event &&
           record.substr(44) == "\r\n";
}

ProgramProcess::~ProgramProcess()
{
    if (running()) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void ProgramProcess::start(const std::string& workDir, const std::map<std::string, std::string>& environment,
                           const std::vector<std::string>& arguments)
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert("QT_QPA_PLATFORM", "offscreen");
    for (const auto& [name, value] : environment) {
        if (value.empty())
            variables.remove(QString::fromStdString(name));
        else
            variables.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    process_.setProcessEnvironment(variables);
    errors_.clear();
    process_.setChildProcessModifier([hangUpIgnored = hangUpIgnored_] {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGHUP, hangUpIgnored ? SIG_IGN : SIG_DFL);
    });
    process_.setWorkingDirectory(QString::fromStdString(workDir));
    process_.setProgram(LOOKOUT_BINARY_DIR "/clookout");
    QStringList programArguments;
    for (const std::string& argument : arguments)
        programArguments << QString::fromStdString(argument);
    process_.setArguments(programArguments);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start();
    EXPECT_TRUE(process_.waitForStarted(10000));
}

void ProgramProcess::signal(int number) const
{
    if (running())
        ::kill(pid(), number);
}

bool ProgramProcess::waitForEnd(int limitMs)
{
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(limitMs);
}

std::string ProgramProcess::errors()
{
    if (running())
        process_.waitForReadyRead(50);
    errors_ += process_.readAllStandardError().toStdString();
    return errors_;
}

const std::map<std::string, std::string> TELLS_ITS_START = {
    {"QT_LOGGING_RULES", "casa.lookout.start.debug=true\ncasa.lookout.window.debug=true"}};

bool ProgramProcess::waitForMainLoop(int limitMs)
{
    return waitFor([this] { return errors().find("main loop running") != std::string::npos; }, limitMs);
}

namespace {

// The process has a handler of its own for the signal (SigCgt in its status).
bool catches(pid_t pid, int signal)
{
    const std::string status = fileBytes("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find("\nSigCgt:");
    return at != std::string::npos && (std::strtoull(status.c_str() + at + 8, nullptr, 16) >> (signal - 1)) & 1;
}

}  // namespace

std::string ProgramProcess::shownOnTop()
{
    static const std::string told = "brought forward for a second start: ";
    // Asked once it catches the request: until then the signal would end it.
    if (!waitFor([this] { return running() && catches(pid(), SIGUSR1); }))
        return std::string();
    const auto answers = [this] {
        const std::string said = errors();
        std::size_t count = 0;
        for (auto at = said.find(told); at != std::string::npos; at = said.find(told, at + 1))
            ++count;
        return count;
    };
    const std::size_t before = answers();
    signal(SIGUSR1);
    if (!waitFor([&] { return answers() > before; }))
        return std::string();
    const auto at = errors_.rfind(told) + told.size();
    return errors_.substr(at, errors_.find('\n', at) - at);
}
