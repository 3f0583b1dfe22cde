// SPDX-License-Identifier: MIT
#include "platform/service/unit_failure_pause.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace svchost {

namespace {
const char* const NOTE_NAME = "unit-failures";
// The longest pause is already reached at nine failures in a row (60 s doubled eight times is
// 15360 s, cut to 14400 s), so this cap never shortens a pause. It bounds the number stored and
// the number accepted back.
constexpr int MOST_FAILURES_COUNTED = 64;
}  // namespace

std::int64_t pauseAfter(int failures)
{
    if (failures <= 0)
        return 0;
    std::int64_t pause = FIRST_PAUSE_S;
    // Doubling stops once the longest pause is reached, so a huge count can neither overflow nor
    // loop for long. Three failures double twice: 60, 120, 240 s.
    for (int i = 1; i < failures && pause < LONGEST_PAUSE_S; ++i)
        pause *= 2;
    return std::min(pause, LONGEST_PAUSE_S);
}

FailureNote readFailureNote(const std::string& folder)
{
    FailureNote note;
    // O_NOFOLLOW refuses a symbolic link and O_NONBLOCK keeps a FIFO of this name from blocking
    // the start; the check of the opened descriptor then rejects whatever is no regular file of
    // this user.
    const int fd = ::open((folder + "/" + NOTE_NAME).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return note;
    struct stat info {};
    char text[64] = {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
        const ssize_t length = ::read(fd, text, sizeof text - 1);
        text[length > 0 ? length : 0] = '\0';
    }
    ::close(fd);
    // Exactly the line the service writes, and nothing after it.
    int failures = 0;
    long long endedAt = 0;
    char written[64];
    // Printing the parsed numbers again and comparing catches what sscanf lets pass, such as "03
    // 100" or trailing text.
    if (std::sscanf(text, "%d %lld", &failures, &endedAt) == 2 && failures > 0 && failures <= MOST_FAILURES_COUNTED &&
        endedAt > 0 && std::snprintf(written, sizeof written, "%d %lld\n", failures, endedAt) > 0 &&
        std::strcmp(written, text) == 0) {
        note.failures = failures;
        note.endedAt = endedAt;
    }
    return note;
}

void writeFailureNote(const std::string& folder, const FailureNote& note)
{
    const std::string path = folder + "/" + NOTE_NAME;
    std::string temporary = path + ".XXXXXX";
    // mkostemp writes the real name into the string, which rename and unlink then use. The file
    // lies in the same folder so that the rename stays within one file system.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    char text[64];
    const int length =
        std::snprintf(text, sizeof text, "%d %lld\n", note.failures, static_cast<long long>(note.endedAt));
    const bool written = ::write(fd, text, static_cast<std::size_t>(length)) == length;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0)
        ::unlink(temporary.c_str());
}

void removeFailureNote(const std::string& folder)
{
    ::unlink((folder + "/" + NOTE_NAME).c_str());
}

FailureNote afterFailure(const FailureNote& before, std::int64_t startedAt, std::int64_t now)
{
    // With a note of 3 failures, a run of 3599 s makes it 4 and one of 3600 s puts it back to 1.
    const bool inARow = before.failures > 0 && now - startedAt < WATCHED_RUN_S;
    FailureNote note;
    note.failures = inARow ? std::min(before.failures + 1, MOST_FAILURES_COUNTED) : 1;
    note.endedAt = now;
    return note;
}

std::int64_t pauseLeft(const FailureNote& note, std::int64_t now)
{
    if (note.failures <= 0)
        return 0;
    const std::int64_t left = note.endedAt + pauseAfter(note.failures) - now;
    // A clock set back leaves no pause longer than the longest one.
    return std::clamp<std::int64_t>(left, 0, LONGEST_PAUSE_S);
}

}  // namespace svchost
