// SPDX-License-Identifier: MIT
// The one-copy lock behind the previous-instance handle of WinMain.
#pragma once

#include <string>

enum class InstanceLock {
    Taken,          // this copy holds it: no other copy runs
    HeldByAnother,  // a living copy holds it
    Unavailable,    // no lock file could be made or locked anywhere
};

// Takes the lock for this user: an flock on casa-lookout.lock in
// $XDG_RUNTIME_DIR, or in the settings folder when the runtime folder cannot
// be used; and, beside it, casa-lookout.settings.lock in the settings
// folder, which every copy on the same settings meets whatever runtime folder
// it was given (a terminal without one, make run with one of its own).  The
// kernel lets go of it when its owner dies, so whatever a copy
// that died left in the file never blocks a start.  The file is never
// deleted; while held it names its owner's process.  Asked again while held,
// the answer is Taken.
InstanceLock takeInstanceLock();
// True when another living copy holds the lock (takeInstanceLock()).
bool anotherInstanceRunning();
void releaseInstanceLock();

// Why no lock could be had: one line per place tried, "path: reason".
std::string instanceLockFailures();

// Asks the copy that holds the lock to bring its window to the front with
// SIGUSR1.  Only a process that holds the lock, runs this same program
// file, belongs to this user and catches the signal is asked; true when it
// was.  The activation token the desktop gave this start
// (XDG_ACTIVATION_TOKEN) goes with the request, in a file of this user's
// beside the lock, for the running copy's compositor to let it come forward.
bool askRunningCopyToComeForward();
// In the copy that holds the lock: the token that came with the last
// request, or "" for none; taken, so that it serves that request alone.
std::string takeComeForwardToken();
