// SPDX-License-Identifier: MIT
#include "tools/common/read_file.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The file as the answers name it: its path in quotes, after its kind.
QString named(const FileReading& reading, const QString& path)
{
    const QString quoted = QStringLiteral("\"%1\"").arg(path);
    return *reading.fileNoun ? QString::fromLatin1(reading.fileNoun) + QLatin1Char(' ') + quoted : quoted;
}

}  // namespace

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

bool readWholeFile(const QString& path, const FileReading& reading, QByteArray* bytes, QString* error,
                   FileIdentity* identity)
{
    const QString file = named(reading, path);
    // Opened without blocking, so that a FIFO or a device in the file's place
    // cannot hang the tool; only a regular file is then read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error_ = errno;
        if (error_ == ENOENT)
            *error = QStringLiteral("Cannot open %1: the file does not exist.").arg(file);
        else
            *error = QStringLiteral("Cannot open %1: %2.").arg(file, reason(error_));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        *error = QStringLiteral("Cannot open %1: %2.").arg(file, reason(errno));
        ::close(fd);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        *error = QStringLiteral("Cannot open %1: it is a folder, not a file.").arg(file);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = QStringLiteral("Cannot open %1: it is not a regular file (a pipe, a device or a socket).").arg(file);
        ::close(fd);
        return false;
    }
    if (info.st_size > reading.sizeLimit) {
        // One arg() for all, so that a path holding "%2" stays as it is.
        *error = QStringLiteral("Cannot open %1: at %2 bytes it is larger than the %3 bytes %4.")
                     .arg(file, QString::number(qint64(info.st_size)), QString::number(reading.sizeLimit),
                          QString::fromLatin1(reading.limitWords));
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
            if (errno == EINTR)
                continue;
            *error = QStringLiteral("Cannot read %1: %2.").arg(file, reason(errno));
            ::close(fd);
            return false;
        }
        if (count == 0)
            break;
        if (read.size() + count > reading.sizeLimit) {
            *error = QStringLiteral("Cannot open %1: it is larger than the %2 bytes %3.")
                         .arg(file, QString::number(reading.sizeLimit), QString::fromLatin1(reading.limitWords));
            ::close(fd);
            return false;
        }
        read.append(chunk, qsizetype(count));
    }
    ::close(fd);
    if (identity) {
        identity->device = info.st_dev;
        identity->inode = info.st_ino;
        identity->size = read.size();
    }
    *bytes = std::move(read);
    return true;
}
