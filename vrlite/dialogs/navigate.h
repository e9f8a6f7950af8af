// The Navigate dialog: browsing drives, directories and files for a path
// field of a utility.
//
// The caller puts a start path into navigatePath (empty: the root of the
// current drive), sets navigateQuestion and the two mode flags, and shows
// DIRVIEW with VIEWDIR modally. When the dialog has closed, navigatePath
// holds the chosen file, pattern or directory with "*.*" (in network form
// when the start path was a network path), or is empty after Cancel.
#pragma once

#include "platform/win/windows.h"
#include "vrlite/fs/text.h"

extern Text<128> navigatePath;
// The question of the PASTE dialog, asked when a single file with an
// extension is chosen ("Do you wish to Exclude the files with only this
// extension (i.e. *.ext) or only this file?").
extern char navigateQuestion[256];
// Set: OK takes "*.*" whatever the Filename field holds, and the dialog opens
// with the focus on OK.
extern short navigateWholeDirectory;
// Set: the Files list is disabled (directories only).
extern short navigateNoFiles;

// Opens the dialog over owner with the caller's navigatePath and flags.
void navigate(HWND owner);

BOOL CALLBACK VIEWDIR(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The question whether a chosen file means itself or every file with its
// extension: pasteAnswer 1 (Filename) or 2 (Extension).
BOOL CALLBACK PASTEDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
