// SPDX-License-Identifier: MIT
#include "tools/help/help_file.h"

#include "tools/common/read_file.h"

#include <algorithm>

namespace {

// Turns marked text into numbered topics, then renders, searches and sorts them. parseHelpFile
// builds a HelpFile; the functions after it only read that value and name a topic by its position
// in topics. The same number stands in a link's address, so topicAddress and topicFromAddress must
// stay inverses. One scanner, linksIn, serves the link check, the HTML, the link list and the
// plain text, and fixed lines are kept away from it. loadHelpFile joins reading and parsing.
const QString TOPIC_MARK = QStringLiteral("=== ");
const QString HEADING_MARK = QStringLiteral("--- ");
const QString ITEM_MARK = QStringLiteral("- ");
const QString ITEM_CONTINUED = QStringLiteral("  ");
const QString ADDRESS_SCHEME = QStringLiteral("topic:");

// Both sides of a title comparison go through this, so "Log   File" and " log file" meet as "log
// file".
QString titleKey(const QString& title)
{
    return title.simplified().toCaseFolded();
}

// A bare "===" counts too, so a mark without its blank and title still starts a topic; "===Title"
// without the blank is ordinary text.
bool isTopicLine(const QString& line)
{
    return line.startsWith(TOPIC_MARK) || line == TOPIC_MARK.trimmed();
}

bool isFixedLine(const QString& line)
{
    return line == QStringLiteral("|") || line.startsWith(QStringLiteral("| "));
}

// "| a" gives "a"; for the bare "|" the position lies past the end, and mid() then gives an empty
// string.
QString fixedLineText(const QString& line)
{
    return line.mid(2);
}

// One link found in a line of text.
struct Link {
    qsizetype start;  // of "[["
    qsizetype end;    // past "]]"
    QString target;
    QString shown;
};

// Scans left to right without overlaps; an opening mark that is never closed ends the scan and
// stays in the text. In "see [[Log|the log]]" the link has start 4, end 19, target "Log" and shown
// "the log".
QList<Link> linksIn(const QString& text)
{
    QList<Link> links;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(QStringLiteral("[["), from);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QStringLiteral("]]"), open + 2);
        if (close < 0)
            break;
        const QString inside = text.mid(open + 2, close - open - 2);
        const qsizetype bar = inside.indexOf(QLatin1Char('|'));
        // Only the first bar divides, so the shown words may hold further bars; without a bar the
        // target is also what is shown.
        Link link{open, close + 2, bar < 0 ? inside : inside.left(bar), bar < 0 ? inside : inside.mid(bar + 1)};
        links.append(link);
        from = close + 2;
    }
    return links;
}

// Plain words with **bold** turned into HTML; bold carries across calls
// within one block.
QString styledHtml(const QString& text, bool* bold)
{
    QString html;
    // Each gap between two pieces is one bold mark, so the state flips before every piece but the
    // first. Escaping piece by piece keeps the tags added here from being escaped themselves.
    const QStringList pieces = text.split(QStringLiteral("**"));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            html += *bold ? QStringLiteral("</b>") : QStringLiteral("<b>");
            *bold = !*bold;
        }
        html += pieces.at(i).toHtmlEscaped();
    }
    return html;
}

// Takes a whole block of text, since the bold state starts afresh here and is shared by the
// stretches around its links. Bold opened before a link therefore lasts past it. A link to no
// topic leaves just its words.
QString inlineHtml(const HelpFile& file, const QString& text)
{
    QString html;
    bool bold = false;
    qsizetype at = 0;
    for (const Link& link : linksIn(text)) {
        html += styledHtml(text.mid(at, link.start - at), &bold);
        const int target = file.indexOf(link.target);
        const QString shown = link.shown.simplified().toHtmlEscaped();
        if (target >= 0)
            html += QStringLiteral("<a href=\"%1\">%2</a>").arg(topicAddress(target), shown);
        else
            html += shown;
        at = link.end;
    }
    html += styledHtml(text.mid(at), &bold);
    // Closes a bold mark the writer left open, so that the tags stay paired inside the block.
    if (bold)
        html += QStringLiteral("</b>");
    return html;
}

}  // namespace

int HelpFile::indexOf(const QString& title) const
{
    // The first match wins, which is what sends links to the first of two topics with equal
    // titles.
    const QString key = titleKey(title);
    for (int i = 0; i < topics.size(); ++i) {
        if (titleKey(topics.at(i).title) == key)
            return i;
    }
    return -1;
}

