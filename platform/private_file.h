// SPDX-License-Identifier: MIT
// Whether a file the program reads a secret from, or writes the house into,
// is the user's alone: a file of someone else's, or one others may change,
// could hand them the secret or what the house does, or feed the program
// what they wrote.
#pragma once

#include <string>

enum class Privacy {
    Secret,   // no one else may read or change it (a code, a password)
    Kept,     // the same, for a file the program makes anew itself when it is not so (the state files)
    Written,  // no one else may change it (the log, the history)
};

// "" when the open file `fd` is a regular file of the user's own that no one
// else may change (nor, for a secret, read); otherwise why not, as the end of
// a sentence about the file: "it is not a regular file", "it belongs to
// another user", "other users can read or change it (mode 0644; chmod 600
// makes it yours alone)" (for a kept file, which the user need not mend:
// "... (mode 0644)"), "other users can change it (mode 0666)".
std::string privateFileProblem(int fd, Privacy privacy);

// The same for the file at `path` (a link to it counts only when the link is
// the user's own); "" for a file that is not there.
std::string privatePathProblem(const std::string& path, Privacy privacy);
