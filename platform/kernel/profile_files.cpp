// SPDX-License-Identifier: MIT
// Profile files (clookout.ini, win.ini) with the platform's rules: section and
// key names compared case-insensitively, the section name written as given,
// values cut to the caller's buffer, every other section, key, comment and
// line end left as it was, and the file replaced atomically so that a crash
// or a full disk never leaves half a file.
#include "platform/file_names.h"
#include "platform/kernel/profile_text.h"
#include "platform/profile_batch.h"
#include "platform/winapi.h"

#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const WIN_INI = "win.ini";

enum class FileState {
    ABSENT,      // nothing there: read as empty, created by a write
    READ,        // a regular file, read whole
    UNREADABLE,  // a regular file that could not be read: never replaced
    NOT_A_FILE,  // a folder, FIFO, device or socket: read as empty, never written
};

struct Profile {
    FileState state = FileState::ABSENT;
    ProfileText text;
};

// Opened without blocking (a FIFO would wait for a writer for ever) and taken
// only if it is a regular file.
Profile readProfile(const std::string& path)
{
    Profile profile;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        struct stat info;
        if (::stat(path.c_str(), &info) == 0)
            profile.state = S_ISREG(info.st_mode) ? FileState::UNREADABLE : FileState::NOT_A_FILE;
        return profile;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        profile.state = FileState::NOT_A_FILE;
        ::close(fd);
        return profile;
    }
    profile.state = FileState::UNREADABLE;
    if (static_cast<unsigned long long>(info.st_size) > ProfileText::MAX_SIZE) {
        ::close(fd);
        return profile;
    }
    try {
        // One byte more than the file holds, so that the end is seen without
        // growing the buffer: growing a string copies it into one twice its size.
        std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
        std::size_t have = 0;
        bool failed = false;
        for (;;) {
            if (have == bytes.size()) {  // the file grew while it was read
                if (bytes.size() > ProfileText::MAX_SIZE)
                    break;
                bytes.resize(std::min(bytes.size() + 65536, ProfileText::MAX_SIZE + 1));
            }
            const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
            if (got < 0 && errno == EINTR)
                continue;
            failed = got < 0;
            if (got <= 0)
                break;
            have += static_cast<std::size_t>(got);
        }
        ::close(fd);
        fd = -1;
        if (failed)
            return profile;
        if (have > ProfileText::MAX_SIZE)
            return profile;  // larger than any profile file is kept
        bytes.resize(have);
        profile.text = ProfileText(std::move(bytes));
        profile.state = FileState::READ;
    } catch (const std::exception&) {
        if (fd >= 0)
            ::close(fd);
        profile.text = ProfileText();
    }
    return profile;
}

// The file a write replaces: the path itself when it is a regular file or
// nothing yet (`made` then); the target of a symlink to a regular file,
// replaced in its own folder so that the link stays, when the link and that
// folder are the user's own.  Anything else is refused: a symlink to a device,
// FIFO or folder, a dangling one, one of another user or into another user's
// folder, or no regular file at all.
bool writeTarget(const std::string& path, std::string& target, bool& made)
{
    made = false;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
        target = path;
        made = errno == ENOENT;
        return made;
    }
    if (S_ISREG(info.st_mode)) {
        target = path;
        return true;
    }
    if (!S_ISLNK(info.st_mode) || !linkIsTheUsersOwn(path))
        return false;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return false;
    target = real;
    std::free(real);
    return ::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The rename is kept by the disk only once its folder is: without this, a
// power cut soon after a stop could bring the old file back.
bool syncFolderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;  // a folder that cannot be opened (no right to read it) holds the file all the same
    const bool synced = ::fsync(fd) == 0 || (errno != EIO && errno != ENOSPC && errno != EDQUOT);
    ::close(fd);
    return synced;
}

