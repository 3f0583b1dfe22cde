// SPDX-License-Identifier: MIT
// Message boxes as the test hooks see them.
#pragma once

#include "platform/winapi.h"

#include <QString>

class QPushButton;
class QWidget;

namespace qthost {

struct OpenMessageBox {
    HWND handle = 0;
    HWND owner = 0;
    QWidget* widget = nullptr;
    QString text;
    QString caption;
    UINT style = 0;
};

// The box on top, if any.
const OpenMessageBox* topMessageBox();
// The button of the box on top that answers with this result.
QPushButton* topMessageBoxButton(int result);
int beepsSoFar();

// An unattended start (StartMode::Unattended): until it ends, a box with only
// an OK button is printed on stderr and answered with OK, since nobody is
// there to press it.  It ends when the program's message loop first asks for
// a message, or when the program returns.
void beginUnattendedStart();
void endUnattendedStart();
bool unattendedStartRunning();

}  // namespace qthost
