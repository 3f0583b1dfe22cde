// SPDX-License-Identifier: MIT
// The section [Interface Unit] of clookout.ini: the broker and the topics of
// the interface unit.  Read once at start; the stop never writes it, so the
// operator's hand-written section stays as it is.
#pragma once

#include "platform/interface_unit/interface_unit.h"

// The section as read, with defaults for what is missing.  A value that cannot
// be used (a wildcard topic, a port that is no port) is told on stderr and left
// out or replaced by its default.  No broker host: no link.
InterfaceUnitSettings readInterfaceUnitSettings();
