// SPDX-License-Identifier: MIT
// The scripted host's dashboard commands: what a test queued, in order.
#include "platform/interface_unit/scripted/scripted_interface_unit.h"

#include <deque>

namespace {

std::deque<RemoteCommand>& queued()
{
    static std::deque<RemoteCommand> instance;
    return instance;
}

}  // namespace

bool takeRemoteCommand(RemoteCommand* command)
{
    if (queued().empty())
        return false;
    *command = queued().front();
    queued().pop_front();
    return true;
}

namespace scripted {

void queueRemoteCommand(const RemoteCommand& command)
{
    queued().push_back(command);
}

}  // namespace scripted
