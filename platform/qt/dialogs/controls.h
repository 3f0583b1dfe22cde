// SPDX-License-Identifier: MIT
// The controls of a dialog: statics, icons, push buttons, check boxes, radio
// buttons, group boxes and list boxes, each under its own HWND.
#pragma once

#include "platform/qt/base/window_table.h"
#include "platform/resources.h"

#include <QRect>

#include <utility>
#include <vector>

class QWidget;

namespace qthost {

// Builds the widget of one template item inside the dialog's widget, at the
// given pixel rectangle of the dialog's widget.
void createControl(Window& dialog, Window& control, const DialogItemTemplate& item, QWidget* dialogWidget,
                   const QRect& pixels);

// What a control does with a message sent to it.  A text arrives in text,
// a buffer to fill in buffer (either may be null).
LRESULT controlMessage(Window& control, UINT message, WPARAM wParam, LPARAM lParam, const char* text, char* buffer);

// Shows the record's text in the control's widget.
void showControlText(Window& control);

// The group around controls[index]: from the control with WS_GROUP at or
// before it to the next control with WS_GROUP, in template order, as
// [first, end).
std::pair<size_t, size_t> groupAround(const std::vector<HWND>& controls, size_t index);

}  // namespace qthost
