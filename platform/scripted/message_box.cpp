// SPDX-License-Identifier: MIT
// Message boxes answered from the script, and beeps counted.
#include "platform/scripted/recorder.h"

#include <cstddef>
#include <utility>

namespace scripted {

namespace {

struct Script {
    std::vector<MessageBoxCall> shown;
    std::function<int(const MessageBoxCall&)> answer;
    std::vector<int> answers;
    // Index of the first answer in the list not yet given.
    std::size_t nextAnswer = 0;
    int beeps = 0;
};

Script& script()
{
    static Script instance;
    return instance;
}

}  // namespace

void forgetMessageBoxes()
{
    script() = Script{};
}

const std::vector<MessageBoxCall>& messageBoxes()
{
    return script().shown;
}

int beepCount()
{
    return script().beeps;
}

// While a function is set it answers each box and the list is left unused; an empty function gives
// the list its turn.
void setMessageBoxAnswer(std::function<int(const MessageBoxCall&)> answer)
{
    script().answer = std::move(answer);
}

void setMessageBoxAnswers(std::vector<int> answers)
{
    script().answers = std::move(answers);
    // A new list starts at its front, however far the old one was used.
    script().nextAnswer = 0;
}

}  // namespace scripted

using namespace scripted;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
    // Recorded before the answer runs, so boxes opened by the answer come later in the record.
    record("MessageBox", owner, Text{textOf(text, -1)}, Text{textOf(caption, -1)}, Hex{style});
    const MessageBoxCall box{owner, text ? text : "", caption ? caption : "", style};
    script().shown.push_back(box);
    // The answer may run ticks that open further boxes, so it gets its own copy.
    if (script().answer) {
        const auto answer = script().answer;
        return answer(box);
    }
    // With the answers IDNO and IDYES, the first box gets IDNO, the second IDYES and the third
    // IDOK.
    if (script().nextAnswer < script().answers.size())
        return script().answers[script().nextAnswer++];
    return IDOK;
}

void MessageBeep(UINT type)
{
    ++script().beeps;
    record("MessageBeep", type);
}
