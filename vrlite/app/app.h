// The program's spine: entry point, main window, and the small services
// every part of the program uses (numbered strings, bitmaps, the program
// directory, the running utility's status window).
#pragma once

#include "platform/win/windows.h"

inline constexpr int PATH_SIZE = 80;  // 79 characters and the terminator

// The current directory when the program started; the configuration files
// and the help files live there.
extern char programDirectory[PATH_SIZE];
// The modeless status window of a running utility, or null. While it exists
// the main window refuses to close and the message loop gives it its keys.
extern HWND statusWindow;
extern HINSTANCE hInstance;
extern HWND mainWindow;

int PASCAL WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);
LRESULT CALLBACK MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Saves the configuration and, when destroy is set, frees the button
// bitmaps and destroys the six buttons.
void shut_down(int destroy);

// Loads string id into text slot 0-4 (at most 255 characters) and returns the
// slot. A missing string gives "Error loading resource string ID number "
// followed by the id, a point and the slot.
inline constexpr int STRING_SLOTS = 5;
inline constexpr int STRING_SLOT_SIZE = 512;
char* load_string(int id, int slot);

// Copies the whole bitmap to (x, y) of dc; returns 0.
int draw_bitmap(HDC dc, HBITMAP bitmap, int x, int y);

// programDirectory, a backslash and name into out (PATH_SIZE bytes); FALSE
// when that would not fit.
BOOL program_file_path(LPSTR out, LPCSTR name);

// Opens vrlite.hlp in the program directory at a context number (a dialog's
// Help button).
void open_help_topic(HWND owner, DWORD context);
