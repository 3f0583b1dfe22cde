// SPDX-License-Identifier: MIT
// Where the house's history (history/) hears of the monitoring cycle and the
// log.  The program installs it; without it (the core's and the log's own
// tests) every call is nothing, so the cycle and the log run as they always
// have, call for call.
#pragma once

#include "platform/winapi.h"

struct HistoryHooks {
    void (*started)(HWND window) = nullptr;      // the start sequence begins, before its start record
    void (*ticked)(HWND window) = nullptr;       // after a tick's own steps
    void (*logged)(const char* text) = nullptr;  // a record the log receives (its event text)
    void (*stopped)() = nullptr;                 // after the stop sequence's own steps
};

void setHistoryHooks(const HistoryHooks& hooks);

void historyStarted(HWND window);
void historyTicked(HWND window);
void historyLogged(const char* text);
void historyStopped();
