// Helpers the parts of the compression job share among themselves.
#pragma once

#include <cstdint>

#include "platform/win/windows.h"

namespace job {

// Beeps and shows text in a message box.
void tell(HWND owner, const char* text, const char* caption, UINT type);
// "%s%s" of string id and path, shown as tell does.
void tell_with_path(HWND owner, int id, const char* path, const char* caption, UINT type);

// "Destination drive A is not ready." (label: the string id of "Source" or
// "Destination"), and the cancel flag set: the run stops.
void tell_not_ready(HWND owner, int label, char letter);

// The upper-case drive letter of a full path ("A:\X" gives 'A'), else the
// current drive's.
char drive_letter(const char* path);
// The drive's number for the DOS services (1 is A:).
inline int drive_number(char letter) { return letter - 'A' + 1; }
bool is_removable(const char* path);

// Deletes path, clearing its attributes when a plain delete is refused.
void delete_file(const char* path);
// Closes the job's input and output where open.
void close_files();
// The last-write stamp of a file as date << 16 | time; 0 when unknown.
std::uint32_t file_stamp(const char* path);
// The same of an open file.
std::uint32_t open_file_stamp(int handle);
// Gives a closed file a stamp (date << 16 | time).
void set_stamp(const char* path, std::uint32_t stamp);

// Copies a path into one of the job's 80-byte fields (cut at 79 characters).
void copy_path(char (&out)[80], const char* path);

// Opens the job's input and output for a new file: 1, or -1 after telling the
// user (output_failure is what is said when the output cannot be opened) with
// both closed. input: the source already open, taken over as the job's input,
// or -1 to open source_path.
int open_files(const char* source_path, const char* dest_path, unsigned attributes, const char* output_failure,
               int input = -1);

// Counts `count` more bytes of the source read (compressing), on the status
// window's "Bytes copied".
void count_input(unsigned count);

// Takes the job's three blocks with a work area of work_size bytes: 1, or -1
// after the memory message (nothing is then held). `zeroed`: the blocks come
// filled with zeros. A decompression takes them once per file and needs no
// zeros: explode sets up its own state in the work area, and each buffer is
// written before it is read.
int take_buffers(unsigned work_size, bool zeroed);

}  // namespace job
