// SPDX-License-Identifier: MIT
// What tests see of the Qt host: the widgets behind handles, the backing
// images, the boxes on the screen, and a loop that runs the program until
// something has happened.  Only tests include this header.
#pragma once

#include "platform/winapi.h"

#include <QImage>
#include <QString>

#include <functional>
#include <string>

class QPushButton;
class QWidget;

// The widget of a window (a top-level window's frame with its menu bar), a
// dialog or a dialog control; nullptr for an unknown handle.
QWidget* widgetOf(HWND window);
// The widget showing a top-level window's client area (others: widgetOf).
QWidget* clientWidgetOf(HWND window);
// A copy of a top-level window's client-area pixels.
QImage clientImage(HWND window);
// The first window, dialog or message box whose title is exactly this.
HWND findWindowByTitle(const char* title);
// The dialog or message box on top; 0 when none is open.
HWND activeModalWindow();
int beepCount();

// The message box on top: its widget, text, caption, style and owner.
QWidget* activeMessageBox();
QString activeMessageBoxText();
QString activeMessageBoxCaption();
UINT activeMessageBoxStyle();
HWND activeMessageBoxOwner();
// The button of the box on top that answers idResult (IDOK ... IDNO).
QPushButton* messageBoxButton(int idResult);
// Clicks that button; false when there is no box or no such button.
bool pressMessageBoxButton(int idResult);

// Runs the host's loop (every queued message but WM_QUIT is dispatched,
// paints and timers too) until condition() holds or timeoutMs has passed;
// returns condition().  The timeout is a safety net, not a measure.
bool pumpUntil(std::function<bool()> condition, int timeoutMs);
// Handles the Qt events and messages at hand, without waiting.
void pumpPending();

// Program-level services the tests start themselves.
void startWinIniWatch();
void startSessionEndWatch();
// The stop request that a stop signal or the session manager makes.
void requestSessionEnd();
// WinExec and WinHelp look for their tools only in this folder ("" restores
// the usual places).
void setToolsFolder(const std::string& folder);

// The sounds of MessageBeep go to `player` instead of the sound server: it is
// given the sound event's name and calls ended(played) when the sound is over
// (from any thread); played false stands for a sound that cannot be played,
// and the display's bell rings instead.  An empty function restores the
// sound server.
void setSoundPlayer(std::function<void(const std::string& eventId, std::function<void(bool played)> ended)> player);
// How often the display's bell rang in place of a sound.
int displayBellCount();
// No beep is sounding or waiting.
bool beepsIdle();

// Desktop notifications go to the bus at this address from now on, with
// nothing shown there yet ("" is the session bus, as usual).
void setNotificationBus(const std::string& address);
// No notification call waits for its answer and the bus is reached or known
// to be absent.
bool notificationsIdle();

// The accessible interface of a top-level window's client area, and of the
// described part `id` inside it; nullptr when there is none.
class QAccessibleInterface;
QAccessibleInterface* accessiblePanel(HWND window);
QAccessibleInterface* accessiblePart(HWND window, int id);
// Each change that the described parts tell assistive technology ("created",
// "text", "state"), also when no reader listens; nullptr stops recording.
void setAccessibilityRecorder(std::function<void(HWND window, int id, const char* change)> recorder);
