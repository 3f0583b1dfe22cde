// SPDX-License-Identifier: MIT
// The service manager's side of the notify calls.
#pragma once

#include <string>

// A datagram socket of the test's own in the abstract namespace, where the
// service manager would listen (NOTIFY_SOCKET).
class NotifySocket {
public:
    NotifySocket();
    ~NotifySocket();
    // NOTIFY_SOCKET's value for it.
    const std::string& address() const { return address_; }
    // The next message, or "" when none came within the limit.
    std::string next(int limitMs);

private:
    int fd_ = -1;
    std::string address_;
};
