// SPDX-License-Identifier: MIT
// Fuzzes the help file's parser and everything the help viewer asks of a
// parsed file: topics, links, HTML, plain text, search and the index.
#include "tools/help/help_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first line is a search query, the rest the file.
    const QString all = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype end = all.indexOf(u'\n');
    const QString query = end < 0 ? QString() : all.left(end);
    const HelpFile file = parseHelpFile(end < 0 ? all : all.mid(end + 1));

    for (int i = 0; i < file.topics.size(); ++i) {
        topicHtml(file, i);
        topicPlainText(file, i);
        for (int link : topicLinks(file, i)) {
            if (link < 0 || link >= file.topics.size())
                std::abort();
        }
        if (topicFromAddress(topicAddress(i)) != i)
            std::abort();
        indexLetter(file.topics[i].title);
    }
    for (int found : searchTopics(file, query)) {
        if (found < 0 || found >= file.topics.size())
            std::abort();
    }
    // The index lists every titled topic but the contents, once.
    qsizetype titled = 0;
    for (int i = 1; i < file.topics.size(); ++i)
        titled += file.topics[i].title.isEmpty() ? 0 : 1;
    if (topicsByTitle(file).size() != titled)
        std::abort();
    return 0;
}
