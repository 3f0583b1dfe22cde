// SPDX-License-Identifier: MIT
// A path is shown as it is in every message the tools build, even one that
// holds %1 or %2: those are the folder's own name, never places for the
// sizes that follow it.
#include "tests/support/temp_folder.h"
#include "tools/help/help_file.h"
#include "tools/viewer/viewer_reading.h"

#include <QString>

#include <filesystem>
#include <functional>

namespace {

class MessagePaths : public TempFolderTest {};

TEST_F(MessagePaths, APathWithPercentSignsIsShownAsItIs)
{
    const std::string folder = workDir() + "/house %1 %2 %3 notes";
    std::filesystem::create_directory(folder);
    const std::string huge = folder + "/HUGE %1.DAT";
    writeFile(huge, "");
    std::filesystem::resize_file(huge, 64 * 1024 * 1024 + 1);  // sparse: past both limits, no room on the disk
    const QString path = QString::fromStdString(huge);

    const struct {
        const char* what;
        std::function<QString()> message;
        QString expected;
    } cases[] = {
        {"the viewer",
         [&] {
             QByteArray bytes;
             QString error;
             EXPECT_FALSE(readWholeFile(path, &bytes, &error));
             return error;
         },
         "Cannot open \"" + path + "\": at 67108865 bytes it is larger than the 16777216 bytes the viewer shows."},
        {"the help viewer",
         [&] {
             HelpFile file;
             QString error;
             EXPECT_FALSE(loadHelpFile(path, &file, &error));
             return error;
         },
         "Cannot open the help file \"" + path +
             "\": at 67108865 bytes it is larger than the 4194304 bytes a help file may have."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message().toStdString(), c.expected.toStdString()) << c.what;
}

}  // namespace
