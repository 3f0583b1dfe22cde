// Profile files (clookout.ini, win.ini) with the platform's rules: section and
// key names compared case-insensitively, the section name written as given,
// values cut to the caller's buffer, every other section, key and comment left
// as it was, and the file replaced atomically so that a crash or a full disk
// never leaves half a file.
#include "platform/file_names.h"
#include "platform/winapi.h"

#include <QSaveFile>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <strings.h>
#include <vector>

namespace {

const char* const WIN_INI = "win.ini";

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool sameName(const std::string& a, const std::string& b)
{
    return strcasecmp(trimmed(a).c_str(), trimmed(b).c_str()) == 0;
}

// A profile file as its lines, without their line ends.
struct Profile {
    std::vector<std::string> lines;
    std::string lineEnd = "\r\n";
    std::string byteOrderMark;  // an editor's UTF-8 mark, kept but not read as part of the first line
    bool unreadable = false;  // a file is there but its lines could not be read
};

Profile readProfile(const std::string& path)
{
    Profile profile;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return profile;  // absent, or something that is no file: read as empty
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        profile.unreadable = true;
        return profile;
    }
    std::string bytes;
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        profile.unreadable = true;
        return profile;
    }
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        profile.byteOrderMark = bytes.substr(0, 3);
        bytes.erase(0, 3);
    }
    // Keep the line ends the file already has.
    const auto firstNewline = bytes.find('\n');
    if (firstNewline != std::string::npos && (firstNewline == 0 || bytes[firstNewline - 1] != '\r'))
        profile.lineEnd = "\n";
    std::string::size_type start = 0;
    while (start < bytes.size()) {
        auto end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        profile.lines.push_back(line);
        start = end + 1;
    }
    return profile;
}

// The name of a section line "[name]", or nothing for any other line.
std::optional<std::string> sectionName(const std::string& line)
{
    const std::string text = trimmed(line);
    if (text.empty() || text[0] != '[')
        return std::nullopt;
    const auto close = text.find(']');
    return text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
}

bool isComment(const std::string& line)
{
    const std::string text = trimmed(line);
    return !text.empty() && text[0] == ';';
}

// The key of a "key=value" line, or nothing.
std::optional<std::string> keyName(const std::string& line)
{
    if (isComment(line) || sectionName(line))
        return std::nullopt;
    const auto equals = line.find('=');
    if (equals == std::string::npos)
        return std::nullopt;
    return trimmed(line.substr(0, equals));
}

std::string valueOf(const std::string& line)
{
    return trimmed(line.substr(line.find('=') + 1));
}

// Index range [first, last) of the lines of a section, after its header line.
struct SectionRange {
    std::size_t header;
    std::size_t first;
    std::size_t last;
};

std::optional<SectionRange> findSection(const Profile& profile, const std::string& section)
{
    for (std::size_t i = 0; i < profile.lines.size(); ++i) {
        const auto name = sectionName(profile.lines[i]);
        if (!name || !sameName(*name, section))
            continue;
        std::size_t end = i + 1;
        while (end < profile.lines.size() && !sectionName(profile.lines[end]))
            ++end;
        return SectionRange{i, i + 1, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> findKey(const Profile& profile, const SectionRange& range, const std::string& key)
{
    for (std::size_t i = range.first; i < range.last; ++i) {
        const auto name = keyName(profile.lines[i]);
        if (name && sameName(*name, key))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> lookUp(const std::string& path, LPCSTR section, LPCSTR key)
{
    if (!section || !key)
        return std::nullopt;
    const Profile profile = readProfile(path);
    const auto range = findSection(profile, section);
    if (!range)
        return std::nullopt;
    const auto line = findKey(profile, *range, key);
    if (!line)
        return std::nullopt;
    return valueOf(profile.lines[*line]);
}

bool writeProfile(const std::string& path, const Profile& profile)
{
    std::string bytes = profile.byteOrderMark;
    for (const std::string& line : profile.lines)
        bytes += line + profile.lineEnd;
    QSaveFile file(QString::fromLocal8Bit(path.c_str()));
    // Unbuffered, so that a write the disk cuts short is seen here: a buffered
    // write that fails only when it is flushed lets commit() put half a file
    // in place of the whole one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

int copyCut(const std::string& value, LPSTR buffer, int bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return 0;
    const std::size_t length = std::min(value.size(), static_cast<std::size_t>(bufferSize - 1));
    std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

// The integer value of a profile text: leading blanks, an optional sign, then
// digits; a text without digits gives 0.
UINT integerValue(const std::string& text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 1000000)
        value = value * 10 + (text[i++] - '0');
    return static_cast<UINT>(negative ? -value : value);
}

int getString(const std::string& path, LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
              int bufferSize)
{
    const auto value = lookUp(path, section, key);
    return copyCut(value ? *value : std::string(defaultValue ? defaultValue : ""), buffer, bufferSize);
}

UINT getInt(const std::string& path, LPCSTR section, LPCSTR key, int defaultValue)
{
    const auto value = lookUp(path, section, key);
    return value ? integerValue(*value) : static_cast<UINT>(defaultValue);
}

BOOL writeString(const std::string& path, LPCSTR section, LPCSTR key, LPCSTR value)
{
    if (!section)
        return FALSE;
    Profile profile = readProfile(path);
    if (profile.unreadable)
        return FALSE;  // replacing it would lose every line that could not be read
    auto range = findSection(profile, section);
    if (!key) {  // no key: the whole section goes
        if (range)
            profile.lines.erase(profile.lines.begin() + range->header, profile.lines.begin() + range->last);
        return writeProfile(path, profile) ? TRUE : FALSE;
    }
    const std::string keyLine = std::string(key) + "=" + (value ? value : "");
    if (!range) {
        if (!value)
            return TRUE;
        if (!profile.lines.empty() && !trimmed(profile.lines.back()).empty())
            profile.lines.emplace_back();
        profile.lines.push_back("[" + std::string(section) + "]");
        profile.lines.push_back(keyLine);
        return writeProfile(path, profile) ? TRUE : FALSE;
    }
    if (const auto line = findKey(profile, *range, key)) {
        if (value)
            profile.lines[*line] = keyLine;
        else
            profile.lines.erase(profile.lines.begin() + *line);
    } else if (value) {
        // A new key goes after the last non-blank line of its section.
        std::size_t at = range->last;
        while (at > range->first && trimmed(profile.lines[at - 1]).empty())
            --at;
        profile.lines.insert(profile.lines.begin() + at, keyLine);
    }
    return writeProfile(path, profile) ? TRUE : FALSE;
}

}  // namespace

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int bufferSize,
                            LPCSTR fileName)
{
    return getString(profileFilePath(fileName ? fileName : WIN_INI), section, key, defaultValue, buffer,
                     bufferSize);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName)
{
    return getInt(profileFilePath(fileName ? fileName : WIN_INI), section, key, defaultValue);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    return writeString(profileFilePath(fileName ? fileName : WIN_INI), section, key, value);
}

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int bufferSize)
{
    return getString(profileFilePath(WIN_INI), section, key, defaultValue, buffer, bufferSize);
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue)
{
    return getInt(profileFilePath(WIN_INI), section, key, defaultValue);
}
