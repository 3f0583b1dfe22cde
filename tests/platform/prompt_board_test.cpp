// SPDX-License-Identifier: MIT
// The service's prompts: the first answer taken by the innermost one, as on
// the screen.
#include "platform/prompts.h"

#include <gtest/gtest.h>

namespace {

// Opens two prompts, one inside the other, and answers and closes them from the inside out. The
// ids returned by openPrompt tie each answer, query and close to its prompt, and an answer for the
// outer one is refused while the inner one waits.
TEST(PromptBoard, TheInnermostIsAnsweredFirstAndAStaleAnswerChangesNothing)
{
    int told = 0;
    watchPrompts([&told] { ++told; });
    const int fire =
        openPrompt(MB_OK | MB_ICONHAND | MB_ASKS_OPERATOR, "Fire Alarm Detection", "A Fire Alarm has been detected !");
    const int panic = openPrompt(MB_OK | MB_ICONEXCLAMATION | MB_ASKS_OPERATOR, "Panic Alarm", "Panic Alarm Tripped !");
    EXPECT_EQ(told, 2);
    ASSERT_NE(currentPrompt(), nullptr);
    EXPECT_EQ(currentPrompt()->id, panic);
    EXPECT_EQ(currentPrompt()->style, MB_OK | MB_ICONEXCLAMATION | MB_ASKS_OPERATOR) << "its box as raised";

    EXPECT_FALSE(answerPrompt(fire, "a console")) << "the outer box waits for the inner one";
    EXPECT_FALSE(promptAnswered(fire));
    // Id 0 stands for whichever prompt is innermost, here panic. Answering it makes fire current
    // even before panic is closed.
    EXPECT_TRUE(answerPrompt(0, "the dashboard"));
    EXPECT_TRUE(promptAnswered(panic));
    EXPECT_EQ(currentPrompt()->id, fire);
    closePrompt(panic);
    EXPECT_TRUE(answerPrompt(fire, "a console"));
    EXPECT_FALSE(answerPrompt(fire, "another console")) << "answered once";
    closePrompt(fire);
    EXPECT_EQ(currentPrompt(), nullptr);
    // With no prompt open, id 0 finds nothing to answer.
    EXPECT_FALSE(answerPrompt(0, "the dashboard"));
    EXPECT_TRUE(promptAnswered(fire)) << "a closed prompt counts as answered";
}

}  // namespace
