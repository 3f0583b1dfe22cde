// SPDX-License-Identifier: MIT
// The prompts of a run without a screen, innermost last.
#include "platform/prompts.h"

#include <algorithm>
#include <cstdio>

namespace {

// Keeps the open prompts in one board that the functions here share. openPrompt adds an entry at
// the back and returns its id, answerPrompt marks the innermost unanswered entry, promptAnswered
// reads that mark, and closePrompt removes the entry. Opening and closing tell the watchers;
// answering does not.
struct Open {
    Prompt prompt;
    bool answered = false;
};

struct Board {
    std::vector<Open> open;
    int lastId = 0;
    bool inUse = false;
    std::vector<std::function<void()>> watchers;
};

Board& board()
{
    static Board instance;
    return instance;
}

void tell()
{
    for (const auto& watcher : board().watchers)
        watcher();
}

}  // namespace

int openPrompt(UINT style, const std::string& caption, const std::string& text)
{
    Board& b = board();
    Open entry;
    // Ids start at 1, which leaves 0 free to mean "whichever is innermost" in answerPrompt.
    entry.prompt.id = ++b.lastId;
    entry.prompt.style = style;
    entry.prompt.caption = caption;
    entry.prompt.text = text;
    b.open.push_back(entry);
    tell();
    return entry.prompt.id;
}

void closePrompt(int id)
{
    auto& open = board().open;
    std::erase_if(open, [id](const Open& entry) { return entry.prompt.id == id; });
    tell();
}

bool promptAnswered(int id)
{
    for (const Open& entry : board().open)
        if (entry.prompt.id == id)
            return entry.answered;
    // An id no longer on the board counts as answered, so a caller waiting on it does not wait
    // forever.
    return true;
}

bool answerPrompt(int id, const char* who)
{
    auto& open = board().open;
    // The innermost one not yet answered: an outer box waits for the inner
    // one to close, as on the screen.
    for (auto entry = open.rbegin(); entry != open.rend(); ++entry) {
        if (entry->answered)
            continue;
        if (id != 0 && entry->prompt.id != id)
            return false;
        entry->answered = true;
        std::string caption = entry->prompt.caption;
        // A caption of blanks only becomes empty here, and the next erase then starts at 0 and
        // does nothing.
        caption.erase(0, caption.find_first_not_of(' '));
        caption.erase(caption.find_last_not_of(' ') + 1);
        std::fprintf(stderr, "clookout: \"%s\" answered with OK from %s\n", caption.c_str(), who ? who : "somewhere");
        return true;
    }
    return false;
}

const Prompt* currentPrompt()
{
    const auto& open = board().open;
    // The pointer goes into the board's vector, so it holds only until a prompt is next opened or
    // closed.
    for (auto entry = open.rbegin(); entry != open.rend(); ++entry)
        if (!entry->answered)
            return &entry->prompt;
    return nullptr;
}

void usePrompts(bool on)
{
    board().inUse = on;
}

bool promptsInUse()
{
    return board().inUse;
}

void watchPrompts(std::function<void()> changed)
{
    board().watchers.push_back(std::move(changed));
}
