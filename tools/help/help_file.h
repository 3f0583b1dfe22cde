// SPDX-License-Identifier: MIT
// The help file: a plain text file of topics that the help viewer shows.
//
// The format, line by line:
//   === Title           starts a topic; it runs to the next such line.  The
//                       first topic is the index (contents) of the file.
//   --- Heading         a heading inside a topic.
//   - text              a list item; following lines indented by two blanks
//                       continue it.
//   | text              a line shown exactly as written, in a fixed font
//                       (a bare "|" is an empty such line).
//   (blank line)        ends a paragraph or a list.
//   any other line      text; consecutive lines make one paragraph.
// Within text: [[Title]] links to the topic of that title (letter case and
// runs of blanks do not matter), [[Title|words]] shows other words for the
// link, and **words** are shown in bold.  Lines before the first topic are
// notes for whoever edits the file and are not shown.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct HelpTopic {
    QString title;
    QStringList lines;  // the topic's lines, without the title line
};

struct HelpFile {
    QList<HelpTopic> topics;
    // Faults a writer should mend: links to no topic, titles given twice,
    // empty titles.  The file is still shown.
    QStringList problems;

    // The topic of that title (compared as a link compares it), or -1.
    int indexOf(const QString& title) const;
};

// Splits the text into topics and checks its links.  Accepts CR LF line ends.
HelpFile parseHelpFile(const QString& text);

// The link address of topic number index, and back.
QString topicAddress(int index);
int topicFromAddress(const QString& address);

// The topic as HTML for the help viewer: its title as the heading, then its
// paragraphs, headings, lists and fixed lines; links point at topicAddress.
QString topicHtml(const HelpFile& file, int index);

// Every topic the topic links to, in order of appearance (unknown ones left out).
QList<int> topicLinks(const HelpFile& file, int index);

// The topic's words as a reader sees them: the title, then the text with the
// marks of lists, headings, fixed lines, links and bold taken out.
QString topicPlainText(const HelpFile& file, int index);

// The topics that hold every word of query (letter case does not matter),
// best first: those whose title holds every word, then by how often the words
// occur, then in file order.  An empty query finds nothing.
QList<int> searchTopics(const HelpFile& file, const QString& query);

// Every topic but the index, sorted A to Z by title (letter case and a
// leading "The" do not matter).
QList<int> topicsByTitle(const HelpFile& file);

// The letter a topic stands under in the A-Z index: its title's first letter
// after a leading "The", upper case.
QChar indexLetter(const QString& title);

// The largest help file read: far above ours, low enough that a wrong file
// cannot exhaust memory.
constexpr qint64 HELP_SIZE_LIMIT = 4 * 1024 * 1024;

// Reads and parses the help file at path.  On failure (missing, a folder or
// other non-file such as a FIFO, larger than HELP_SIZE_LIMIT, unreadable, or
// without any topic) returns false and puts a sentence for the
// user into error.
bool loadHelpFile(const QString& path, HelpFile* file, QString* error);
