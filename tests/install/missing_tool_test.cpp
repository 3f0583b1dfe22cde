// SPDX-License-Identifier: MIT
// A log viewer or help viewer that cannot be found is named in a box that
// does not wait, instead of nothing happening.
#include "platform/qt_host.h"
#include "platform/winapi.h"
#include "tests/support/temp_folder.h"

#include <QApplication>
#include <QMessageBox>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

// The text of the one missing-file box on the screen ("" when there is none).
QString missingBoxText()
{
    QString text;
    int boxes = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->objectName() == QStringLiteral("missingFileBox")) {
            text = box->text();
            ++boxes;
        }
    }
    return boxes == 1 ? text : QString();
}

struct MissingCase {
    const char* name;
    std::function<bool()> launch;  // true when the call says it started
    const char* named;
};

void PrintTo(const MissingCase& c, std::ostream* out)
{
    *out << c.name;
}

class MissingTool : public TempFolderTest, public testing::WithParamInterface<MissingCase> {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        tools = workDir() + "/no-tools-here";
        fs::create_directories(tools);
        setToolsFolder(tools);
    }
    void TearDown() override
    {
        setToolsFolder("");
        for (QWidget* widget : QApplication::topLevelWidgets())
            delete qobject_cast<QMessageBox*>(widget);
        TempFolderTest::TearDown();
    }
    std::string tools;
};

TEST_P(MissingTool, IsNamedInABoxWithWhereItWasLookedFor)
{
    const MissingCase& c = GetParam();
    EXPECT_FALSE(c.launch());
    const QString text = missingBoxText();
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.named))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(tools))) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Tools, MissingTool,
    testing::Values(MissingCase{"LogViewer", [] { return WinExec("Notepad logfile.dat", SW_SHOW) > 31; },
                                "The log viewer clookout-viewer cannot be found."},
                    MissingCase{"HelpViewer", [] { return WinHelp(0, "CLOOKOUT.HLP", HELP_INDEX, 0) == TRUE; },
                                "The help viewer clookout-help cannot be found."}),
    [](const testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

}  // namespace
