#include "tools/viewer/read_file.h"

#include <QFile>
#include <QFileInfo>

bool readWholeFile(const QString& path, QByteArray* bytes, QString* error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = QStringLiteral("Cannot open \"%1\": the file does not exist.").arg(path);
        return false;
    }
    if (info.isDir()) {
        *error = QStringLiteral("Cannot open \"%1\": it is a folder, not a file.").arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot open \"%1\": %2.").arg(path, file.errorString());
        return false;
    }
    QByteArray read = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("Cannot read \"%1\": %2.").arg(path, file.errorString());
        return false;
    }
    *bytes = std::move(read);
    return true;
}
