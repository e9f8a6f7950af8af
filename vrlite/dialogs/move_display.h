// The procedure of the status windows of Backup (VRDSKDSPLY) and Move
// (MOVESTAT): the focus on Cancel when the window opens; Cancel sets
// cancelFlag and beeps, and the window stays until the run closes it.
#pragma once

#include "platform/win/windows.h"

BOOL CALLBACK MOVEDISPLAY(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
