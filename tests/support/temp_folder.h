// SPDX-License-Identifier: MIT
// A fresh temporary working folder and config folder for one test; the
// runtime and state folders ($XDG_RUNTIME_DIR, $XDG_STATE_HOME) are the
// test's own too.
#pragma once

#include <gtest/gtest.h>

#include <string>

class TempFolderTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The working folder (the current directory during the test).
    const std::string& workDir() const { return work_; }
    // $XDG_CONFIG_HOME during the test; the program's folder is configDir()/casa-lookout.
    const std::string& configHome() const { return config_; }
    std::string appConfigDir() const { return config_ + "/casa-lookout"; }

    // Whole-file helpers, byte for byte.
    static std::string readFile(const std::string& path);
    static void writeFile(const std::string& path, const std::string& bytes);
    static bool fileExists(const std::string& path);
    std::string inWork(const std::string& name) const { return work_ + "/" + name; }
    std::string inConfig(const std::string& name) const { return appConfigDir() + "/" + name; }

private:
    std::string root_;
    std::string work_;
    std::string config_;
    std::string oldCwd_;
};
