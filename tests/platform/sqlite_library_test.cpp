// SPDX-License-Identifier: MIT
// SQLite's calls through platform/sqlite/, in a test program that does not
// link libsqlite3: the library is opened at the first call, and every call
// reaches it with its arguments, a file written and read back.
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

namespace {

// Each test gets its own database file in the temporary work folder, opened before the test body
// and closed after it. The tests pass values of different types through SQLite's calls and compare
// what comes back, so an argument lost or narrowed on the way would show. Statements prepared on
// the connection must be finalized inside the test, because sqlite3_close refuses with SQLITE_BUSY
// while one is left.
class SqliteLibrary : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ASSERT_EQ(
            sqlite3_open_v2(inWork("calls.sqlite").c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
            SQLITE_OK);
    }
    void TearDown() override
    {
        EXPECT_EQ(sqlite3_close(db_), SQLITE_OK);
        TempFolderTest::TearDown();
    }
    sqlite3* db_ = nullptr;
};

TEST_F(SqliteLibrary, ARowWrittenIsReadBackColumnByColumn)
{
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, "CREATE TABLE t(a INTEGER, b INTEGER, c TEXT, d, e, f BLOB)", nullptr, nullptr, &error),
              SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v3(db_, "INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1, SQLITE_PREPARE_PERSISTENT,
                                 &insert, nullptr),
              SQLITE_OK);
    sqlite3_stmt* constant = nullptr;
    // This statement supplies a value object for the fifth parameter. It has to stay on its row
    // until sqlite3_bind_value has copied the value.
    ASSERT_EQ(sqlite3_prepare_v2(db_, "SELECT 'copied'", -1, &constant, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(constant), SQLITE_ROW);
    EXPECT_EQ(sqlite3_bind_int(insert, 1, -7), SQLITE_OK);
    // 2^40 does not fit in 32 bits, so a call that narrowed the argument would store 0.
    EXPECT_EQ(sqlite3_bind_int64(insert, 2, 1LL << 40), SQLITE_OK);
    EXPECT_EQ(sqlite3_bind_text(insert, 3, "Casa Lookout", -1, SQLITE_STATIC), SQLITE_OK);
    EXPECT_EQ(sqlite3_bind_null(insert, 4), SQLITE_OK);
    EXPECT_EQ(sqlite3_bind_value(insert, 5, sqlite3_column_value(constant, 0)), SQLITE_OK);
    const unsigned char bytes[] = {0x00, 0x2a, 0xff};
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes, while SQLITE_STATIC above
    // relies on the literal outliving the statement.
    EXPECT_EQ(sqlite3_bind_blob(insert, 6, bytes, sizeof bytes, SQLITE_TRANSIENT), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    EXPECT_EQ(sqlite3_reset(insert), SQLITE_OK);
    EXPECT_EQ(sqlite3_finalize(insert), SQLITE_OK);
    EXPECT_EQ(sqlite3_finalize(constant), SQLITE_OK);

    sqlite3_stmt* select = nullptr;
    // The hex form makes the blob comparable as text: its first byte is zero and would end a C
    // string at once.
    ASSERT_EQ(sqlite3_prepare_v2(db_, "SELECT a, b, c, d, e, hex(f) FROM t", -1, &select, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(select), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(select, 0), -7);
    EXPECT_EQ(sqlite3_column_int64(select, 1), 1LL << 40);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(select, 2)), "Casa Lookout");
    EXPECT_EQ(sqlite3_column_type(select, 3), SQLITE_NULL);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(select, 4)), "copied");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(select, 5)), "002AFF");
    EXPECT_EQ(sqlite3_step(select), SQLITE_DONE);
    EXPECT_EQ(sqlite3_finalize(select), SQLITE_OK);
}

// sqlite3_db_config takes each option's own arguments: set, then read back.
TEST_F(SqliteLibrary, EachConnectionOptionIsSetAndReadBack)
{
    for (const int option :
         {SQLITE_DBCONFIG_DEFENSIVE, SQLITE_DBCONFIG_TRUSTED_SCHEMA, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE}) {
        for (const int wanted : {1, 0}) {
            // The start value -1 is neither of the possible answers, so an option that never
            // reported back would be noticed.
            int now = -1;
            EXPECT_EQ(sqlite3_db_config(db_, option, wanted, &now), SQLITE_OK) << option;
            EXPECT_EQ(now, wanted) << option;
            now = -1;
            // A negative argument leaves the option as it is and only reports it, which shows that
            // the setting has lasted.
            EXPECT_EQ(sqlite3_db_config(db_, option, -1, &now), SQLITE_OK) << option;
            EXPECT_EQ(now, wanted) << option;
        }
    }
    // This option takes a single string and no result pointer. SQLite keeps the pointer without
    // copying the name, so it must outlive the connection, as a literal does.
    EXPECT_EQ(sqlite3_db_config(db_, SQLITE_DBCONFIG_MAINDBNAME, "house"), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "CREATE TABLE house.t(a)", nullptr, nullptr, nullptr), SQLITE_OK);
}

TEST_F(SqliteLibrary, TheFileAndItsJournalAreReachedInWalMode)
{
    ASSERT_EQ(sqlite3_exec(db_, "PRAGMA journal_mode = WAL; CREATE TABLE t(a); INSERT INTO t VALUES (1)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    int persist = 1;
    EXPECT_EQ(sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist), SQLITE_OK);
    // Here too -1 asks for the current setting, and the 1 that comes back is the one set before.
    persist = -1;
    EXPECT_EQ(sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist), SQLITE_OK);
    EXPECT_EQ(persist, 1);
    int log = -1;
    int checkpointed = -1;
    // A passive checkpoint does not wait for others. With no other connection in the way it copies
    // all the frames of the log, so the two counts agree.
    EXPECT_EQ(sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &checkpointed), SQLITE_OK);
    EXPECT_GT(log, 0);
    EXPECT_EQ(checkpointed, log);
    EXPECT_EQ(sqlite3_busy_timeout(db_, 0), SQLITE_OK);
}

TEST_F(SqliteLibrary, AFailedCallSaysWhy)
{
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, "SELEKT 1", nullptr, nullptr, &error), SQLITE_ERROR);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error).find("syntax error"), std::string::npos) << error;
    // SQLite allocated the message, so it goes back through sqlite3_free. That call does not touch
    // the connection, whose last error can still be read below.
    sqlite3_free(error);
    EXPECT_EQ(sqlite3_errcode(db_), SQLITE_ERROR);
    EXPECT_NE(std::string(sqlite3_errmsg(db_)).find("syntax error"), std::string::npos);
    // This text depends on the code alone and not on what happened on the connection.
    EXPECT_STREQ(sqlite3_errstr(SQLITE_BUSY), "database is locked");
}

}  // namespace
