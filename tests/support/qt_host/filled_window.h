// SPDX-License-Identifier: MIT
// The main window of the test class with every paint done and its client
// area filled with one colour, so that a test sees exactly what it changes;
// with a device context on it for the tests that draw.
#pragma once

#include "tests/support/qt_host/host_test.h"

enum class WindowDc { None, Held };

class FilledWindowTest : public HostTest {
protected:
    FilledWindowTest(COLORREF background, WindowDc held) : background_(background), held_(held) {}

    void SetUp() override
    {
        HostTest::SetUp();
        createMainWindow();
        settle();
        fillClient(window, background_);
        if (held_ == WindowDc::Held)
            dc = GetDC(window);
    }
    void TearDown() override
    {
        if (dc)
            ReleaseDC(window, dc);
        HostTest::TearDown();
    }

    HDC dc = 0;

private:
    COLORREF background_;
    WindowDc held_;
};
