// The one-copy lock behind the previous-instance handle of WinMain.
#pragma once

// Takes the lock for this user; true when another living copy holds it.  A
// lock left by a copy that died is taken over.  The lock is kept until
// releaseInstanceLock() or the end of the process.
bool anotherInstanceRunning();
void releaseInstanceLock();
