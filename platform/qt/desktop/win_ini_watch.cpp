// SPDX-License-Identifier: MIT
// win.ini is watched as a file and through its folder, because editors
// replace a file rather than write it; a file that reappears is watched
// again.  Only a change of win.ini itself is told, not of its neighbours,
// and a save that leaves its bytes as they were is no change.
#include "platform/qt/desktop/win_ini_watch.h"

#include "platform/file_names.h"
#include "platform/qt/base/window_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qthost {

namespace {

constexpr qint64 MAX_WATCHED_SIZE = 1 << 20;

// What tells one state of the file from another: its bytes, which a change
// of a file's time (too coarse to tell two quick saves apart) would not.
struct FileState {
    bool exists = false;
    QByteArray bytes;

    bool operator==(const FileState&) const = default;
};

// Opened without blocking: a FIFO in win.ini's place would wait for a
// writer for ever.  Anything but a regular file reads as no file, as the
// profile calls read it (the defaults).
FileState stateOf(const QString& path)
{
    FileState state;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return state;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        state.exists = true;
        // Kept for as long as the program runs: held at the file's size, not
        // at the most that is compared.
        state.bytes.reserve(static_cast<qsizetype>(std::min<qint64>(info.st_size, MAX_WATCHED_SIZE)));
        char chunk[16384];
        while (state.bytes.size() < MAX_WATCHED_SIZE) {
            const std::size_t wanted = static_cast<std::size_t>(
                std::min<qint64>(static_cast<qint64>(sizeof chunk), MAX_WATCHED_SIZE - state.bytes.size()));
            const ssize_t n = ::read(fd, chunk, wanted);
            if (n <= 0)
                break;
            state.bytes.append(chunk, static_cast<qsizetype>(n));
        }
        state.bytes.squeeze();
    }
    ::close(fd);
    return state;
}

class WinIniWatch : public QObject {
public:
    WinIniWatch()
    {
        folder_ = QString::fromStdString(windowsDirectory());
        last_ = stateOf(currentPath());
        watcher_.addPath(folder_);
        watchFile();
        connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { check(); });
        connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { check(); });
    }

    const QString& folder() const { return folder_; }

private:
    QString currentPath() const
    {
        return QString::fromStdString(resolveFileName(QDir(folder_).filePath(QStringLiteral("win.ini")).toStdString()));
    }

    // Watched afresh each time: a file replaced by rename is a new file under
    // the old name, and the watch on the old one would hear nothing more.
    void watchFile()
    {
        const QStringList watched = watcher_.files();
        if (!watched.isEmpty())
            watcher_.removePaths(watched);
        const QString path = currentPath();
        if (QFileInfo::exists(path))
            watcher_.addPath(path);
    }

    void check()
    {
        watchFile();
        const FileState now = stateOf(currentPath());
        if (now == last_)
            return;
        last_ = now;
        for (HWND window : topLevelWindowHandles())
            PostMessage(window, WM_WININICHANGE, 0, 0);
    }

    QFileSystemWatcher watcher_;
    QString folder_;
    FileState last_;
};

}  // namespace

void startWinIniWatch()
{
    static QPointer<WinIniWatch> watch;
    if (!QCoreApplication::instance())
        return;
    // Started again for another Windows directory (tests), it follows that one.
    if (watch && watch->folder() == QString::fromStdString(windowsDirectory()))
        return;
    delete watch.data();
    watch = new WinIniWatch;
    watch->setParent(QCoreApplication::instance());
}

}  // namespace qthost
