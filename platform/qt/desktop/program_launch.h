// SPDX-License-Identifier: MIT
// Where the stand-ins for Notepad and the help program are found.
#pragma once

#include <string>

namespace qthost {

// Tests point the search at a folder of their own ("" restores the usual one).
void setToolsFolder(const std::string& folder);
// The path of a tool, or "" when there is none.
std::string toolPath(const std::string& name);
std::string helpFilePath(const std::string& name);

}  // namespace qthost
