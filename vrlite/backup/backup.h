// The Backup utility: the run of the Start command, its walk over one source
// entry with the plain copy, the status window, the preview and the
// completion report, and the backup dialog that holds them together.
#pragma once

#include <cstdint>

#include "platform/win/windows.h"
#include "vrlite/backup/backup_state.h"
#include "vrlite/fs/date_window.h"

// The Start command of the backup dialog: reads the options, the date window,
// the destination and the selected sources from the dialog and backs them
// up, with its own messages, a status window while it works, the last-backup
// stamp when it was not cancelled and the completion report at the end. The
// dialog is disabled during the run and enabled again on every way out.
void backup_run(HWND dialog);

// Writes the bounds of the date window into 327 and 367 of the status window
// ("%d/%.2d/%d %d:%.2d %cm"); a side without a bound stays as it is.
void show_date_window(const DateWindow& window);

// One level of the walk of a source entry: the files of source_pattern's
// directory that match file_pattern, then (include_subdirectories) each
// subdirectory in turn. destination ends with a backslash. Decides for each
// file whether it is taken and how it is written (compressed, split or plain
// copy), keeps the archive attributes, the status window's counters and the
// run flags. 0 or 1; callers go by the run flags, not by the result.
int backup_tree(const char* source_pattern, const char* destination, int include_subdirectories, HWND owner,
                const char* file_pattern, unsigned buffer_size, const DateWindow& window, int do_exclusions,
                int incremental, int split_files, int purge_before_use, int compress);

// The text of a completion report's ratio: stored > 0 and bytes > 0 give
// bytes / stored with one decimal, preceded by a blank (" 2.5", " .8");
// otherwise "0.0". out holds at least 24 bytes.
void format_ratio(std::uint32_t bytes, std::uint32_t stored, char* out);

// What the completion report shows.
struct CompletionReport {
  std::uint32_t fileCount;
  std::uint32_t byteCount;
  std::uint32_t storedBytes;
  char caption[64];
};
extern CompletionReport completionReport;
BOOL CALLBACK BUCMPLTE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The backup dialog's Preview command.
void backup_preview(HWND dialog);

// The backup dialog, opened by the main window's Backup command.
void open_backup_dialog(HWND main_window);
BOOL CALLBACK START_BU(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK SOURCEDEF(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
