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
// Answers an open box as its button would (EndDialog on a box); false when
// the handle is no open box.
bool endMessageBox(HWND box, int result);
// The button of the box on top that answers with this result.
QPushButton* topMessageBoxButton(int result);
int beepsSoFar();

}  // namespace qthost
