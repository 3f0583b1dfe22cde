// SPDX-License-Identifier: MIT
// A fresh working and config folder for one benchmark, removed afterwards:
// the scripted host with recording off, an empty monitor and a begun log.
#pragma once

#include "core/monitor_state.h"
#include "platform/scripted_host.h"
#include "storage/event_log.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

class Workplace {
public:
    Workplace()
    {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "lookout-bench-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        fs::create_directories(root_ + "/work");
        fs::create_directories(root_ + "/config/casa-lookout");
        previous_ = fs::current_path().string();
        fs::current_path(root_ + "/work");
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        monitorState = MonitorState{};
        scripted::reset();
        scripted::setRecording(false);
        createLogFile();
    }
    ~Workplace()
    {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
        scripted::reset();
    }
    Workplace(const Workplace&) = delete;
    Workplace& operator=(const Workplace&) = delete;

    // A file of the settings folder.
    std::string config(const char* name) const { return root_ + "/config/casa-lookout/" + name; }

private:
    std::string root_;
    std::string previous_;
};
