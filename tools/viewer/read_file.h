// Reading a whole file for the viewer, with a plain answer when it cannot.
#pragma once

#include <QByteArray>
#include <QString>

// Reads the file at path into bytes.  On failure returns false and puts a
// sentence for the user into error, naming the path: the file is missing, is
// a folder, or cannot be read (and why).  Never writes or creates anything.
bool readWholeFile(const QString& path, QByteArray* bytes, QString* error);
