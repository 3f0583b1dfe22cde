// SPDX-License-Identifier: MIT
// OpenFile, as far as the program uses it: the existence test.
#include "platform/file_names.h"
#include "platform/winapi.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// A bare name is looked for in the working folder, then in the Windows
// directory, as the platform searches.
static std::string findFile(const std::string& name)
{
    std::error_code error;
    const std::string here = resolveFileName(name);
    if (fs::is_regular_file(here, error))
        return here;
    if (name.find('/') == std::string::npos) {
        const std::string there = profileFilePath(name);
        if (fs::is_regular_file(there, error))
            return there;
    }
    return {};
}

HFILE OpenFile(LPCSTR fileName, OFSTRUCT* info, UINT style)
{
    if (info) {
        std::memset(info, 0, sizeof *info);
        info->cBytes = sizeof *info;
    }
    if (!fileName || !(style & OF_EXIST))
        return HFILE_ERROR;  // only the existence test is served
    const std::string found = findFile(fileName);
    if (found.empty()) {
        if (info)
            info->nErrCode = 2;  // file not found
        return HFILE_ERROR;
    }
    if (info) {
        std::error_code error;
        const std::string full = fs::absolute(found, error).string();
        std::strncpy(info->szPathName, full.c_str(), sizeof info->szPathName - 1);
    }
    return 1;  // the file is left closed
}
