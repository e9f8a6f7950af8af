// The purge engine: deletes the files below a directory that match a file
// pattern and whose last-write stamp lies inside a date window, optionally in
// every subdirectory and asking before each file, and removes the directories
// it leaves empty (never a drive root). Its progress shows in the modeless
// Purge Status window (PRGINFO), whose Cancel stops the run.
#pragma once

#include "platform/win/windows.h"
#include "vrlite/fs/date_window.h"

// The counters of the purge run in progress (one for the program). The run's
// status window is statusWindow (vrlite/app/app.h) when the Purge utility
// runs it; the list's line count is linesListed (vrlite/app/status_list.h).
struct PurgeProgress {
  unsigned short filesPurged;  // files deleted in this run, shown in control 409
  short deletionAttempted;     // set by every attempt to delete a file
};
extern PurgeProgress purgeProgress;

// Lines the list of the Purge Status window keeps.
inline constexpr int PURGE_LIST_LINES = 8;
// Characters of the paths of one level of the walk, pattern included: a
// deeper tree is not entered.
inline constexpr int PURGE_PATH_CHARS = 127;

// The dialog procedure of PRGINFO: its Cancel sets cancelFlag and beeps.
BOOL CALLBACK PURGEDISPLAY(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Creates the Purge Status window owned by owner (shown, count blank); null
// when it cannot be made.
HWND create_purge_status(HWND owner);

// Purges path_pattern, a full path whose last component is file_pattern
// ("C:\TEMP\*.BAK" and "*.BAK"): first the subdirectories (when
// include_subdirectories is set), depth first, then the files of this
// directory whose stamps are inside window (each confirmed by the user when
// verify is set), then this directory itself once it is empty. The caller
// has made the status window and reset the counters; results are in
// purgeProgress and on disk. Stops at the next entry once cancelFlag is set,
// and then removes nothing more.
void purge_tree(HWND status, const char* path_pattern, const char* file_pattern, int include_subdirectories,
                int verify, const DateWindow& window);

// Empties the diskette in drive `drive` (a letter) for a backup: every file,
// hidden, system and read-only ones included, and every subdirectory; the
// root stays. Shows its own status window, owned by owner, and keeps the
// caller's linesListed. Leaves cancelFlag and deletionAttempted alone.
void purge_disk(HWND owner, char drive);