bool writeProfile(const std::string& path, const ProfileText& text)
{
    std::string target;
    bool made = false;
    if (!writeTarget(path, target, made))
        return false;
    QSaveFile file(QString::fromLocal8Bit(target.c_str()));
    // Unbuffered, so that a write the disk cuts short is seen here: a buffered
    // write that fails only when it is flushed lets commit() put half a file
    // in place of the whole one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // A file made here is the user's alone; one that was there keeps its mode.
    if (made && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    const bool written = text.writeTo([&file](const char* data, std::size_t size) {
        return file.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
    });
    if (!written) {
        file.cancelWriting();
        return false;
    }
    return file.commit() && syncFolderOf(target);
}

// The open batches: one reading of each file, held until its end.
struct Batch {
    std::string name;  // as the caller spelt it
    std::string path;
    int depth = 1;
    bool changed = false;
    Profile profile;
};

std::vector<std::unique_ptr<Batch>>& batches()
{
    static std::vector<std::unique_ptr<Batch>> open;
    return open;
}

bool sameSpelling(const std::string& a, const char* b)
{
    return a.size() == std::strlen(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
}

// The batch of a file, by its name, or by its path for another spelling.
Batch* batchFor(const char* name, const std::string* path = nullptr)
{
    auto& open = batches();
    if (open.empty())
        return nullptr;
    for (const auto& batch : open)
        if (sameSpelling(batch->name, name))
            return batch.get();
    const std::string resolved = path ? *path : profileFilePath(name);
    for (const auto& batch : open)
        if (batch->path == resolved)
            return batch.get();
    return nullptr;
}

// The reading a call works on: its batch's, or a fresh one.
class Reading {
public:
    explicit Reading(const char* name)
    {
        batch_ = batchFor(name);
        if (!batch_)
            own_ = readProfile(profileFilePath(name));
    }
    const Profile& profile() const { return batch_ ? batch_->profile : own_; }

private:
    Batch* batch_ = nullptr;
    Profile own_;
};

int copyCut(std::string_view value, LPSTR buffer, int bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return 0;
    const std::size_t length = std::min(value.size(), static_cast<std::size_t>(bufferSize - 1));
    if (length > 0)
        std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

// A value in double quotes is read without them; a single quote is kept.
std::string_view unquoted(std::string_view value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// The default without its trailing blanks.
std::string_view defaultText(LPCSTR defaultValue)
{
    std::string_view text = defaultValue ? defaultValue : "";
    const auto last = text.find_last_not_of(" \t");
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// The key names of a section, each ended by a zero byte and the list by a
// second one.  A list too long for the buffer keeps its first size - 2 bytes,
// the last name cut where it falls, and then the two zero bytes.
int copyKeyNames(const ProfileText& text, LPCSTR section, LPSTR buffer, int bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return 0;
    const std::size_t size = static_cast<std::size_t>(bufferSize);
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    const std::size_t length = text.keyNames(section, buffer, size - 1);
    if (length + 1 <= size) {
        buffer[length] = '\0';
        if (length == 0 && size >= 2)
            buffer[1] = '\0';
        return static_cast<int>(length);
    }
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return bufferSize - 2;
}

// The integer value of a profile text: leading blanks, an optional sign, then
// digits, taken as a 32-bit unsigned number (longer runs wrap) and returned in
// the 16-bit result; a text without digits gives 0.
UINT integerValue(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    uint32_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        value = value * 10u + static_cast<uint32_t>(text[i++] - '0');
    return static_cast<UINT>(negative ? 0u - value : value);
}

int getString(const char* name, LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int bufferSize)
{
    try {
        const Reading reading(name);
        const ProfileText& text = reading.profile().text;
        if (section && !key)
            return copyKeyNames(text, section, buffer, bufferSize);
        std::string_view value;
        if (section && text.value(section, key, value))
            return copyCut(unquoted(value), buffer, bufferSize);
    } catch (const std::exception&) {
        // read as an absent file
    }
    return copyCut(defaultText(defaultValue), buffer, bufferSize);
}

UINT getInt(const char* name, LPCSTR section, LPCSTR key, int defaultValue)
{
    if (!section || !key)
        return static_cast<UINT>(defaultValue);
    try {
        const Reading reading(name);
        std::string_view value;
        if (reading.profile().text.value(section, key, value))
            return integerValue(unquoted(value));
    } catch (const std::exception&) {
        // read as an absent file
    }
    return static_cast<UINT>(defaultValue);
}

// One call's change: a null key deletes the section, a null value the key.
bool apply(ProfileText& text, LPCSTR section, LPCSTR key, LPCSTR value, bool& refused)
{
    refused = false;
    if (!key)
        return text.removeSection(section);
    if (!value)
        return text.removeKey(section, key);
    return text.setValue(section, key, value, refused);
}

bool writable(const Profile& profile)
{
    // A file that could not be read would lose every line it holds; anything
    // that is no regular file is never written through.
    return profile.state == FileState::ABSENT || profile.state == FileState::READ;
}

BOOL writeString(const char* name, LPCSTR section, LPCSTR key, LPCSTR value)
{
    if (!section)
        return FALSE;
    try {
        bool refused = false;
        if (Batch* batch = batchFor(name)) {
            if (!writable(batch->profile))
                return FALSE;
            batch->changed |= apply(batch->profile.text, section, key, value, refused);
            return refused ? FALSE : TRUE;
        }
        const std::string path = profileFilePath(name);
        Profile profile = readProfile(path);
        if (!writable(profile))
            return FALSE;
        if (!apply(profile.text, section, key, value, refused))
            return refused ? FALSE : TRUE;  // nothing changed: nothing written, nothing created
        return writeProfile(path, profile.text) ? TRUE : FALSE;
    } catch (const std::exception&) {
        return FALSE;
    }
}

}  // namespace

BOOL BeginProfileBatch(LPCSTR fileName)
{
    const char* name = fileName ? fileName : WIN_INI;
    try {
        const std::string path = profileFilePath(name);
        if (Batch* batch = batchFor(name, &path)) {
            ++batch->depth;
            return batch->profile.state == FileState::UNREADABLE ? FALSE : TRUE;
        }
        auto batch = std::make_unique<Batch>();
        batch->name = name;
        batch->path = path;
        batch->profile = readProfile(path);
        const BOOL readable = batch->profile.state == FileState::UNREADABLE ? FALSE : TRUE;
        batches().push_back(std::move(batch));
        return readable;
    } catch (const std::exception&) {
        return FALSE;
    }
}

BOOL EndProfileBatch(LPCSTR fileName)
{
    const char* name = fileName ? fileName : WIN_INI;
    auto& open = batches();
    Batch* batch = nullptr;
    try {
        batch = batchFor(name);
    } catch (const std::exception&) {
        return FALSE;
    }
    if (!batch)
        return FALSE;
    if (--batch->depth > 0)
        return TRUE;
    BOOL result = TRUE;
    try {
        if (batch->changed)
            result = writeProfile(batch->path, batch->profile.text) ? TRUE : FALSE;
    } catch (const std::exception&) {
        result = FALSE;
    }
    open.erase(std::find_if(open.begin(), open.end(), [batch](const auto& held) { return held.get() == batch; }));
    return result;
}

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int bufferSize,
                            LPCSTR fileName)
{
    return getString(fileName ? fileName : WIN_INI, section, key, defaultValue, buffer, bufferSize);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName)
{
    return getInt(fileName ? fileName : WIN_INI, section, key, defaultValue);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    return writeString(fileName ? fileName : WIN_INI, section, key, value);
}

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int bufferSize)
{
    return getString(WIN_INI, section, key, defaultValue, buffer, bufferSize);
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue)
{
    return getInt(WIN_INI, section, key, defaultValue);
}
