// SPDX-License-Identifier: MIT
// The history fed by the real monitoring cycle on the scripted host, with a
// real history.sqlite in a fresh working folder and a clock the test turns.
#pragma once

#include "core/monitoring_cycle.h"
#include "history/schema.h"
#include "history/supervisor.h"
#include "tests/history/fault_vfs.h"
#include "tests/support/monitor_fixture.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using Rows = std::vector<std::vector<std::string>>;

// Every row of a query as text ("NULL" for none), on a read-only connection
// of its own, as the plot opens the file.
inline Rows queryFile(const std::string& path, const std::string& sql)
{
    Rows rows;
    sqlite3* db = nullptr;
    const std::string uri = "file:" + path + "?mode=ro";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db);
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const unsigned char* text = sqlite3_column_text(statement, c);
                row.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            rows.push_back(row);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

class HistoryTest : public MonitorTest {
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        faultvfs::install();
        history::setHistoryClock([this] { return now; });
        history::installHistory();
        writeFile(inWork("LOGFILE.DAT"), LOG_HEADER);
        // Settings of their own, so that the start shows no box.
        std::filesystem::create_directories(appConfigDir());
        writeFile(inConfig("clookout.ini"), "[ Configuration]\r\n");
    }

    void TearDown() override
    {
        faultvfs::reset();
        history::removeHistory();
        history::setHistoryClock({});
        history::setHistoryFileLayer("");
        history::setHistoryTuning({});
        MonitorTest::TearDown();
    }

    static constexpr const char* LOG_HEADER =
        "        Casa Lookout Log File  \r\n\r\n   Date      Time          Event\r\n\r\n";

    void start() { startMonitoring(window); }
    // Ticks, each a second after the one before.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            ++now;
            monitorTick(window);
        }
    }
    void stop() { stopMonitoring(window); }

    history::Store& store() { return *history::supervisorStore(); }
    bool flush()
    {
        const bool done = history::supervisorStore() && store().flush(20000);
        if (!done && history::supervisorStore())
            ADD_FAILURE() << "the history is paused: " << store().status().lastError << " committed "
                          << store().status().committedItems << " commits " << store().status().commits << " open "
                          << store().status().open;
        return done;
    }
    std::string database() const { return inWork("history.sqlite"); }
    Rows query(const std::string& sql) const { return queryFile(database(), sql); }
    // The changes committed at one time, as "name=value".
    std::vector<std::string> changesAt(std::int64_t t) const
    {
        std::vector<std::string> found;
        for (const auto& row :
             query("SELECT name, value FROM changes_named WHERE t = " + std::to_string(t) + " ORDER BY name"))
            found.push_back(row[0] + "=" + row[1]);
        return found;
    }
    std::vector<std::string> eventTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& row : query("SELECT text FROM events ORDER BY seq"))
            texts.push_back(row[0]);
        return texts;
    }

    // Ticks until a box is shown (the history tells of its failures from a
    // tick), at most `limit` ticks; returns the boxes' texts.
    std::vector<std::string> tickUntilBox(int limit = 2000)
    {
        for (int i = 0; i < limit && scripted::messageBoxes().empty(); ++i) {
            tick();
            usleep(10000);
        }
        return boxTexts();
    }
    // Ticks until the history has committed everything (at most `limit` ticks).
    bool tickUntilWritten(int limit = 2000)
    {
        for (int i = 0; i < limit; ++i) {
            tick();
            if (store().flush(100))
                return true;
            usleep(10000);
        }
        return false;
    }

    std::int64_t now = 1700000000;
};
