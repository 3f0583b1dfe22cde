// SPDX-License-Identifier: MIT
// Reading a whole file for a tool, with a plain answer when it cannot.
#pragma once

#include <QByteArray>
#include <QString>

// What identifies the file behind a path, to tell growth from replacement.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;  // -1: no regular file there
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file at path, without opening it; size -1 when
// there is none (missing, a folder, a FIFO, a device).
FileIdentity fileIdentity(const QString& path);

// How a tool reads its files and names them in its answers.
struct FileReading {
    // The largest file it reads, low enough that a wrong file cannot exhaust
    // memory.
    qint64 sizeLimit;
    // What the answers call the file before its path ("the help file"), or
    // nothing.
    const char* fileNoun;
    // Who sets the limit, after "larger than the N bytes" ("the viewer
    // shows", "a help file may have").
    const char* limitWords;
};

// Reads the regular file at path into bytes.  On failure returns false and
// puts a sentence for the user into error, naming the path: the file is
// missing, is a folder or other non-file (a FIFO, a device), is larger than
// the limit, or cannot be read (and why).  Never blocks, writes or creates
// anything.  identity, when given, receives the identity of the file read.
bool readWholeFile(const QString& path, const FileReading& reading, QByteArray* bytes, QString* error,
                   FileIdentity* identity = nullptr);
