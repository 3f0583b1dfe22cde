// SPDX-License-Identifier: MIT
// The kernel's list of file locks (/proc/locks), read for the one-copy lock.
#pragma once

#include <istream>
#include <sys/types.h>

// True when the list names an flock that `pid` holds on inode `inode` of
// device `device` (major and minor as the kernel writes them).
bool locksListHolds(std::istream& locks, pid_t pid, dev_t device, ino_t inode);
