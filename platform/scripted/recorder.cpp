// SPDX-License-Identifier: MIT
// The book of calls and the script of answers of the scripted host.
#include "platform/scripted/recorder.h"
#include "platform/interface_unit/scripted/scripted_interface_unit.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace scripted {

namespace {

// Recording starts switched on, so calls made before the first reset() are kept too.
struct Book {
    bool recording = true;
    std::vector<Call> calls;
};

Book& book()
{
    static Book instance;
    return instance;
}

}  // namespace

bool recordingOn()
{
    return book().recording;
}

// The recording flag is not looked at here; record() tests it first, and a direct caller would
// have to do the same.
void recordCall(const char* name, const std::string& text)
{
    book().calls.push_back(Call{name, text});
}

void appendArgument(std::string& out, int value)
{
    out += std::to_string(value);
}

void appendArgument(std::string& out, long value)
{
    out += std::to_string(value);
}

void appendArgument(std::string& out, unsigned value)
{
    out += std::to_string(value);
}

void appendArgument(std::string& out, Colour colour)
{
    char buffer[16];
    // Eight digits, the prefix and the terminator take 11 bytes, so the buffer is large enough.
    // RGB(0, 0, 255) comes out as 0x00FF0000.
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(colour.value));
    out += buffer;
}

void appendArgument(std::string& out, Hex hex)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", hex.value);
    out += buffer;
}

// Quoted, with the characters that do not print written as escapes, so that a
// terminator or a TAB drawn by mistake shows in the record.
void appendArgument(std::string& out, Text text)
{
    // The data pointer, not the length, decides: a null text becomes NULL, while a text of no
    // characters becomes a pair of quotes.
    if (!text.text.data()) {
        out += "NULL";
        return;
    }
    out += '"';
    for (const char c : text.text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\0': out += "\\0"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default:
            // Where char is signed, a byte such as 0xE9 is negative and would print as FFFFFFE9.
            // The cast to unsigned char gives \xE9, which fits the buffer.
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned char>(c));
                out += buffer;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendArgument(std::string& out, const RECT& rect)
{
    out += std::to_string(rect.left) + ',' + std::to_string(rect.top) + ',' + std::to_string(rect.right) + ',' +
           std::to_string(rect.bottom);
}

// The view points into the caller's text and owns nothing. A count of zero or more is taken as it
// is, without looking for a terminator, so a count that is one too large shows up as \0 in the
// record.
std::string_view textOf(LPCSTR text, int count)
{
    if (!text)
        return {};
    if (count < 0)
        return std::string_view(text, std::strlen(text));
    return std::string_view(text, static_cast<std::size_t>(count));
}

void reset()
{
    book().calls.clear();
    // A test that switched recording off does not pass that on to the next one, provided reset()
    // runs between them.
    book().recording = true;
    forgetDrawingObjects();
    forgetMessages();
    forgetMessageBoxes();
    forgetSenses();
    forgetInterfaceUnit();
}

// This is the live list, not a copy: later calls add to it, and reset() or clearCalls() empties
// it. callTexts() returns copies that outlast both.
const std::vector<Call>& calls()
{
    return book().calls;
}

std::vector<std::string> callTexts(const std::string& name)
{
    std::vector<std::string> texts;
    for (const Call& call : book().calls)
        if (name.empty() || call.name == name)
            texts.push_back(call.text);
    return texts;
}

void clearCalls()
{
    book().calls.clear();
}

void setRecording(bool on)
{
    book().recording = on;
}

}  // namespace scripted
