// SPDX-License-Identifier: MIT
// The platform layer: the window, drawing, dialog and kernel calls the program
// makes, with the 16-bit handle types and the standard constant values.
//
// Kernel services (profile files, file existence, file names, the clock) are
// shared by every host.  Window, drawing and dialog calls are served either by
// the Qt host (the real program) or by the scripted host (core tests).
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Basic types
// ---------------------------------------------------------------------------
typedef int16_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
// Sixteen bits, not the 32 of today's Windows: a value above 65535 passed as a UINT loses its
// upper part without an error.
typedef uint16_t UINT;
typedef uint16_t ATOM;
typedef int16_t HFILE;
// Laid out as 0x00BBGGRR with red in the lowest byte, the reverse of the usual web notation; RGB
// and the Get...Value helpers below keep to this order.
typedef uint32_t COLORREF;
// Message parameters have different widths: 16 bits unsigned here, 32 bits signed for LPARAM.
// Neither can hold a pointer of a 64-bit process.
typedef uint16_t WPARAM;
typedef int32_t LPARAM;
typedef int32_t LRESULT;
typedef char* LPSTR;
typedef const char* LPCSTR;

// Handles are plain numbers, with 0 for none. All the names below are the same type to the
// compiler, so it reports no mix-up of a window with a brush and cannot overload on them.
typedef uint16_t HANDLE;
typedef HANDLE HWND;
typedef HANDLE HDC;
typedef HANDLE HGDIOBJ;
typedef HANDLE HBRUSH;
typedef HANDLE HINSTANCE;
typedef HANDLE HICON;
typedef HANDLE HCURSOR;
typedef HANDLE HMENU;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
// Defined only if no standard header has done so before, so its exact type can depend on the order
// of includes.
#define NULL 0
#endif

// Coordinates are 16 bits here while the calls take int, so a value outside -32768 to 32767 does
// not survive being stored.
struct RECT {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

struct POINT {
    int16_t x;
    int16_t y;
};

// A queued message with its target. The stop by signal is recognised by comparing hwnd and message
// with the window it was posted to.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
};

// Pointer types of the procedures the system calls back.  (The window
// procedure of the program is itself named WNDPROC, so its type is not.)
typedef LRESULT (*WindowProc)(HWND, UINT, WPARAM, LPARAM);
// A dialog procedure returns the 16-bit BOOL where a window procedure returns the 32-bit LRESULT,
// so one cannot be passed for the other without a cast.
typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT, DWORD);

// The two names at the end are pointers, so each can hold a text or a number made by
// MAKEINTRESOURCE; IS_INTRESOURCE has to be asked before one is read as text.
struct WNDCLASS {
    UINT style;
    WindowProc lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// The fields add up to 136 bytes without padding (1 + 1 + 2 + 4 + 128), a size that cBytes can
// hold. The path has room for 127 characters and the terminator.
struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    UINT nErrCode;
    BYTE reserved[4];
    char szPathName[128];
};

