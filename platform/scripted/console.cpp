// SPDX-License-Identifier: MIT
// The scripted host is never a console: the core and the shell run as the
// window program does.
#include "platform/console.h"

bool consoleOfService()
{
    return false;
}

bool takeServiceView(ServiceView* /*view*/)
{
    return false;
}

void applyInService(const RemoteCommand& /*command*/) {}

void answerServicePrompt(int /*id*/) {}

void closePromptBox() {}
