// SPDX-License-Identifier: MIT
#include "tests/service/notify_socket.h"

#include <QRandomGenerator>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Plays the receiving end of the notify protocol for a test. The constructor binds a datagram
// socket to an abstract name made of the process id and a random number, and keeps that name for
// the service's environment; next() then takes one waiting message per call.
NotifySocket::NotifySocket()
{
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd_, 0);
    const std::string name = "casa-lookout-notify-" + std::to_string(::getpid()) + "-" +
                             std::to_string(QRandomGenerator::global()->generate());
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    // The abstract namespace: a leading NUL, no file.
    std::memcpy(where.sun_path + 1, name.data(), name.size());
    // Abstract names count every byte, so the length stops at the name's end; the whole struct's
    // size would bind a name padded with NULs.
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&where), length), 0) << std::strerror(errno);
    address_ = "@" + name;
}

NotifySocket::~NotifySocket()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string NotifySocket::next(int limitMs)
{
    pollfd ready{fd_, POLLIN, 0};
    // A timeout and a failed poll both come back as "".
    if (::poll(&ready, 1, limitMs) <= 0)
        return std::string();
    char text[4096];
    const ssize_t length = ::recv(fd_, text, sizeof text, 0);
    return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}
