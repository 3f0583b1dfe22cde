// SPDX-License-Identifier: MIT
// The locks held through an open file, as the kernel tells them among that
// file's facts (/proc/PID/fdinfo/FD), read for the one-copy lock.
#pragma once

#include <istream>
#include <sys/types.h>

// True when an open file's facts name an flock that `pid` holds through it.
bool fdInfoHoldsFlock(std::istream& fdInfo, pid_t pid);
