// SPDX-License-Identifier: MIT
// Calls into the program from Qt's handlers, and widgets deleted once none runs.
#pragma once

class QWidget;

namespace qthost {

// Calls into the program made from inside a Qt event handler of ours are
// counted, so that no widget is deleted while one of its handlers runs.
class ProgramCallScope {
public:
    ProgramCallScope();
    ~ProgramCallScope();
    ProgramCallScope(const ProgramCallScope&) = delete;
    ProgramCallScope& operator=(const ProgramCallScope&) = delete;
};

// Hides a widget now and deletes it from a loop once no handler of ours runs.
void destroyWidgetLater(QWidget* widget);
void deleteFinishedWidgets();

}  // namespace qthost
