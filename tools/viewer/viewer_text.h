// SPDX-License-Identifier: MIT
// How the viewer turns a file's bytes into the text it shows.
#pragma once

#include <QByteArray>
#include <QString>

// One byte per character (Latin-1).  CR LF, a lone LF and a lone CR end a
// line; TAB stays a tab.  Other control bytes, which no text file of ours
// holds, show as the replacement character instead of confusing the widget.
QString viewerTextFromBytes(const QByteArray& bytes);
