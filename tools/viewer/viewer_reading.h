// SPDX-License-Identifier: MIT
// How the viewer reads its file: the tools' safe reading, with the viewer's
// limit and words.
#pragma once

#include "storage/log_record.h"
#include "tools/common/read_file.h"

// The largest file the viewer reads: far above the size at which a log is
// moved aside, low enough that a wrong file cannot exhaust memory.
constexpr qint64 VIEWER_SIZE_LIMIT = 16 * 1024 * 1024;
static_assert(VIEWER_SIZE_LIMIT > 100 * LOG_SIZE_LIMIT, "every log fits the viewer");

constexpr FileReading VIEWER_READING = {VIEWER_SIZE_LIMIT, "", "the viewer shows"};

inline bool readWholeFile(const QString& path, QByteArray* bytes, QString* error, FileIdentity* identity = nullptr)
{
    return readWholeFile(path, VIEWER_READING, bytes, error, identity);
}
