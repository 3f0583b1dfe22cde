// SPDX-License-Identifier: MIT
// The scripted host's book of calls: what each call was given, in order, and
// the few things it keeps alive (device contexts, brushes, posted messages).
#pragma once

#include "platform/scripted_host.h"

#include <string>
#include <string_view>

namespace scripted {

// Argument forms that a recorded call is written with.
struct Colour {
    COLORREF value;
};
struct Text {
    std::string_view text;
};
struct Hex {
    unsigned value;
};

bool recordingOn();
void recordCall(const char* name, const std::string& text);

void appendArgument(std::string& out, int value);
void appendArgument(std::string& out, long value);
void appendArgument(std::string& out, unsigned value);
void appendArgument(std::string& out, Colour colour);
void appendArgument(std::string& out, Text text);
void appendArgument(std::string& out, Hex hex);
void appendArgument(std::string& out, const RECT& rect);
inline void appendArgument(std::string& out, int16_t value)
{
    appendArgument(out, static_cast<int>(value));
}
inline void appendArgument(std::string& out, uint16_t value)
{
    appendArgument(out, static_cast<int>(value));
}

// Records name(arg,arg,...) when recording is on; builds nothing otherwise.
template <typename... Args> void record(const char* name, const Args&... args)
{
    if (!recordingOn())
        return;
    std::string text = name;
    text += '(';
    bool first = true;
    auto one = [&](const auto& argument) {
        if (!first)
            text += ',';
        first = false;
        appendArgument(text, argument);
    };
    (one(args), ...);
    text += ')';
    recordCall(name, text);
}

// A text of `count` characters, or up to its terminator when count is -1.
std::string_view textOf(LPCSTR text, int count);

// Posted messages (PostMessage, PostQuitMessage) and the next one GetMessage takes.
void postMessage(const MSG& message);
bool takePostedMessage(MSG* message);

// Device contexts and brushes handed out and not yet given back.
void forgetDrawingObjects();
void forgetMessages();
void forgetMessageBoxes();
void forgetSenses();

}  // namespace scripted
