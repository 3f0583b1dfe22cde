/*
 * Empty accessibility layer: item descriptions are dropped and both look-ups return null.
 */
#include "platform/accessibility.h"
#include "platform/qt_host.h"
void SetAccessibleItem(HWND, int, LPCSTR, LPCSTR, const RECT*, UINT) {}
QAccessibleInterface* accessiblePanel(HWND) { return nullptr; }
QAccessibleInterface* accessiblePart(HWND, int) { return nullptr; }
