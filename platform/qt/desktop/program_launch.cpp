// SPDX-License-Identifier: MIT
// WinExec and WinHelp: our own text viewer stands in for Notepad and our own
// help viewer for the help program; both start detached, without a shell.
#include "platform/qt/desktop/program_launch.h"

#include "platform/file_names.h"
#include "platform/winapi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>

#ifndef LOOKOUT_TOOLS_DIR
#define LOOKOUT_TOOLS_DIR ""
#endif
#ifndef LOOKOUT_HELP_FILE
#define LOOKOUT_HELP_FILE ""
#endif
// The installed layout, relative to the program's own folder (the bindir):
// the tools in libexec/casa-lookout, the help file in share/casa-lookout.
#ifndef LOOKOUT_INSTALLED_TOOLS_DIR
#define LOOKOUT_INSTALLED_TOOLS_DIR ""
#endif
#ifndef LOOKOUT_INSTALLED_DATA_DIR
#define LOOKOUT_INSTALLED_DATA_DIR ""
#endif
// The build folder: only a program run from inside it falls back on the
// build's tools and the source's help file (test programs, make run).
#ifndef LOOKOUT_BUILD_DIR
#define LOOKOUT_BUILD_DIR ""
#endif

namespace qthost {

namespace {

// WinExec's results: above 31 started; 2 the file was not found.
constexpr UINT EXEC_STARTED = 33;
constexpr UINT EXEC_FILE_NOT_FOUND = 2;

std::string& toolsFolderOverride()
{
    static std::string folder;
    return folder;
}

bool isProgram(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString besideProgram(const char* relative)
{
    if (!*relative)
        return QString();
    return QDir::cleanPath(QDir(programFolder()).filePath(QString::fromUtf8(relative)));
}

bool runsInsideBuildFolder()
{
    const QString build = QDir(QStringLiteral(LOOKOUT_BUILD_DIR)).canonicalPath();
    if (build.isEmpty())
        return false;
    const QString here = QDir(programFolder()).canonicalPath();
    return here == build || here.startsWith(build + QLatin1Char('/'));
}

// Where the tools are looked for: for a program run inside the build folder
// the tools/ beside it and the build's own tools/; for an installed one the
// libexec folder of its prefix.
QStringList toolFolders()
{
    if (!toolsFolderOverride().empty())
        return {QString::fromStdString(toolsFolderOverride())};
    QStringList folders;
    if (runsInsideBuildFolder()) {
        folders << QDir(programFolder()).filePath(QStringLiteral("tools"));
        if (*LOOKOUT_TOOLS_DIR)
            folders << QStringLiteral(LOOKOUT_TOOLS_DIR);
    } else {
        const QString installed = besideProgram(LOOKOUT_INSTALLED_TOOLS_DIR);
        if (!installed.isEmpty())
            folders << installed;
    }
    folders.removeDuplicates();
    return folders;
}

// A missing tool or help file is said in a box that names it and where it was
// looked for.  The box does not wait: the command that asked goes on at once,
// as it does when the tool starts.
void reportMissing(const QString& what, const QStringList& places)
{
    QString text = what;
    if (!places.isEmpty()) {
        text += QStringLiteral("\n\nLooked in:");
        for (const QString& place : places)
            text += QStringLiteral("\n") + QDir::toNativeSeparators(place);
    }
    std::fprintf(stderr, "%s\n", qPrintable(text));
    auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("missingFileBox"));
    box->show();
    box->raise();
}

QStringList words(const char* commandLine)
{
    return QString::fromLatin1(commandLine ? commandLine : "")
        .split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts);
}

}  // namespace

void setToolsFolder(const std::string& folder)
{
    toolsFolderOverride() = folder;
}

std::string toolPath(const std::string& name)
{
    for (const QString& folder : toolFolders()) {
        if (folder.isEmpty())
            continue;
        const QString path = QDir(folder).filePath(QString::fromStdString(name));
        if (isProgram(path))
            return path.toStdString();
    }
    return std::string();
}

namespace {

// Where the help file is looked for: beside a program run inside the build
// folder (the build copies it there), else in the share folder of the prefix.
QStringList helpFolders()
{
    if (runsInsideBuildFolder())
        return {programFolder()};
    const QString installed = besideProgram(LOOKOUT_INSTALLED_DATA_DIR);
    return installed.isEmpty() ? QStringList{programFolder()} : QStringList{installed};
}

}  // namespace

std::string helpFilePath(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return resolveFileName(name);
    for (const QString& folder : helpFolders()) {
        const QString candidate = QDir(folder).filePath(QString::fromStdString(name));
        const std::string resolved = resolveFileName(candidate.toStdString());
        if (QFileInfo(QString::fromStdString(resolved)).isFile())
            return resolved;
    }
    if (runsInsideBuildFolder())
        return LOOKOUT_HELP_FILE;
    return std::string();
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
    const bool isNotepad = command.compare(QStringLiteral("notepad"), Qt::CaseInsensitive) == 0 ||
                           command.compare(QStringLiteral("notepad.exe"), Qt::CaseInsensitive) == 0;
    if (isNotepad) {
        // The viewer gets the file by the name the program gave, resolved
        // as the program's own writes resolve it (logfile.dat finds
        // LOGFILE.DAT), so that a second spelling beside it is never shown.
        program = QString::fromStdString(toolPath("clookout-viewer"));
        if (!parts.isEmpty())
            arguments << QString::fromStdString(usedFileName(parts.join(QLatin1Char(' ')).toStdString()));
    } else {
        program = QStandardPaths::findExecutable(command);
        arguments = parts;
    }
    if (program.isEmpty()) {
        if (isNotepad)
            reportMissing(QStringLiteral("The log viewer clookout-viewer cannot be found."), toolFolders());
        else
            reportMissing(QStringLiteral("The program %1 cannot be found.").arg(command), {});
        return EXEC_FILE_NOT_FOUND;
    }
    if (!QProcess::startDetached(program, arguments, QDir::currentPath())) {
        reportMissing(QStringLiteral("The program %1 cannot be started.").arg(program), {});
        return EXEC_FILE_NOT_FOUND;
    }
    return EXEC_STARTED;
}

BOOL WinHelp(HWND /*window*/, LPCSTR helpFile, UINT command, DWORD /*data*/)
{
    if (command == HELP_QUIT)
        return TRUE;
    if (!helpFile)
        return FALSE;
    const QString program = QString::fromStdString(toolPath("clookout-help"));
    if (program.isEmpty()) {
        reportMissing(QStringLiteral("The help viewer clookout-help cannot be found."), toolFolders());
        return FALSE;
    }
    const QString file = QString::fromStdString(helpFilePath(helpFile));
    if (file.isEmpty()) {
        reportMissing(QStringLiteral("The help file %1 cannot be found.").arg(QString::fromLatin1(helpFile)),
                      helpFolders());
        return FALSE;
    }
    if (!QProcess::startDetached(program, {file}, QDir::currentPath())) {
        reportMissing(QStringLiteral("The help viewer %1 cannot be started.").arg(program), {});
        return FALSE;
    }
    return TRUE;
}
