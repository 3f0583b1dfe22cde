// SPDX-License-Identifier: MIT
// The service's prompts: a box that asks the operator during the run (the
// fire, the panic, the unit's failure) has no screen to open on, so it waits
// here, said and offered to whoever may answer it (a console, the
// dashboard).  The first answer does what OK on the box does.  The window
// program opens none: there, every box is a window on the screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The boxes that ask, and what the service makes of each.
enum class PromptKind {
    Fire,         // "Fire Alarm Detection": OK acknowledges the fire
    Panic,        // " Panic Alarm ": OK closes it
    UnitFailure,  // " Interface Unit ": the run ends once it is answered
};

struct Prompt {
    int id = 0;  // counts up over the run; a stale answer names an old one
    PromptKind kind = PromptKind::Fire;
    std::string caption;  // as on the box
    std::string text;
};

// The box is one that asks; false for a box that only informs.
bool isPromptBox(const char* caption, const char* text, PromptKind* kind);

// Opened by the service's MessageBox; the innermost is answered first (boxes
// nest inside ticks).
int openPrompt(PromptKind kind, const std::string& caption, const std::string& text);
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
