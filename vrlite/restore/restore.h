// The Restore utility: the engine that copies a backup back to where it came
// from, and its dialogs.
//
// The engine walks a backup (a diskette, a host folder, a share) and copies
// back every file whose backup copy is strictly newer than the file of the
// same name at the target. Plain copies are copied, compressed files
// expanded, and files cut across diskettes put together again by following
// the split entries of the diskettes' markers, asking for each diskette.
// Every target is written under a temporary name beside it and takes its
// name only once complete: a restore that fails part-way leaves nothing
// behind, and an older copy at the target survives it.
//
// A pass is one call of restore_pair (directly, or through
// restore_configuration); the Restore dialog runs pass after pass, one per
// diskette. Progress is shown in the modeless Restore Status window
// (DISPLAYREST), which is statusWindow while the engine runs; its Cancel sets
// cancelFlag.
#pragma once

#include <cstdint>

#include "platform/win/windows.h"
#include "vrlite/fs/text.h"

// ---------------------------------------------------------------------------
// The restore state, program-wide. The dialog resets the counters and the list
// when a restore starts, and pending, disk_changed and out_of_space before
// every pass.

// Files and bytes restored since the restore started, shown in the status
// window's "Files Restored" (343) and "Total Bytes Restored" (349).
extern std::uint32_t files_restored;
extern std::uint32_t total_restored;

// A file cut across diskettes whose first fragment is on the diskette being
// read: kept back until the walk of the pass has ended, then restored.
extern char pending_source[80];
extern char pending_dest[80];
extern unsigned pending_attributes;
extern short pending;

// The diskette in the source drive changed during the pass: the dialog then
// starts the pass again at once on the diskette now in the drive.
extern short disk_changed;

// Passwords for a source or a target given as a network path; filled by the
// user-defined paths' check, empty in configuration mode. Never shown or kept
// anywhere else.
extern Text<9> source_password;
extern Text<9> dest_password;

// Names the "Files Restored:" list keeps.
inline constexpr int RESTORED_LIST_LINES = 16;

// ---------------------------------------------------------------------------
// The engine. `count` is the number of files restored in the current pass;
// each routine returns it, increased by the files it restored.

// Maps a configuration's source path onto the backup and restores it to the
// directory it came from, subdirectories included: root A:\ and
// configuration C:\DATA\*.* restore A:\DATA\*.* into C:\DATA\.
int restore_configuration(const char* backup_root, const char* config_path, int count);

// One pass: restores the source specification (a directory, a file or a
// pattern; a network path is connected with source_password for the pass)
// into the target directory (likewise with dest_password), then the pending
// file of the pass.
int restore_pair(const char* source, const char* dest, int include_subdirs, int count);

// The walk of one directory level: source_pattern is a directory and a file
// pattern ("A:\DATA\*.*"), dest_dir the target directory with its backslash,
// pattern the file pattern alone. The files first, then (with
// include_subdirs) each subdirectory, depth first.
int restore_tree(const char* source_pattern, const char* dest_dir, int include_subdirs, const char* pattern,
                 int count);

// Whether the walk restores a backup copy stamped copy_stamp (date << 16 |
// time) to target: when there is no file at target, or when the copy is
// strictly newer than it.
bool restore_takes(std::uint32_t copy_stamp, const char* target);

// Copies a plain file whose fragments lie on consecutive diskettes, starting
// with the fragment on the diskette in the drive, entry `index` of the split
// table. The number of the diskette in the source drive afterwards, or -1
// when the file was not restored (told to the user; the target is as it was).
// The caller counts the file.
int restore_fragmented_plain(int index, const char* source, const char* dest, unsigned attributes);

// ---------------------------------------------------------------------------
// The completion record, shown by RESTCMPLTE: filled by the Restore dialog at
// the end of a restore and by the Move utility at the end of a move. The
// caption also chooses the label of the byte line: "Restore..." gives "Bytes
// restored", "Move..." gives "Bytes moved".
extern unsigned short completion_files;
extern std::uint32_t completion_bytes;
extern char completion_caption[64];

// ---------------------------------------------------------------------------
// The dialogs.

// The Restore Utility dialog (template RESTORE), opened by the main window.
BOOL CALLBACK RESTORE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Opens it modally over the main window.
void open_restore(HWND main_window);

// The Restore Status window (modeless template DISPLAYREST): its Cancel
// beeps and sets cancelFlag.
BOOL CALLBACK DISPLAYREST(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The completion dialog (template VRRESTCMPLTE) of a restore or a move,
// showing the completion record.
BOOL CALLBACK RESTCMPLTE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// What check_user_paths answers.
inline constexpr int USER_PATHS_OK = 0;
inline constexpr int USER_PATHS_SOURCE = 1;  // the source needs attention (told)
inline constexpr int USER_PATHS_TARGET = 2;  // the target needs attention (told)
inline constexpr int USER_PATHS_EMPTY = 3;   // both are empty: configuration mode

// Checks the user-defined source (347) and target (348) of the Restore
// dialog, asking for the password of a network path and keeping it in
// source_password or dest_password.
int check_user_paths(HWND dialog);
