// What the parts of the restore engine share among themselves: the status
// window's fields, counting a restored file, the messages several copies
// show, and the copy buffer of a pass.
#pragma once

#include <cstdint>

#include "platform/win/windows.h"
#include "vrlite/fs/text.h"

namespace restore_detail {

// The copy buffer of plain copies: one 61440-byte block for the pass.
extern char* copy_buffer;

// Sets a field of the status window (nothing without one).
void show(int control, const char* text);
void show_number(int control, std::uint32_t value);
// The two labels and paths of the status window: "Comparing" source "vs."
// target, or "Restoring" source "As" target.
void show_comparing(const char* source, const char* target);
void show_restoring(const char* source, const char* target);
// A new status window shows its template's labels and no paths yet.
void forget_status_labels();

// Counts a file that has been restored completely: the pass's count, "Files
// Restored", "Total Bytes Restored" (by `bytes`, the file's count shown in
// "Bytes Restored"), and its name at the bottom of the "Files Restored:" list.
void count_restored_file(int& count, const char* target, std::uint32_t bytes);

// Beeps and shows text.
void tell(HWND owner, const char* text, const char* caption, UINT type);
// The caption "File Error " (string 97), in slot 4.
const char* file_error_caption();

// The upper-case drive letter of a full path ("A:\X" gives 'A'); the current
// drive's for any other path.
char drive_letter(const char* path);
// The drive cannot be asked for its free space (no diskette, not ready).
bool drive_not_ready(char letter);

// "Source drive A is not ready." or "Destination drive C is not ready."
// (label string 9 or 117), owned by the status window; the run stops.
void tell_not_ready(int label_id, char letter);

// The question of a cancel during a restore that would leave a partial
// target: true when the user confirms (Yes), false to go on (the cancel flag
// is then cleared).
bool confirm_cancel(const char* target);

// Opens a backup copy for reading with critical errors failing at once; -1
// after the failure has been told (a sharing violation only skips the file;
// a drive that is not ready and any other failure set the cancel flag).
int open_backup_copy(const char* source);

// Deletes a file, clearing its attributes when a plain delete is refused.
void delete_file(const char* path);

// The stamp of a file as date << 16 | time; 0 when it does not exist.
std::uint32_t stamp_of(const char* path, std::uint32_t* size = nullptr);

}  // namespace restore_detail