HelpFile parseHelpFile(const QString& text)
{
    HelpFile file;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }

    for (const QString& line : lines) {
        if (isTopicLine(line)) {
            HelpTopic topic;
            topic.title = line.mid(TOPIC_MARK.size()).simplified();
            // The topic is not in the list yet: the count plus one is its number from 1, and the
            // search for its title cannot find the topic itself.
            if (topic.title.isEmpty())
                file.problems.append(QStringLiteral("Topic %1 has no title.").arg(file.topics.size() + 1));
            else if (file.indexOf(topic.title) >= 0)
                file.problems.append(
                    QStringLiteral("The title \"%1\" is given to two topics; links go to the first.").arg(topic.title));
            // Appended even when its title is at fault, so the lines that follow belong to it and
            // not to the topic before.
            file.topics.append(topic);
        } else if (!file.topics.isEmpty()) {
            file.topics.last().lines.append(line);
        }
    }

    // A second pass, because a link may name a topic further down; checked in the first pass, it
    // would be reported as unknown.
    for (const HelpTopic& topic : file.topics) {
        for (const QString& line : topic.lines) {
            if (isFixedLine(line))
                continue;
            for (const Link& link : linksIn(line)) {
                if (file.indexOf(link.target) < 0)
                    file.problems.append(QStringLiteral("The topic \"%1\" links to \"%2\", which is no topic.")
                                             .arg(topic.title, link.target));
            }
        }
    }
    return file;
}

QString topicAddress(int index)
{
    return ADDRESS_SCHEME + QString::number(index);
}

// "topic:3" gives 3; another scheme or a tail that is no number gives -1. The range is not checked
// here: topicHtml answers a number outside the file with a page that says so.
int topicFromAddress(const QString& address)
{
    if (!address.startsWith(ADDRESS_SCHEME))
        return -1;
    bool ok = false;
    const int index = address.mid(ADDRESS_SCHEME.size()).toInt(&ok);
    return ok ? index : -1;
}

QString topicHtml(const HelpFile& file, int index)
{
    if (index < 0 || index >= file.topics.size())
        return QStringLiteral("<h2>No such topic</h2><p>This help file has no such topic.</p>");

    const HelpTopic& topic = file.topics.at(index);
    QString html = QStringLiteral("<h2>%1</h2>\n").arg(topic.title.toHtmlEscaped());

    // Which element is open in html. At most one is, and a change of kind goes through close(),
    // which keeps the tags paired.
    enum class Block { None, Paragraph, List, Fixed };
    Block block = Block::None;
    QString pending;  // the text of the open paragraph or list item

    // Writes the collected text once the paragraph or item is complete, so bold can run over a
    // line end. In a list, a null pending means that no item has begun; without that test a new
    // list would start with an empty item.
    auto flushText = [&]() {
        if (block == Block::Paragraph)
            html += QStringLiteral("<p>%1</p>\n").arg(inlineHtml(file, pending.simplified()));
        else if (block == Block::List && !pending.isNull())
            html += QStringLiteral("<li>%1</li>\n").arg(inlineHtml(file, pending.simplified()));
        pending = QString();
    };
    auto close = [&]() {
        // Must come before the end tag and the reset of block: the last item belongs inside its
        // list, and flushText chooses the element by block.
        flushText();
        if (block == Block::List)
            html += QStringLiteral("</ul>\n");
        else if (block == Block::Fixed)
            html += QStringLiteral("</pre>\n");
        block = Block::None;
    };

    for (const QString& line : topic.lines) {
        // Tested first, so a line of blanks only ends a list instead of continuing its last item
        // by its indent.
        if (line.trimmed().isEmpty()) {
            close();
        } else if (isFixedLine(line)) {
            if (block != Block::Fixed) {
                close();
                html += QStringLiteral("<pre>");
                block = Block::Fixed;
            }
            html += fixedLineText(line).toHtmlEscaped() + QLatin1Char('\n');
        } else if (line.startsWith(HEADING_MARK)) {
            close();
            html += QStringLiteral("<h3>%1</h3>\n").arg(inlineHtml(file, line.mid(HEADING_MARK.size()).simplified()));
        } else if (line.startsWith(ITEM_MARK)) {
            if (block != Block::List) {
                close();
                html += QStringLiteral("<ul>\n");
                block = Block::List;
            }
            // Ends the item before this one. For "- a", "  b", "- c" the first call writes
            // nothing, the second writes the item "a b", and "c" waits for the next flush or
            // close().
            flushText();
            pending = line.mid(ITEM_MARK.size());
        } else if (block == Block::List && line.startsWith(ITEM_CONTINUED)) {
            pending += QLatin1Char(' ') + line;
        } else {
            if (block != Block::Paragraph) {
                close();
                block = Block::Paragraph;
                pending = QString();
            }
            pending += QLatin1Char(' ') + line;
        }
    }
    // The last block may have no blank line after it; without this call its text and end tag would
    // be missing.
    close();
    return html;
}

QList<int> topicLinks(const HelpFile& file, int index)
{
    QList<int> targets;
    if (index < 0 || index >= file.topics.size())
        return targets;
    // Goes by source line and keeps repeats: a topic linked twice is listed twice.
    for (const QString& line : file.topics.at(index).lines) {
        if (isFixedLine(line))
            continue;
        for (const Link& link : linksIn(line)) {
            const int target = file.indexOf(link.target);
            if (target >= 0)
                targets.append(target);
        }
    }
    return targets;
}

