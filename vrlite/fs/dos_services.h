// The program's own DOS routines: free and total bytes of a drive, the verify
// flag, attribute setting, making a directory chain whose new directories take
// the attributes of the source's, and cutting a path after its last backslash.
// Paths are zero-terminated, at most 79 characters (80-byte buffers).
#pragma once

#include <cstdint>

// Drive numbers: 1 is A:, 2 is B: ..., 0 the current drive.

// What free_bytes answers for a drive that cannot be queried.
inline constexpr std::uint32_t FREE_BYTES_UNKNOWN = 0xFFFFFFFFu;

// Bytes free on the drive (available clusters x sectors per cluster x bytes
// per sector), or FREE_BYTES_UNKNOWN when the drive cannot be queried (no
// diskette, not ready, no such drive).
std::uint32_t free_bytes(int drive);
// Capacity of the drive; 0 when it cannot be queried (callers ask only after
// free_bytes succeeded for the same drive).
std::uint32_t total_bytes(int drive);

// Switches the DOS verify-after-write flag on (1) or off (0).
void set_verify(int on);

// Sets the attributes of path to attributes & 0x27 (read-only, hidden,
// system, archive). 0, or the DOS error number.
int set_attributes(const char* path, unsigned attributes);
// The same for a file just made and written, which has the archive bit and
// no other: nothing needs doing when that is what attributes asks for.
int set_attributes_of_new_file(const char* path, unsigned attributes);

// Makes sure the directory destination exists: 1 when it does at the end
// (made now with any missing parents, or there already), 0 when it cannot be
// made. Each directory made takes the attributes of the directory at the
// same depth from the end of source, as long as source has one that is not
// a drive root; an existing destination keeps its attributes.
int create_directory_chain(const char* destination, const char* source);

// create_directory_chain for the directories of two files: the directory
// that file_path is in, made after the one source_file_path is in ("C:\A\B\X"
// and "A:\B\X" make C:\A\B after A:\B). 1 or 0 as create_directory_chain.
int create_directories_for(const char* file_path, const char* source_file_path);

// Removes everything after the last backslash of path, the backslash itself
// staying ("C:\DIR\FILE.TXT" becomes "C:\DIR\"); a path ending with a
// backslash, or holding none, is left as it is. Returns the length of the
// path before the cut.
int cut_after_last_backslash(char* path);
// The same without the length.
void cut_after_last_backslash_in_place(char* path);
