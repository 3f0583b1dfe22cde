// SPDX-License-Identifier: MIT
// The window as the console of a service that holds the house: what the
// service shows (its panel's state and its prompt), and its dialogs' and
// prompts' OK sent back to it over the user's session bus.  Without a
// service none of this is used and the window is the program as ever.
#pragma once

#include "platform/interface_unit/dashboard.h"
#include "platform/interface_unit/interface_unit.h"

#include <string>

struct ServiceView {
    SupervisorReport house{};  // the panel's state, as the service's tick last reported it
    int promptId = 0;          // the open prompt, 0 when none
    UINT promptStyle = 0;      // its box's type and icon, as the service raised it
    std::string promptCaption;
    std::string promptText;
    std::string folder;  // the service's log and history
};

// This window is a console: a service of this user held the house when it started.
bool consoleOfService();
// What the service shows now; false once the service has gone (it stopped
// or crashed), with the last view kept.
bool takeServiceView(ServiceView* view);
// A dialog's OK (command.kind: which), applied in the service.
void applyInService(const RemoteCommand& command);
// The prompt's OK, for the prompt `id` the view named.
void answerServicePrompt(int id);
// The prompt's box of this console, when one is open, closed as its OK
// would close it: another console or the dashboard has answered it.
void closePromptBox();
