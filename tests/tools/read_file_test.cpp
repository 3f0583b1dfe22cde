// SPDX-License-Identifier: MIT
// The tools' safe reading of a file: every answer names the file as given.
#include "tests/support/temp_folder.h"
#include "tools/common/read_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace {

class ReadFileTest : public TempFolderTest {};

// A limit small enough to pass with a short file, then the two phrases that go into the messages:
// "Cannot open the test file ..." and "... the 100 bytes a test file may have."
constexpr FileReading SMALL = {100, "the test file", "a test file may have"};

TEST_F(ReadFileTest, AnAnswerNamesThePathAsItIsEvenWithPercentSigns)
{
    // Paths with what QString::arg takes for its own markers.
    const std::string big = inWork("BIG %1 %2 %3.DAT");
    // One byte over the limit.
    writeFile(big, std::string(101, 'x'));
    const std::string folder = inWork("FOLDER %2");
    std::filesystem::create_directory(folder);
    const std::string fifo = inWork("FIFO %2");
    // Nobody writes into it, so a reader that opened it and waited would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* told;
    } cases[] = {
        {big, "at 101 bytes it is larger than the 100 bytes a test file may have."},
        {folder, "it is a folder, not a file."},
        {fifo, "it is not a regular file"},
        {inWork("MISSING %2"), "the file does not exist."},
    };
    // The buffers are new in each round, so a message left from the round before cannot pass for
    // this one.
    for (const auto& c : cases) {
        QByteArray bytes;
        QString error;
        EXPECT_FALSE(readWholeFile(QString::fromStdString(c.path), SMALL, &bytes, &error));
        // The path goes in by a single arg() call. A second call would take the "%1" or "%2"
        // inside the path for its own marker.
        const QString start = QStringLiteral("Cannot open the test file \"%1\": ").arg(QString::fromStdString(c.path));
        EXPECT_TRUE(error.startsWith(start)) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.told))) << error.toStdString();
    }
}

TEST_F(ReadFileTest, AFileUpToTheLimitIsReadWhole)
{
    const std::string path = inWork("FULL.DAT");
    // Exactly the limit, which still counts as allowed.
    writeFile(path, std::string(100, 'y'));
    QByteArray bytes;
    QString error;
    FileIdentity identity;
    ASSERT_TRUE(readWholeFile(QString::fromStdString(path), SMALL, &bytes, &error, &identity));
    EXPECT_EQ(bytes, QByteArray(100, 'y'));
    // The identity handed out with the bytes equals the one asked for by path afterwards, as long
    // as the file was not changed or replaced in between.
    EXPECT_EQ(identity, fileIdentity(QString::fromStdString(path)));
}

}  // namespace
