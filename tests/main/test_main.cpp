// SPDX-License-Identifier: MIT
#include "test_environment.h"

#include <gtest/gtest.h>

// Runs the registered tests without creating a QApplication, environment fixed first.
int main(int argc, char** argv)
{
    keepTestsOffTheDesktop();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
