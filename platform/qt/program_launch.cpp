// WinExec and WinHelp: our own text viewer stands in for Notepad and our own
// help viewer for the help program; both start detached, without a shell.
#include "platform/qt/program_launch.h"

#include "platform/file_names.h"
#include "platform/winapi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#ifndef LOOKOUT_TOOLS_DIR
#define LOOKOUT_TOOLS_DIR ""
#endif
#ifndef LOOKOUT_HELP_FILE
#define LOOKOUT_HELP_FILE ""
#endif

namespace qthost {

namespace {

// WinExec's results: above 31 started; 2 the file was not found.
constexpr UINT EXEC_STARTED = 33;
// WinExec also gives this for an empty command line and for a program that was found but would not
// start.
constexpr UINT EXEC_FILE_NOT_FOUND = 2;

// Held inside the function, the string is built on first use; the reference lets setToolsFolder
// write what toolPath reads.
std::string& toolsFolderOverride()
{
    static std::string folder;
    return folder;
}

// The file test matters because folders usually carry the execute permission too.
bool isProgram(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// Runs of blanks count as one separator, so "notepad  a.txt" gives two words; a null or blank line
// gives an empty list.
QStringList words(const char* commandLine)
{
    return QString::fromLatin1(commandLine ? commandLine : "").split(QRegularExpression(QStringLiteral("[ \t]+")),
                                                                       Qt::SkipEmptyParts);
}

}  // namespace

// Replaces both usual folders of toolPath rather than adding to them; an empty string brings them
// back.
void setToolsFolder(const std::string& folder)
{
    toolsFolderOverride() = folder;
}

// The first folder that holds an executable file of this name wins. The result is empty when none
// does, and both callers test for that.
std::string toolPath(const std::string& name)
{
    QStringList folders;
    if (!toolsFolderOverride().empty()) {
        folders << QString::fromStdString(toolsFolderOverride());
    } else {
        folders << QCoreApplication::applicationDirPath() + QStringLiteral("/tools");
        folders << QStringLiteral(LOOKOUT_TOOLS_DIR);
    }
    for (const QString& folder : folders) {
        // An empty folder name would make the path relative to the current folder, and a file of
        // that name there could be started instead.
        if (folder.isEmpty())
            continue;
        const QString path = QDir(folder).filePath(QString::fromStdString(name));
        if (isProgram(path))
            return path.toStdString();
    }
    return std::string();
}

// A name with a slash counts as a path and is only resolved. A bare name is looked for beside the
// program first; the fallback is returned without a check that it exists.
std::string helpFilePath(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return resolveFileName(name);
    const QString besideProgram = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromStdString(name));
    const std::string resolved = resolveFileName(besideProgram.toStdString());
    if (QFileInfo(QString::fromStdString(resolved)).isFile())
        return resolved;
    return LOOKOUT_HELP_FILE;
}

}  // namespace qthost

using namespace qthost;

UINT WinExec(LPCSTR commandLine, UINT /*showCommand*/)
{
    QStringList parts = words(commandLine);
    if (parts.isEmpty())
        return EXEC_FILE_NOT_FOUND;
    const QString command = parts.takeFirst();
    QString program;
    QStringList arguments;
    if (command.compare(QStringLiteral("notepad"), Qt::CaseInsensitive) == 0 ||
        command.compare(QStringLiteral("notepad.exe"), Qt::CaseInsensitive) == 0) {
        // The viewer gets the file by the name the program gave, resolved
        // against the folder as it is (logfile.dat finds LOGFILE.DAT).
        program = QString::fromStdString(toolPath("clookout-viewer"));
        // The words are joined again into one argument, so "notepad my notes.txt" opens the single
        // file "my notes.txt".
        if (!parts.isEmpty())
            arguments << QString::fromStdString(resolveFileName(parts.join(QLatin1Char(' ')).toStdString()));
    } else {
        // Looks a bare name up in the search path and gives an empty string when nothing
        // executable is found.
        program = QStandardPaths::findExecutable(command);
        arguments = parts;
    }
    if (program.isEmpty())
        return EXEC_FILE_NOT_FOUND;
    if (!QProcess::startDetached(program, arguments, QDir::currentPath()))
        return EXEC_FILE_NOT_FOUND;
    return EXEC_STARTED;
}

BOOL WinHelp(HWND /*window*/, LPCSTR helpFile, UINT command, DWORD /*data*/)
{
    // The viewer runs detached and no handle to it is kept, so there is nothing to close; the
    // answer comes before the search for the viewer.
    if (command == HELP_QUIT)
        return TRUE;
    const QString program = QString::fromStdString(toolPath("clookout-help"));
    // The null test must come before helpFilePath, whose std::string parameter cannot be built
    // from a null pointer.
    if (program.isEmpty() || !helpFile)
        return FALSE;
    const QString file = QString::fromStdString(helpFilePath(helpFile));
    return QProcess::startDetached(program, {file}, QDir::currentPath()) ? TRUE : FALSE;
}