QString topicPlainText(const HelpFile& file, int index)
{
    if (index < 0 || index >= file.topics.size())
        return QString();
    const HelpTopic& topic = file.topics.at(index);
    // The title comes first, so searchTopics counts words in the title along with those in the
    // body.
    QString text = topic.title;
    for (const QString& line : topic.lines) {
        QString words;
        if (isFixedLine(line)) {
            words = fixedLineText(line);
        } else {
            const QString body = line.startsWith(HEADING_MARK) ? line.mid(HEADING_MARK.size())
                                 : line.startsWith(ITEM_MARK)  ? line.mid(ITEM_MARK.size())
                                                               : line;
            qsizetype at = 0;
            for (const Link& link : linksIn(body)) {
                words += body.mid(at, link.start - at) + link.shown;
                at = link.end;
            }
            words += body.mid(at);
            // Done after the links are replaced, so bold marks inside a link's words go too. Fixed
            // lines do not come here and keep theirs.
            words.remove(QStringLiteral("**"));
        }
        text += QLatin1Char('\n') + words;
    }
    return text;
}

namespace {

// How often word stands at the start of a word of text ("red" is not found
// in "cleared"), letter case aside.
qsizetype wordStarts(const QString& text, const QString& word)
{
    qsizetype count = 0;
    // Each search resumes one character on. In "cleared red" the word "red" is met at 4, after a
    // letter, and at 8, after a blank, so the count is 1. Only the start is tested: "log" also
    // counts in "logging".
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + 1, Qt::CaseInsensitive)) {
        if (at == 0 || !text.at(at - 1).isLetterOrNumber())
            ++count;
    }
    return count;
}

}  // namespace

QList<int> searchTopics(const HelpFile& file, const QString& query)
{
    const QStringList words = query.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    struct Hit {
        int topic;
        bool inTitle;
        qsizetype count;
    };
    QList<Hit> hits;
    if (words.isEmpty())
        return {};
    for (int i = 0; i < file.topics.size(); ++i) {
        const QString text = topicPlainText(file, i);
        const QString& title = file.topics.at(i).title;
        bool all = true;
        bool inTitle = true;
        qsizetype count = 0;
        for (const QString& word : words) {
            const qsizetype n = wordStarts(text, word);
            // One word without a match rules the topic out, however often the others occur.
            if (n == 0) {
                all = false;
                break;
            }
            count += n;
            inTitle = inTitle && wordStarts(title, word) > 0;
        }
        if (all)
            hits.append({i, inTitle, count});
    }
    // Hits were gathered in file order and the sort is stable, so equals keep that order. A topic
    // with all words in its title and a count of 2 stands before one with 9 in its body alone.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.inTitle != b.inTitle)
            return a.inTitle;
        return a.count > b.count;
    });
    QList<int> found;
    for (const Hit& hit : hits)
        found.append(hit.topic);
    return found;
}

namespace {

// "The log file" stands under L.
QString sortingTitle(const QString& title)
{
    const QString simple = title.simplified();
    if (simple.startsWith(QStringLiteral("The "), Qt::CaseInsensitive) && simple.size() > 4)
        return simple.mid(4);
    return simple;
}

}  // namespace

QList<int> topicsByTitle(const HelpFile& file)
{
    QList<int> order;
    // Starts at 1 because topic 0 is the index itself. Topics without a title are left out, having
    // nothing to sort or show.
    for (int i = 1; i < file.topics.size(); ++i) {
        if (!file.topics.at(i).title.isEmpty())
            order.append(i);
    }
    // Sorts by the same sortingTitle that indexLetter takes its letter from;
    // HelpWindow::buildIndex relies on this to keep the titles of one letter together.
    std::stable_sort(order.begin(), order.end(), [&file](int a, int b) {
        return sortingTitle(file.topics.at(a).title)
                   .compare(sortingTitle(file.topics.at(b).title), Qt::CaseInsensitive) < 0;
    });
    return order;
}

QChar indexLetter(const QString& title)
{
    const QString sorting = sortingTitle(title);
    // A null character stands for a title with nothing in it.
    return sorting.isEmpty() ? QChar() : sorting.at(0).toUpper();
}

bool loadHelpFile(const QString& path, HelpFile* file, QString* error)
{
    static constexpr FileReading HELP_READING = {HELP_SIZE_LIMIT, "the help file", "a help file may have"};
    QByteArray bytes;
    if (!readWholeFile(path, HELP_READING, &bytes, error))
        return false;
    // Parsed into a local first, so the caller's file is unchanged on failure. Faults listed in
    // problems do not fail the load; only a file without topics does.
    HelpFile parsed = parseHelpFile(QString::fromUtf8(bytes));
    if (parsed.topics.isEmpty()) {
        *error = QStringLiteral("The help file \"%1\" holds no topics: each topic begins with a line \"=== Title\".")
                     .arg(path);
        return false;
    }
    *file = std::move(parsed);
    return true;
}
