// The Move utility's dialog (VRMOVE, procedure MOVE): a source (directory,
// file or pattern), a destination directory, four options and an optional
// date range. Preview counts what would be moved; Start asks, runs the move
// with its status window, walks again after the user has changed a disk that
// filled, and ends with the completion report.
#pragma once

#include "platform/win/windows.h"

// Opens the dialog modally over the main window; it stays until Cancel.
void open_move_dialog(HWND main_window);
BOOL CALLBACK MOVE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
