// SPDX-License-Identifier: MIT
#include "tools/viewer/read_file.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// strerror() answers in the locale's encoding, hence the conversion from local 8-bit text.
QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// A path that is missing or is no regular file gives the identity as FileIdentity starts out;
// follow() takes a negative size as "nothing to read now".
FileIdentity fileIdentity(const QString& path)
{
    FileIdentity identity;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)) {
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
        identity.size = info.st_size;
    }
    return identity;
}

bool readWholeFile(const QString& path, QByteArray* bytes, QString* error, FileIdentity* identity)
{
    // Opened without blocking, so that a FIFO or a device in the file's place
    // cannot hang the viewer; only a regular file is then read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Copied at once, because building the message may itself change errno.
        const int error_ = errno;
        if (error_ == ENOENT)
            *error = QStringLiteral("Cannot open \"%1\": the file does not exist.").arg(path);
        else
            *error = QStringLiteral("Cannot open \"%1\": %2.").arg(path, reason(error_));
        return false;
    }
    struct stat info {};
    // Asks about the open descriptor and not the path, so the checks hold for the file that is
    // read, even if another takes its name meanwhile.
    if (::fstat(fd, &info) != 0) {
        *error = QStringLiteral("Cannot open \"%1\": %2.").arg(path, reason(errno));
        ::close(fd);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        *error = QStringLiteral("Cannot open \"%1\": it is a folder, not a file.").arg(path);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = QStringLiteral("Cannot open \"%1\": it is not a regular file (a pipe, a device or a socket).").arg(path);
        ::close(fd);
        return false;
    }
    // A file of exactly the limit is accepted; one byte more is refused before anything is read.
    if (info.st_size > VIEWER_SIZE_LIMIT) {
        *error = QStringLiteral("Cannot open \"%1\": at %2 bytes it is larger than the %3 bytes the viewer shows.")
                     .arg(path, QString::number(qint64(info.st_size)), QString::number(VIEWER_SIZE_LIMIT));
        ::close(fd);
        return false;
    }
    // Read to the end, but never past the limit: the file may grow meanwhile.
    QByteArray read;
    read.reserve(qsizetype(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0) {
            // A signal interrupted the read before any data came, so it is simply tried again.
            if (errno == EINTR)
                continue;
            *error = QStringLiteral("Cannot read \"%1\": %2.").arg(path, reason(errno));
            ::close(fd);
            return false;
        }
        if (count == 0)
            break;
        // Tested before appending, so the buffer never holds more than the limit.
        if (read.size() + count > VIEWER_SIZE_LIMIT) {
            *error = QStringLiteral("Cannot open \"%1\": it is larger than the %2 bytes the viewer shows.")
                         .arg(path, QString::number(VIEWER_SIZE_LIMIT));
            ::close(fd);
            return false;
        }
        read.append(chunk, qsizetype(count));
    }
    ::close(fd);
    // The size is the count of bytes read, not what fstat() said earlier. If the file grew from
    // 1000 to 1200 bytes during the reading, 1200 is recorded, and a later fileIdentity() at 1200
    // bytes shows nothing new. The results are written only on success.
    if (identity) {
        identity->device = info.st_dev;
        identity->inode = info.st_ino;
        identity->size = read.size();
    }
    *bytes = std::move(read);
    return true;
}
