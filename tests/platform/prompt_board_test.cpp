// SPDX-License-Identifier: MIT
// The service's prompts: which boxes ask, and the first answer taken by the
// innermost one, as on the screen.
#include "platform/prompts.h"

#include <gtest/gtest.h>

namespace {

TEST(PromptBoard, OnlyTheBoxesThatAskDuringTheRunArePrompts)
{
    const struct {
        const char* caption;
        const char* text;
        bool asks;
        PromptKind kind;
    } cases[] = {
        {"Fire Alarm Detection", "A Fire Alarm has been detected !", true, PromptKind::Fire},
        {" Panic Alarm ", " Panic Alarm Tripped !", true, PromptKind::Panic},
        {" Interface Unit ", " The Interface Unit is not responding !   Program terminating. ", true,
         PromptKind::UnitFailure},
        {"File Error", "Logfile.dat not found. New Logfile created.", false, PromptKind::Fire},
        {"File Size", "A Fire Alarm has been detected !", false, PromptKind::Fire},
        {"Interface Unit", "The broker refused the login.", false, PromptKind::Fire},
        {nullptr, "A Fire Alarm has been detected !", false, PromptKind::Fire},
    };
    for (const auto& c : cases) {
        PromptKind kind = PromptKind::Fire;
        EXPECT_EQ(isPromptBox(c.caption, c.text, &kind), c.asks) << (c.caption ? c.caption : "(none)");
        if (c.asks)
            EXPECT_EQ(kind, c.kind) << c.caption;
    }
}

TEST(PromptBoard, TheInnermostIsAnsweredFirstAndAStaleAnswerChangesNothing)
{
    // A watcher stays for the process's life: one, counting into a number
    // that lives as long, serves every run of this test in the process.
    static int told = 0;
    [[maybe_unused]] static const bool watching = (watchPrompts([] { ++told; }), true);
    const int toldBefore = told;
    const int fire = openPrompt(PromptKind::Fire, "Fire Alarm Detection", "A Fire Alarm has been detected !");
    const int panic = openPrompt(PromptKind::Panic, "Panic Alarm", "Panic Alarm Tripped !");
    EXPECT_EQ(told - toldBefore, 2);
    ASSERT_NE(currentPrompt(), nullptr);
    EXPECT_EQ(currentPrompt()->id, panic);

    EXPECT_FALSE(answerPrompt(fire, "a console")) << "the outer box waits for the inner one";
    EXPECT_FALSE(promptAnswered(fire));
    EXPECT_TRUE(answerPrompt(0, "the dashboard"));
    EXPECT_TRUE(promptAnswered(panic));
    EXPECT_EQ(currentPrompt()->id, fire);
    closePrompt(panic);
    EXPECT_TRUE(answerPrompt(fire, "a console"));
    EXPECT_FALSE(answerPrompt(fire, "another console")) << "answered once";
    closePrompt(fire);
    EXPECT_EQ(currentPrompt(), nullptr);
    EXPECT_FALSE(answerPrompt(0, "the dashboard"));
    EXPECT_TRUE(promptAnswered(fire)) << "a closed prompt counts as answered";
}

}  // namespace
