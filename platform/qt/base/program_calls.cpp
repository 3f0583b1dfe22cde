// SPDX-License-Identifier: MIT
// Calls into the program from Qt's handlers, and the widgets that wait for
// them to return before they are deleted.
#include "platform/qt/base/program_calls.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace qthost {

namespace {

int programCallDepth = 0;

std::vector<QPointer<QWidget>>& finishedWidgets()
{
    static std::vector<QPointer<QWidget>> widgets;
    return widgets;
}

}  // namespace

ProgramCallScope::ProgramCallScope()
{
    ++programCallDepth;
}

ProgramCallScope::~ProgramCallScope()
{
    --programCallDepth;
}

void destroyWidgetLater(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    finishedWidgets().emplace_back(widget);
}

void deleteFinishedWidgets()
{
    if (programCallDepth > 0 || finishedWidgets().empty())
        return;
    auto widgets = std::move(finishedWidgets());
    finishedWidgets().clear();
    for (auto& widget : widgets)
        delete widget.data();
}

}  // namespace qthost
