// SPDX-License-Identifier: MIT
// What every fuzz target needs: a private working and settings folder, made
// once per process, so that the program's files land nowhere else.
#pragma once

#include <string>

// Makes a fresh folder under $TMPDIR, enters it as the working folder and
// points XDG_CONFIG_HOME at a folder inside it.  Returns the working folder.
const std::string& fuzzFolder();

// The settings folder the program uses under that XDG_CONFIG_HOME.
std::string fuzzSettingsFolder();

// Whole files, byte for byte; a missing file reads as empty.
std::string readWhole(const std::string& path);
void writeWhole(const std::string& path, const std::string& bytes);
