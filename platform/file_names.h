// SPDX-License-Identifier: MIT
// File names as the program spells them, on a case-sensitive file system.
#pragma once

#include <string>
#include <vector>

// The path to use for a file the program names: an existing entry of the same
// folder whose name matches case-insensitively (an exact match first),
// otherwise the name as spelt.  Every file operation goes through this.
std::string resolveFileName(const std::string& name);

// The entry the program's own file operations last resolved a name to, in
// any spelling (LOGFILE.DAT for logfile.dat once the log has been written
// there), while that entry is still there; otherwise resolveFileName(name).
// A folder that holds both LOGFILE.DAT and logfile.dat then shows the file
// the program writes, not the other one.  Records nothing itself.
std::string usedFileName(const std::string& name);

// Tells the name's entry to usedFileName for a file the program opens by
// name without resolveFileName (the log, which is opened as spelt first and
// by the spelling its folder was found to hold only when that is missing).
void noteFileNameUsed(const std::string& name, const std::string& entry);

// For each name, the entry of `folder` it names: the name as spelt when that
// is there, else one that matches case-insensitively, else "".  One read of
// the folder for all the names: a caller that keeps the answer can then open
// and move its files by name without reading the folder again.
std::vector<std::string> findEntries(const std::string& folder, const std::vector<std::string>& names);

// The folder that stands for the Windows directory: $XDG_CONFIG_HOME/casa-lookout
// (default ~/.config/casa-lookout), created when needed.  No trailing slash.
std::string windowsDirectory();

// A bare file name (no folder part) placed in the Windows directory, as the
// profile calls do; any other name resolved as it stands.
std::string profileFilePath(const std::string& name);

// A symbolic link the program may write through: the link is the user's own
// and so is the folder of the file it leads to, so that no one else can turn
// a write of the program's into a write of another of the user's files.
bool linkIsTheUsersOwn(const std::string& link);

// Why someone other than the user could change the profile file `name` (a
// bare name is in the settings folder): "" when the file, its folder and, for
// a symbolic link, the link and the folder of its target are the user's own
// and no one else may write them; otherwise which of them is not, with its
// path.  A file that is not there gives "": there is nothing to read.
std::string profileFileOpenToOthers(const std::string& name);
