// SPDX-License-Identifier: MIT
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

// Moves the process into a private temporary folder on first use, and reads and writes whole
// files; asking for the settings path triggers the same setup.
const std::string& fuzzFolder()
{
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lookout-fuzz-XXXXXX";
        // mkdtemp fills in the six X's in place, so pattern names the real folder only from here
        // on.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        const std::string config = pattern + "/config";
        ::mkdir(config.c_str(), 0700);
        ::mkdir((config + "/casa-lookout").c_str(), 0700);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        if (::chdir(pattern.c_str()) != 0)
            std::abort();
        return pattern;
    }();
    return folder;
}

std::string fuzzSettingsFolder()
{
    return fuzzFolder() + "/config/casa-lookout";
}

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeWhole(const std::string& path, const std::string& bytes)
{
    // Truncation keeps a shorter input from leaving the tail of a longer earlier one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
