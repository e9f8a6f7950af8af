// The Purge utility's dialog (VRPURGE): a path, Include Subdirectories,
// Verify Before Deletion and an optional date range; Preview counts what a
// purge would delete, Start asks, warns before a fixed or network disk and
// runs the purge with its status window.
#pragma once

#include "platform/win/windows.h"

// Opens the dialog modally over the main window; it stays until Cancel.
void open_purge_dialog(HWND main_window);
BOOL CALLBACK VRPURGE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
