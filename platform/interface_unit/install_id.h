// SPDX-License-Identifier: MIT
// The install's own id: random, made at the first start with a broker and
// kept in the state folder (install-id, mode 600), so that it stays from run
// to run.  The default client id and the discovery node id are made from two
// halves of it that tell nothing of each other: the node id is in every
// discovery topic, and a client that logged in with the client id could end
// the supervisor's session.
#pragma once

#include <string>

struct InstallId {
    std::string clientId;  // casa-lookout-<16 hex digits>
    std::string nodeId;    // casa-lookout-<16 other hex digits>
};

// Read from the state folder, or made and kept there.  When it can be
// neither read nor kept, an id for this run only, said once on stderr.
InstallId installId();
