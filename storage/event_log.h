// SPDX-License-Identifier: MIT
// The event log LOGFILE.DAT and its previous generation LOGFILE.BAK.
#pragma once

#include "platform/winapi.h"
#include "storage/log_record.h"  // LOG_SIZE_LIMIT and the records

// Begins a log: appends the four header lines to LOGFILE.DAT.
void createLogFile();
// Appends the first 23 characters of eventText with the date and time.
void logEvent(HWND window);
// The event text set to text, then logged: one event's record.
void logText(HWND window, const char* text);
// Around a tick: a box telling that the log cannot be written waits until
// the tick's readings have been reported and kept; at its end the records a
// full disk kept back are tried again and that box is shown if it is due.
void beginTickLog();
void endTickLog(HWND window);
// For a program that ends inside one of logEvent's messages (the session
// ends): appends at once the record that call was writing and the records
// held meanwhile, so that the stop record is not lost with the process.
void writeHeldRecords();
// The start-up check: a missing log is reported and begun.
void checkLogFileAtStart(HWND window);
