// SPDX-License-Identifier: MIT
// The history in the whole program, as the operator meets it: a bad
// history.sqlite is told once in a File Error box over the main window and
// moved aside, while the log is written as it always is; a good one gets the
// run's house and records.
#include "tests/e2e/e2e_fixture.h"

#include "core/monitor_state.h"
#include "history/schema.h"
#include "history/store.h"
#include "history/supervisor.h"
#include "platform/qt_host.h"

#include <QTimer>
#include <QWidget>

#include <sqlite3.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Runs the whole program inside the test with the history installed, then checks three things
// against each other: the boxes shown, the log's events and the rows in history.sqlite.
// runAndClose queues the steps and runs them, while a timer answers the boxes; count reads the
// database only after that run has ended. The log's event texts are padded to 23 characters, while
// the database holds them without the padding.
const std::string STARTED = "Casa Lookout started   ";
const std::string STOPPED = "Casa Lookout stopped   ";

class HistoryRun : public ProgramTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and taken down last, so the history is installed and
        // removed while it still stands.
        ProgramTest::SetUp();
        history::installHistory();
    }
    void TearDown() override
    {
        history::removeHistory();
        ProgramTest::TearDown();
    }

    // Runs the program for a few ticks, answering every box with OK; returns
    // the boxes' texts and captions, in order.
    std::vector<std::string> runAndClose()
    {
        std::vector<std::string> boxes;
        QTimer answerer;
        answerer.setInterval(5);
        QObject::connect(&answerer, &QTimer::timeout, [&boxes] {
            if (activeMessageBox()) {
                boxes.push_back(activeMessageBoxCaption().toStdString() + ": " + activeMessageBoxText().toStdString());
                EXPECT_NE(activeMessageBoxOwner(), 0);
                pressMessageBoxButton(IDOK);
            }
        });
        answerer.start();
        driver.then("the main window", [] { return findMainWindow() != nullptr; });
        driver.then("the history's first commit",
                    [] { return history::supervisorStore() && history::supervisorStore()->status().commits > 0; });
        driver.wait(1500);
        driver.then("close", [] {
            if (activeMessageBox())
                return false;
            findMainWindow()->close();
            return true;
        });
        EXPECT_EQ(driver.run(), 0);
        return boxes;
    }

    std::string count(const std::string& sql)
    {
        sqlite3* db = nullptr;
        std::string answer = "none";
        // Opened read-only, so a missing file is not created by the check itself and gives none,
        // as does a failed query or one without a row.
        const std::string uri = "file:" + inWork("history.sqlite") + "?mode=ro";
        if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW)
                answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return answer;
    }
};

TEST_F(HistoryRun, AGoodHistoryGetsTheRunAndTheLogIsAsEver)
{
    prepareFiles(defaultSettingsFile());
    EXPECT_EQ(runAndClose(), std::vector<std::string>{});
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));
    EXPECT_EQ(count("SELECT group_concat(text, '|') FROM events"), "Casa Lookout started|Casa Lookout stopped");
    EXPECT_EQ(count("SELECT value FROM changes_named WHERE name = 'temperature'"), "70");
    // The value 1 at the start and 0 at the stop, joined without a separator, give 10.
    EXPECT_EQ(count("SELECT group_concat(value, '') FROM changes_named WHERE name = 'running'"), "10");
}

TEST_F(HistoryRun, ABadHistoryIsToldOnceMovedAsideAndBegunAgain)
{
    prepareFiles(defaultSettingsFile());
    writeFile(inWork("history.sqlite"), "my shopping list\n");
    const auto boxes = runAndClose();
    ASSERT_EQ(boxes.size(), 1u);
    const std::string told = "File Error: history.sqlite is not a database. It was moved to history.sqlite.";
    EXPECT_EQ(boxes[0].substr(0, told.size()), told);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(workDir()))
        if (entry.path().extension() == ".bad") {
            ++aside;
            EXPECT_EQ(readFile(entry.path().string()), "my shopping list\n");
            EXPECT_NE(boxes[0].find(entry.path().filename().string()), std::string::npos) << "the box names it";
        }
    EXPECT_EQ(aside, 1);
    EXPECT_EQ(count("PRAGMA user_version"), std::to_string(history::SCHEMA_VERSION));
}

// Another program holds the history locked: the box says it is paused, and
// goes by itself once the lock ends and the history is written again, never
// left saying "paused" of a history that is not.
TEST_F(HistoryRun, ALockedHistorysBoxGoesByItselfWhenTheLockEnds)
{
    prepareFiles(defaultSettingsFile());
    sqlite3* other = nullptr;
    std::string told;
    std::uint64_t committedBefore = 0;
    driver.then("the main window", [] { return findMainWindow() != nullptr; });
    driver.then("the history's first commit",
                [] { return history::supervisorStore() && history::supervisorStore()->status().commits > 0; });
    driver.then("the history locked by another program", [&] {
        EXPECT_EQ(sqlite3_open(inWork("history.sqlite").c_str(), &other), SQLITE_OK);
        sqlite3_busy_timeout(other, 5000);  // past a commit of the writer's that is under way
        EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        committedBefore = history::supervisorStore()->status().committedItems;
        monitorState.humidityMode = monitorState.humidityMode == 1 ? 0 : 1;  // a change and a record to write
        return true;
    });
    driver.then("the box saying the history is paused", [&] {
        if (!activeMessageBox())
            return false;
        told = activeMessageBoxCaption().toStdString() + ": " + activeMessageBoxText().toStdString();
        return true;
    });
    driver.wait(1500);
    driver.then("the box still there while the lock is held", [] { return activeMessageBox() != nullptr; });
    driver.then("the lock ends", [&] {
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        other = nullptr;
        return true;
    });
    driver.then("the box gone by itself", [] { return activeMessageBox() == nullptr; });
    driver.then("what waited written", [&] {
        const history::Store::Status status = history::supervisorStore()->status();
        return !status.paused && status.committedItems > committedBefore;
    });
    driver.then("close", [] {
        findMainWindow()->close();
        return true;
    });
    EXPECT_EQ(driver.run(), 0);
    if (other)
        sqlite3_close(other);
    EXPECT_EQ(told, "File Error: history.sqlite cannot be written: another program holds it locked. The history is "
                    "paused until it can be; monitoring and the log go on.");
}

}  // namespace
