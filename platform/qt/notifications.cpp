/*
 * Alerts do nothing here: raising and clearing one are both empty.
 */
#include "platform/alerts.h"
void RaiseAlert(int, LPCSTR) {}
void ClearAlert(int) {}
