// SPDX-License-Identifier: MIT
// Another account on this machine, made for one test (as root, with useradd)
// and removed after it, to plant files as someone else would: its files are
// made by a child process that runs under the account's ids.
#pragma once

#include <functional>
#include <string>

#include <sys/types.h>

class SecondAccount {
public:
    SecondAccount();
    ~SecondAccount();
    SecondAccount(const SecondAccount&) = delete;
    SecondAccount& operator=(const SecondAccount&) = delete;

    // False, with the reason, where no account can be made (not root, no useradd).
    bool ready() const { return ready_; }
    const std::string& whyNot() const { return whyNot_; }
    uid_t uid() const { return uid_; }

    // Runs `action` in a child process as the account; true when it returned true.
    bool run(const std::function<bool()>& action) const;
    // Writes `bytes` to `path` as the account, with `mode` (no umask).
    bool plant(const std::string& path, const std::string& bytes, mode_t mode) const;
    // Makes the folder of `path` and those above it reachable by the account,
    // and the folder itself one it may write (as a group folder without the
    // sticky bit is).
    static void openFolderToOthers(const std::string& folder);

private:
    std::string name_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool ready_ = false;
    std::string whyNot_;
};
