// SPDX-License-Identifier: MIT
// Small files the interface unit keeps from run to run in the user's state
// folder ($XDG_STATE_HOME/casa-lookout, ~/.local/state/casa-lookout by
// default): the install's own id and the dashboard's wrong codes.  Each is
// the user's alone (mode 600), written whole or not at all.  No toolkit.
#pragma once

#include <string>

// The state folder, made (mode 700) when it is not there; empty with the
// reason when it cannot be made or others could change what is in it.
std::string stateFolder(std::string* reason);

enum class PrivateFile {
    Read,     // `text` holds it
    Missing,  // not there
    Refused,  // there and not used: `reason` says why
};

// A regular file of the user's own that nobody else may read or change, at
// most `longest` bytes; opened without following a link and without waiting.
PrivateFile readPrivateFile(const std::string& path, std::size_t longest, std::string* text, std::string* reason);

// Writes the file whole (mode 600, beside it first, then renamed over it), or
// leaves it as it was and says why.
bool writePrivateFile(const std::string& path, const std::string& text, std::string* reason);
