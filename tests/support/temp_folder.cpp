// SPDX-License-Identifier: MIT
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

void TempFolderTest::SetUp()
{
    oldCwd_ = fs::current_path().string();
    std::string pattern = (fs::temp_directory_path() / "lookout-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    ASSERT_NE(made, nullptr);
    root_ = made;
    work_ = root_ + "/work";
    config_ = root_ + "/config";
    fs::create_directories(work_);
    fs::create_directories(config_ + "/casa-lookout");
    fs::current_path(work_);
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    setenv("XDG_STATE_HOME", (root_ + "/state").c_str(), 1);
}

void TempFolderTest::TearDown()
{
    fs::current_path(oldCwd_);
    // Errors are dropped so that cleaning goes as far as it can. Each folder gets its rights back
    // before the iterator steps into it.
    std::error_code ignored;
    // Give back write rights a test may have taken away, then remove everything.
    for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator(); ++it)
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    // The iterator visits only what is inside the root, not the root itself.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
}

std::string TempFolderTest::readFile(const std::string& path)
{
    // Streamed whole: a read that fails (a process's file in /proc, the
    // process ended meanwhile) ends the bytes rather than throwing.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void TempFolderTest::writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool TempFolderTest::fileExists(const std::string& path)
{
    return fs::exists(path);
}
