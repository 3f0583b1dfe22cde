// SPDX-License-Identifier: MIT
// The service's prompts: a box that asks the operator during the run (the
// fire, the panic, the unit's failure: its caller says so) has no screen to open on, so it waits
// here, said and offered to whoever may answer it (a console, the
// dashboard).  The first answer does what OK on the box does.  The window
// program opens none: there, every box is a window on the screen.
#pragma once

#include "platform/winapi.h"

#include <functional>
#include <string>
#include <vector>

// What the caller of MessageBox says of its box, beside its type and icon, in
// the bits those leave free: the window host shows the box as any other.
// The box asks the operator during the run: the service makes it a prompt
// and waits for the first answer.
constexpr UINT MB_ASKS_OPERATOR = 0x4000;
// Its OK ends the run: the service answers it itself, to be started again.
constexpr UINT MB_ENDS_RUN = 0x8000;

struct Prompt {
    int id = 0;           // counts up over the run; a stale answer names an old one
    UINT style = 0;       // as the box was raised: its type, its icon, what it says of itself
    std::string caption;  // as on the box
    std::string text;
};

// The box is one that asks, as its caller says; false for a box that only informs.
constexpr bool isPromptBox(UINT style)
{
    return (style & MB_ASKS_OPERATOR) != 0;
}

// Opened by the service's MessageBox; the innermost is answered first (boxes
// nest inside ticks).
int openPrompt(UINT style, const std::string& caption, const std::string& text);
void closePrompt(int id);
// True once answered (from anywhere); closePrompt forgets it.
bool promptAnswered(int id);
// Answers the innermost prompt as OK does, saying who answered on stderr;
// `id` 0 answers whichever is innermost, another id only that one.  False
// when there is none (or not that one).
bool answerPrompt(int id, const char* who);

// The innermost prompt, or nullptr.
const Prompt* currentPrompt();
// Whether this run has prompts at all (the service) or opens boxes.
void usePrompts(bool on);
bool promptsInUse();
// Told of every prompt opened or closed (the consoles, the dashboard).
void watchPrompts(std::function<void()> changed);
