// SPDX-License-Identifier: MIT
#include "platform/qt/windows/timers.h"

#include "platform/qt/base/wake_up.h"
#include "platform/qt/base/window_table.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace qthost {

namespace {

struct TimerRecord {
    HWND window = 0;
    UINT id = 0;
    TIMERPROC procedure = nullptr;
    bool pending = false;
    std::unique_ptr<QTimer> timer;
};

std::vector<std::unique_ptr<TimerRecord>>& timerRecords()
{
    static std::vector<std::unique_ptr<TimerRecord>> records;
    return records;
}

// Timers still running when the application object goes (the Exit command
// leaves the monitoring timer on) are stopped while Qt can still stop them.
void stopAllTimers()
{
    timerRecords().clear();
}

void stopTimersAtExit()
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        qAddPostRoutine(stopAllTimers);
    }
}

// Where the search for a pending timer starts, so that a fast timer cannot
// starve a slow one.
size_t nextTimerToCheck = 0;

TimerRecord* findTimer(HWND window, UINT id)
{
    for (auto& record : timerRecords())
        if (record->window == window && record->id == id)
            return record.get();
    return nullptr;
}

UINT freeThreadTimerId()
{
    static UINT next = 0x7F00;
    do {
        next = next == 0xFFFF ? 0x7F00 : static_cast<UINT>(next + 1);
    } while (findTimer(0, next));
    return next;
}

}  // namespace

bool takeTimerMessage(MSG* msg)
{
    auto& records = timerRecords();
    const size_t count = records.size();
    for (size_t step = 0; step < count; ++step) {
        const size_t index = (nextTimerToCheck + step) % count;
        TimerRecord& record = *records[index];
        if (!record.pending)
            continue;
        record.pending = false;
        nextTimerToCheck = (index + 1) % count;
        *msg = MSG{record.window, WM_TIMER, static_cast<WPARAM>(record.id), 0, messageTime(), {0, 0}};
        return true;
    }
    return false;
}

TIMERPROC timerProcedure(HWND window, UINT id)
{
    TimerRecord* record = findTimer(window, id);
    return record ? record->procedure : nullptr;
}

void killWindowTimers(HWND window)
{
    std::erase_if(timerRecords(), [window](const auto& record) { return record->window == window; });
    nextTimerToCheck = 0;
}

}  // namespace qthost

using namespace qthost;

UINT SetTimer(HWND window, UINT id, UINT elapse, TIMERPROC procedure)
{
    if (window != 0 && !findWindow(window))
        return 0;
    if (window == 0)
        id = freeThreadTimerId();
    TimerRecord* record = findTimer(window, id);
    if (!record) {
        stopTimersAtExit();
        auto made = std::make_unique<TimerRecord>();
        made->window = window;
        made->id = id;
        made->timer = std::make_unique<QTimer>();
        made->timer->setTimerType(Qt::PreciseTimer);
        TimerRecord* raw = made.get();
        QObject::connect(made->timer.get(), &QTimer::timeout, [raw] {
            // Never run the program from here: a QTimer is not re-entered
            // while its slot runs, so ticks could not nest inside a box.
            raw->pending = true;
            wakeLoop();
        });
        timerRecords().push_back(std::move(made));
        record = raw;
    }
    record->procedure = procedure;
    record->timer->start(std::max<int>(1, elapse));
    return window == 0 ? id : (id != 0 ? id : 1);
}

BOOL KillTimer(HWND window, UINT id)
{
    auto& records = timerRecords();
    auto it = std::find_if(records.begin(), records.end(),
                           [&](const auto& record) { return record->window == window && record->id == id; });
    if (it == records.end())
        return FALSE;
    records.erase(it);
    nextTimerToCheck = 0;
    return TRUE;
}
