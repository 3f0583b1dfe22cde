// SPDX-License-Identifier: MIT
#include "core/history_hook.h"

namespace {
HistoryHooks installed;
}

void setHistoryHooks(const HistoryHooks& hooks)
{
    // Replaces the whole set: a hook left null in the new one is switched off, not kept from the
    // set before.
    installed = hooks;
}

void historyStarted(HWND window)
{
    if (installed.started)
        installed.started(window);
}

void historyTicked(HWND window)
{
    if (installed.ticked)
        installed.ticked(window);
}

void historyLogged(const char* text)
{
    if (installed.logged)
        installed.logged(text);
}

void historyStopped()
{
    if (installed.stopped)
        installed.stopped();
}