// ---------------------------------------------------------------------------
// Helpers that stand for the platform's macros
// ---------------------------------------------------------------------------
inline constexpr WORD LOWORD(DWORD value)
{
    return static_cast<WORD>(value & 0xFFFF);
}
// From 0x00120034 this takes 0x0012, and LOWORD takes 0x0034. A signed LONG converts to the same
// bit pattern first, so negative values split correctly too.
inline constexpr WORD HIWORD(DWORD value)
{
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
// The high word is widened to DWORD before the shift; as a WORD it would be promoted to a signed
// int, which 0x8000 shifted by 16 does not fit. A high word from 0x8000 up gives a negative
// result.
inline constexpr LONG MAKELONG(WORD low, WORD high)
{
    return static_cast<LONG>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
inline constexpr LPARAM MAKELPARAM(WORD low, WORD high)
{
    return MAKELONG(low, high);
}
// RGB(255, 128, 0) gives 0x000080FF. Each part is widened before its shift, and the top byte stays
// 0.
inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
inline constexpr BYTE GetRValue(COLORREF c)
{
    return static_cast<BYTE>(c & 0xFF);
}
inline constexpr BYTE GetGValue(COLORREF c)
{
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
inline constexpr BYTE GetBValue(COLORREF c)
{
    return static_cast<BYTE>((c >> 16) & 0xFF);
}
// The number itself becomes the pointer value, which points to nothing and must never be read
// through. Identifier 32512 becomes address 0x7F00, whose bits above the lowest 16 are 0, and that
// is what IS_INTRESOURCE tests.
inline LPCSTR MAKEINTRESOURCE(WORD id)
{
    return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id));
}
// True when a resource name is an integer identifier made by MAKEINTRESOURCE.
inline bool IS_INTRESOURCE(LPCSTR name)
{
    return (reinterpret_cast<uintptr_t>(name) >> 16) == 0;
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
// Also the message of an orderly stop: the signal watch posts it to the main window with TRUE as
// its WPARAM.
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_WININICHANGE = 0x001A;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
// From here on the numbers belong to the window class, so the same value means different things to
// different controls: 0x0401 is BM_SETCHECK to a button and LB_ADDSTRING to a list box.
constexpr UINT WM_USER = 0x0400;

// Button control messages and notifications
constexpr UINT BM_GETCHECK = WM_USER + 0;
constexpr UINT BM_SETCHECK = WM_USER + 1;
constexpr UINT BN_CLICKED = 0;

// List box messages, notifications and results
constexpr UINT LB_ADDSTRING = WM_USER + 1;
constexpr UINT LB_INSERTSTRING = WM_USER + 2;
constexpr UINT LB_DELETESTRING = WM_USER + 3;
constexpr UINT LB_RESETCONTENT = WM_USER + 5;
constexpr UINT LB_SETSEL = WM_USER + 6;
constexpr UINT LB_SETCURSEL = WM_USER + 7;
constexpr UINT LB_GETSEL = WM_USER + 8;
constexpr UINT LB_GETCURSEL = WM_USER + 9;
constexpr UINT LB_GETTEXT = WM_USER + 10;
constexpr UINT LB_GETTEXTLEN = WM_USER + 11;
constexpr UINT LB_GETCOUNT = WM_USER + 12;
// The cast makes -2 the unsigned 65534, as notification codes are UINT; LB_ERRSPACE below stays -2
// because results are signed.
constexpr UINT LBN_ERRSPACE = static_cast<UINT>(-2);
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
constexpr UINT LBN_SELCANCEL = 3;
constexpr UINT LBN_SETFOCUS = 4;
constexpr UINT LBN_KILLFOCUS = 5;
constexpr LRESULT LB_OKAY = 0;
// Results have to be kept in a signed type to be compared with this: stored in a UINT, -1 becomes
// 65535 and no longer equals it.
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;

// ---------------------------------------------------------------------------
// Styles
// ---------------------------------------------------------------------------
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;

// Zero, so it cannot be tested with a bit mask; a window is overlapped when neither WS_POPUP nor
// WS_CHILD is set.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Both bits of WS_BORDER and WS_DLGFRAME together. A test for a caption must compare the masked
// value with the whole constant, since a plain border alone already gives a nonzero result.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
// The same bit as WS_GROUP, and WS_MAXIMIZEBOX the same as WS_TABSTOP: the box meaning holds for
// windows with a title bar, the other for controls in a dialog.
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;

constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;

// The button kinds are numbers and not flags, so they are compared after masking the low four
// bits: BS_AUTOCHECKBOX (3) contains the bits of both BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2).
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_3STATE = 0x5;
constexpr DWORD BS_AUTO3STATE = 0x6;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;

constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_ICON = 0x3;

// Unlike the button and static kinds above, these are separate bits and may be combined.
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;

// ---------------------------------------------------------------------------
// Message boxes
// ---------------------------------------------------------------------------
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
// Splits a box style into its buttons, with MB_ICONMASK for the picture: 0x0024 gives 0x0004
// (MB_YESNO) and 0x0020 (MB_ICONQUESTION).
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
// The icons are numbers within their mask: 0x0030 contains the bits of the hand and of the
// question mark, so compare the masked value as a whole.
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONMASK = 0x00F0;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// ---------------------------------------------------------------------------
// Other constants
// ---------------------------------------------------------------------------
constexpr int COLOR_WINDOW = 5;

constexpr WORD IDC_ARROW_ID = 32512;
// A macro and not a constexpr, because the cast from number to pointer is not allowed in a
// constant expression.
#define IDC_ARROW MAKEINTRESOURCE(IDC_ARROW_ID)
// The same number as the arrow cursor; whether LoadIcon or LoadCursor gets it tells the two apart.
constexpr WORD IDI_APPLICATION_ID = 32512;
#define IDI_APPLICATION MAKEINTRESOURCE(IDI_APPLICATION_ID)

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
// Equal to SW_SHOWNORMAL, so a switch cannot have a case for both.
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// Zero like WS_OVERLAPPED: left is the absence of DT_CENTER and DT_RIGHT and cannot be tested as a
// bit.
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;

constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_EXIST = 0x4000;
constexpr HFILE HFILE_ERROR = -1;

// ---------------------------------------------------------------------------
// Window manager and message queue (host)
// ---------------------------------------------------------------------------
ATOM RegisterClass(const WNDCLASS* windowClass);
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU menu, HINSTANCE instance, void* creationData);
BOOL ShowWindow(HWND window, int showCommand);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LONG GetDialogBaseUnits();
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferSize);
void GetClientRect(HWND window, RECT* rect);
void GetWindowRect(HWND window, RECT* rect);
void ClientToScreen(HWND window, POINT* point);
void MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
void SetWindowText(HWND window, LPCSTR text);
int GetWindowText(HWND window, LPSTR buffer, int bufferSize);

BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last);
BOOL TranslateMessage(const MSG* msg);
LONG DispatchMessage(const MSG* msg);
// Goes through the queue and returns before the window has handled it, while SendMessage delivers
// the message and returns the window's result.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A long parameter that carries a text (LB_ADDSTRING) or a buffer to fill
// (LB_GETTEXT): pointers do not fit the 32-bit LPARAM here, so they travel
// through these overloads.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPCSTR text);
// The overload is picked by constness: a const text or a literal goes to the one above, a writable
// char array comes here. Cast a writable buffer to LPCSTR when it is meant as a text to add.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPSTR buffer);
void PostQuitMessage(int exitCode);

// The interval in milliseconds is a 16-bit UINT, so the longest is 65535, a little over 65
// seconds; a longer wait has to be counted over several ticks.
UINT SetTimer(HWND window, UINT id, UINT elapse, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT id);

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
void MessageBeep(UINT type);

UINT WinExec(LPCSTR commandLine, UINT showCommand);
BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, DWORD data);

// ---------------------------------------------------------------------------
// Painting and drawing (host)
// ---------------------------------------------------------------------------
void InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Every BeginPaint needs its EndPaint with the same structure, and every GetDC its ReleaseDC; the
// two pairs are not to be mixed.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
void EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// The caller owns the brush and gives it back with DeleteObject once nothing draws with it any
// more.
HBRUSH CreateSolidBrush(COLORREF colour);
BOOL DeleteObject(HGDIOBJ object);
COLORREF SetTextColor(HDC dc, COLORREF colour);
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
DWORD MoveTo(HDC dc, int x, int y);
BOOL LineTo(HDC dc, int x, int y);
int DrawText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format);

// ---------------------------------------------------------------------------
// Dialog manager (host)
// ---------------------------------------------------------------------------
DLGPROC MakeProcInstance(DLGPROC procedure, HINSTANCE instance);
void FreeProcInstance(DLGPROC procedure);
int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure);
// Ends a dialog, or a message box (answered as with that button).
void EndDialog(HWND dialog, int result);
// The box or dialog on top of those the window owns, or the window itself.
HWND GetLastActivePopup(HWND owner);
HWND GetDlgItem(HWND dialog, int id);
LONG SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// The same three forms as SendMessage, chosen by the type of the last argument: a number, a text
// to read or a buffer to fill.
LONG SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPCSTR text);
LONG SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPSTR buffer);
void CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);

// ---------------------------------------------------------------------------
// Kernel services (shared by every host)
// ---------------------------------------------------------------------------
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int bufferSize,
                            LPCSTR fileName);
// The default is a signed int but the result an unsigned 16-bit value, so a default of -1 can only
// come back as 65535.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int bufferSize);
UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue);
// The result is signed, so a failure is found by comparing with HFILE_ERROR (-1); 0 is not the
// mark of failure as it is with the handles above.
HFILE OpenFile(LPCSTR fileName, OFSTRUCT* info, UINT style);
