// SPDX-License-Identifier: MIT
// Windows and the message queue on the scripted host.  The core never creates
// a window here: tests pass MAIN_WINDOW.  These calls record what they were
// given and return a harmless value; posted messages are kept in order.
#include "platform/scripted/recorder.h"

#include <cstddef>
#include <cstring>

namespace scripted {

namespace {

// Taking a message moves the index and removes nothing, so postedMessages() still shows the whole
// history after the loop has run.
struct Queue {
    std::vector<MSG> posted;
    std::size_t nextToTake = 0;
};

Queue& queue()
{
    static Queue instance;
    return instance;
}

void copyText(LPSTR buffer, int bufferSize, const char* text)
{
    if (!buffer || bufferSize <= 0)
        return;
    // strncpy leaves out the terminator when the text fills the space, so the last byte is set
    // separately below. With a size of 1 nothing is copied and only the terminator is written.
    std::strncpy(buffer, text, static_cast<std::size_t>(bufferSize - 1));
    buffer[bufferSize - 1] = '\0';
}

}  // namespace

void forgetMessages()
{
    // The list and the index must go back together: an index left at 3 would hide the first three
    // messages posted afterwards.
    queue() = Queue{};
}

void postMessage(const MSG& message)
{
    queue().posted.push_back(message);
}

bool takePostedMessage(MSG* message)
{
    Queue& q = queue();
    if (q.nextToTake >= q.posted.size())
        return false;
    // A null pointer still uses up the message. When the queue is empty, the caller's structure is
    // left as it was.
    if (message)
        *message = q.posted[q.nextToTake];
    ++q.nextToTake;
    return true;
}

const std::vector<MSG>& postedMessages()
{
    return queue().posted;
}

}  // namespace scripted

using namespace scripted;

ATOM RegisterClass(const WNDCLASS* windowClass)
{
    record("RegisterClass", Text{textOf(windowClass ? windowClass->lpszClassName : nullptr, -1)});
    return 1;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE instance)
{
    record("UnregisterClass", Text{textOf(className, -1)}, instance);
    return TRUE;
}

HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU menu, HINSTANCE instance, void*)
{
    record("CreateWindow", Text{textOf(className, -1)}, Text{textOf(title, -1)}, Hex{style}, x, y, width, height,
           parent, menu, instance);
    // The same handle comes back whatever the arguments, so two windows created here cannot be
    // told apart.
    return MAIN_WINDOW;
}

BOOL ShowWindow(HWND window, int showCommand)
{
    record("ShowWindow", window, showCommand);
    return FALSE;
}

BOOL DestroyWindow(HWND window)
{
    record("DestroyWindow", window);
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    // Any handle but 0 counts as a window, even after DestroyWindow, and the question itself is
    // not recorded.
    return window != 0 ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    record("EnableWindow", window, enable);
    return FALSE;
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    record("DefWindowProc", window, Hex{message}, wParam, static_cast<long>(lParam));
    return 0;
}

LONG GetDialogBaseUnits()
{
    // The low word is the horizontal unit and the high word the vertical one: 8 and 16 pack into
    // 0x00100008.
    return MAKELONG(8, 16);
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name)
{
    // The name may be an integer identifier dressed as a pointer, such as IDI_APPLICATION. Writing
    // it as text would read memory at that number, so only the instance is recorded.
    record("LoadIcon", instance);
    (void)name;
    return 1;
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name)
{
    record("LoadCursor", instance);
    (void)name;
    return 1;
}

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferSize)
{
    record("LoadString", instance, id);
    copyText(buffer, bufferSize, "");
    return 0;
}

// The answer is the same for each window and does not follow MoveWindow.
void GetClientRect(HWND window, RECT* rect)
{
    if (rect)
        *rect = RECT{0, 0, 450, 270};
    (void)window;
}

void GetWindowRect(HWND window, RECT* rect)
{
    if (rect)
        *rect = RECT{192, 160, 640, 468};
    (void)window;
}

void ClientToScreen(HWND window, POINT* point)
{
    (void)window;
    (void)point;
}

void MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    record("MoveWindow", window, x, y, width, height, repaint);
}

void SetWindowText(HWND window, LPCSTR text)
{
    record("SetWindowText", window, Text{textOf(text, -1)});
}

// What SetWindowText was given is only recorded, so it cannot be read back here; the length
// returned is 0.
int GetWindowText(HWND window, LPSTR buffer, int bufferSize)
{
    (void)window;
    copyText(buffer, bufferSize, "");
    return 0;
}

// The window and the message range are ignored: messages come out strictly in the order they were
// posted. A WM_QUIT that was posted also returns FALSE, with its exit code in wParam; the one made
// up for an empty queue carries 0.
BOOL GetMessage(MSG* msg, HWND, UINT, UINT)
{
    MSG taken{};
    if (!takePostedMessage(&taken))
        taken.message = WM_QUIT;  // nothing more will come: end the loop
    if (msg)
        *msg = taken;
    return taken.message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*)
{
    return FALSE;
}

// No window procedure is called. A test that wants a message handled must call the procedure
// itself.
LONG DispatchMessage(const MSG* msg)
{
    if (msg)
        record("DispatchMessage", msg->hwnd, Hex{msg->message});
    return 0;
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    record("PostMessage", window, Hex{message}, wParam, static_cast<long>(lParam));
    // The braces zero the time and the point, which are not set afterwards.
    MSG posted{};
    posted.hwnd = window;
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    postMessage(posted);
    return TRUE;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    record("SendMessage", window, Hex{message}, wParam, static_cast<long>(lParam));
    return 0;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPCSTR text)
{
    record("SendMessage", window, Hex{message}, wParam, Text{textOf(text, -1)});
    return 0;
}

// The buffer is output, so its old content stays out of the record. It is cut to an empty text
// because a caller may read it without checking the result.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPSTR buffer)
{
    record("SendMessage", window, Hex{message}, wParam);
    if (buffer)
        buffer[0] = '\0';
    return 0;
}

void PostQuitMessage(int exitCode)
{
    record("PostQuitMessage", exitCode);
    MSG posted{};
    posted.message = WM_QUIT;
    // wParam has 16 bits, so an exit code of -1 is queued as 65535, while the record above shows
    // -1.
    posted.wParam = static_cast<WPARAM>(exitCode);
    postMessage(posted);
}

// No timer runs and the callback is dropped. The caller's id is returned, so an id of 0 looks like
// a failure.
UINT SetTimer(HWND window, UINT id, UINT elapse, TIMERPROC)
{
    record("SetTimer", window, id, elapse);
    return id;
}

BOOL KillTimer(HWND window, UINT id)
{
    record("KillTimer", window, id);
    return TRUE;
}

UINT WinExec(LPCSTR commandLine, UINT showCommand)
{
    record("WinExec", Text{textOf(commandLine, -1)}, showCommand);
    // The platform reports errors as values below 32, so 33 passes a caller's test for success.
    return 33;  // started
}

BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, DWORD data)
{
    record("WinHelp", window, Text{textOf(helpFile, -1)}, command, static_cast<unsigned>(data));
    return TRUE;
}
