#include "platform/accessibility.h"
void SetAccessibleItem(HWND, int, LPCSTR, LPCSTR, const RECT*, UINT) {}
