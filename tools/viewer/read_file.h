// SPDX-License-Identifier: MIT
// Reading a whole file for the viewer, with a plain answer when it cannot.
#pragma once

#include <QByteArray>
#include <QString>

// The largest file the viewer reads: far above any log of ours (two
// generations of 45K), low enough that a wrong file cannot exhaust memory.
constexpr qint64 VIEWER_SIZE_LIMIT = 16 * 1024 * 1024;

// What identifies the file behind a path, to tell growth from replacement.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1; // -1: no regular file there
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file at path, without opening it; size -1 when
// there is none (missing, a folder, a FIFO, a device).
FileIdentity fileIdentity(const QString& path);

// Reads the regular file at path into bytes.  On failure returns false and
// puts a sentence for the user into error, naming the path: the file is
// missing, is a folder or other non-file (a FIFO, a device), is larger than
// VIEWER_SIZE_LIMIT, or cannot be read (and why).  Never blocks, writes or
// creates anything.  identity, when given, receives the identity of the file
// read.
bool readWholeFile(const QString& path, QByteArray* bytes, QString* error, FileIdentity* identity = nullptr);
