// SPDX-License-Identifier: MIT
// Fuzzes the settings-file calls on a hand-edited file of any bytes: a read
// never overruns the caller's buffer, a write reads back as written, and every
// line the write does not concern stays, in its order.
#include "fuzz/fuzz_support.h"
#include "platform/profile_batch.h"
#include "platform/winapi.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <strings.h>

namespace {

const char* const FILE_NAME = "FUZZ.INI";
const char* const BATCHED_NAME = "BATCHED.INI";

// A name or value the writer must give back as it was: no brackets, equals
// signs, quotes, comment marks, line ends or blanks at either end.
std::string plainWord(FuzzedDataProvider& input, std::size_t maxLength)
{
    std::string word;
    const std::string raw = input.ConsumeRandomLengthString(maxLength);
    for (unsigned char c : raw) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_')
            word += static_cast<char>(c);
    }
    while (!word.empty() && word.front() == ' ')
        word.erase(word.begin());
    while (!word.empty() && word.back() == ' ')
        word.pop_back();
    return word;
}

// CR LF, a lone LF and a lone CR each end a line.  An editor's UTF-8 mark at
// the start is no part of the first line (the calls keep it before the file).
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Whether the line could be the entry of key (which the write may replace).
bool mayBeEntryOf(const std::string& line, const std::string& key)
{
    const auto equals = line.find('=');
    const std::string name = trimmed(equals == std::string::npos ? line : line.substr(0, equals));
    return strcasecmp(name.c_str(), key.c_str()) == 0;
}

// Whether the line heads the section: the name after its bracket, up to the
// closing one or the line's end (a bracket left open still heads a section),
// blanks around it and letter case aside.
bool mayHead(const std::string& line, const std::string& section)
{
    const std::string text = trimmed(line);
    if (text.empty() || text.front() != '[')
        return false;
    const auto close = text.find(']');
    const std::string name = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    return strcasecmp(trimmed(name).c_str(), trimmed(section).c_str()) == 0;
}

bool isSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole)
{
    std::size_t at = 0;
    for (const std::string& line : whole) {
        if (at < part.size() && part[at] == line)
            ++at;
    }
    return at == part.size();
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// A read through a buffer of every size the caller may give: the result and
// its ending zero stay inside it.
void readWithin(const std::string& section, const char* key, const std::string& defaultValue, int size)
{
    std::vector<char> buffer(static_cast<std::size_t>(size) + 8, '\x7f');
    const int length =
        GetPrivateProfileString(section.c_str(), key, defaultValue.c_str(), buffer.data(), size, FILE_NAME);
    check(length >= 0);
    if (size > 0) {
        check(length < size);
        if (key)
            check(buffer[static_cast<std::size_t>(length)] == '\0');
    }
    for (std::size_t i = static_cast<std::size_t>(size); i < buffer.size(); ++i)
        check(buffer[i] == '\x7f');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzzSettingsFolder() + "/" + FILE_NAME;
    FuzzedDataProvider input(data, size);

    const std::string section = plainWord(input, 16);
    const std::string key = plainWord(input, 16);
    const std::string value = plainWord(input, 40);
    const std::string anySection = input.ConsumeRandomLengthString(16);
    const std::string anyKey = input.ConsumeRandomLengthString(16);
    const int bufferSize = input.ConsumeIntegralInRange(0, 300);
    const int what = input.ConsumeIntegralInRange(0, 2);
    const std::string old = input.ConsumeRemainingBytesAsString();
    writeWhole(path, old);

    // Reads of any names, any buffer, the list of names too.
    readWithin(anySection, anyKey.c_str(), value, bufferSize);
    readWithin(anySection, nullptr, value, bufferSize);
    GetPrivateProfileInt(anySection.c_str(), anyKey.c_str(), 7, FILE_NAME);

    if (section.empty() || key.empty())
        return 0;

    std::vector<std::string> kept;
    int entries = 0;
    int heads = 0;
    for (const std::string& line : linesOf(old)) {
        if (!mayBeEntryOf(line, key))
            kept.push_back(line);
        else
            ++entries;
        heads += mayHead(line, section) ? 1 : 0;
    }
    // A delete takes the first section or entry of the name; where the file
    // holds the name twice, a second one may still be read afterwards.
    const bool unique = entries <= 1 && heads <= 1;

    // The same write in a batch must give the same file as alone, and a read
    // inside the batch must see it.
    const std::string batchedPath = fuzzSettingsFolder() + "/" + BATCHED_NAME;
    writeWhole(batchedPath, old);
    const char* const batchKey = what == 2 ? nullptr : key.c_str();
    const char* const batchValue = what == 0 ? value.c_str() : nullptr;
    const BOOL begun = BeginProfileBatch(BATCHED_NAME);
    const BOOL batchedWrite = WritePrivateProfileString(section.c_str(), batchKey, batchValue, BATCHED_NAME);
    char seen[256];
    GetPrivateProfileString(section.c_str(), key.c_str(), "(none)", seen, sizeof seen, BATCHED_NAME);
    const std::string seenInBatch = seen;
    const BOOL ended = EndProfileBatch(BATCHED_NAME);
    check(begun && ended);

    char buffer[256];
    if (what == 0) {
        // A value written reads back as written, cut to the buffer.
        if (!WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), FILE_NAME))
            return 0;
        GetPrivateProfileString(section.c_str(), key.c_str(), "(none)", buffer, sizeof buffer, FILE_NAME);
        check(value == buffer);
        check(isSubsequence(kept, linesOf(readWhole(path))));
    } else if (what == 1) {
        // A key deleted reads as its default; nothing else goes.
        if (!WritePrivateProfileString(section.c_str(), key.c_str(), nullptr, FILE_NAME))
            return 0;
        GetPrivateProfileString(section.c_str(), key.c_str(), "(none)", buffer, sizeof buffer, FILE_NAME);
        check(!unique || std::strcmp(buffer, "(none)") == 0);
        check(isSubsequence(kept, linesOf(readWhole(path))));
    } else {
        // A section deleted has no key left.
        if (!WritePrivateProfileString(section.c_str(), nullptr, nullptr, FILE_NAME))
            return 0;
        GetPrivateProfileString(section.c_str(), key.c_str(), "(none)", buffer, sizeof buffer, FILE_NAME);
        check(!unique || std::strcmp(buffer, "(none)") == 0);
    }
    check(batchedWrite);
    check(seenInBatch == buffer);
    check(readWhole(batchedPath) == readWhole(path));
    return 0;
}
