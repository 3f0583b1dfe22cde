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
    QStringList lines; // the topic's lines, without the title line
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

// Reads and parses the help file at path.  On failure (missing, a folder,
// unreadable, or without any topic) returns false and puts a sentence for the
// user into error.
bool loadHelpFile(const QString& path, HelpFile* file, QString* error);
