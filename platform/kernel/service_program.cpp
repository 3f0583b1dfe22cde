// SPDX-License-Identifier: MIT
// `clookout --service`: the service's own program, which loads no toolkit of
// windows, found among the installed tools or in the build's tools/.
#include "platform/program.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef LOOKOUT_INSTALLED_TOOLS_DIR
#define LOOKOUT_INSTALLED_TOOLS_DIR ""
#endif

namespace {

const char* const SERVICE = "--service";
const char* const SERVICE_PROGRAM = "clookout-service";

// The service's program: among the installed tools, or in the build's
// tools/ for a program run in its build folder.
std::string serviceProgram()
{
    char self[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return std::string();
    std::string folder(self, static_cast<std::size_t>(length));
    folder.erase(folder.rfind('/'));
    std::vector<std::string> places;
    if (*LOOKOUT_INSTALLED_TOOLS_DIR)
        places.push_back(folder + "/" + LOOKOUT_INSTALLED_TOOLS_DIR + "/" + SERVICE_PROGRAM);
#ifdef LOOKOUT_BUILD_DIR
    places.push_back(folder + "/tools/" + SERVICE_PROGRAM);
#endif
    for (const std::string& place : places)
        if (::access(place.c_str(), X_OK) == 0)
            return place;
    return std::string();
}

// `clookout --service ...`: the service's own program, which loads no
// toolkit of windows, takes over this process (the service manager's main
// process stays the same) with the other arguments.
}  // namespace

int startServiceProgram(int argc, char** argv)
{
    const std::string program = serviceProgram();
    if (program.empty()) {
        std::fprintf(stderr, "clookout: %s is not installed beside clookout: the service cannot start\n",
                     SERVICE_PROGRAM);
        return 1;
    }
    std::vector<char*> arguments{argv[0]};
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        if (!optionsEnded && std::strcmp(argv[i], SERVICE) == 0)
            continue;
        optionsEnded = optionsEnded || std::strcmp(argv[i], "--") == 0;
        arguments.push_back(argv[i]);
    }
    arguments.push_back(nullptr);
    ::execv(program.c_str(), arguments.data());
    std::fprintf(stderr, "clookout: %s cannot be started: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}
