// File selection: how Backup and the previews of Backup, Move and Purge
// choose the files of a source entry. A source entry (a directory, a file, or
// a directory with a DOS wildcard pattern) is completed into a source
// pattern, "C:\DATA\*.TXT": a directory ending with a backslash and a file
// pattern, the text after the last backslash.
//
// The order of one walk level, which every walk follows:
// 1. Files pass: find first of the source pattern with FILE_SEARCH_MASK, then
//    find next, in directory order. Before each entry the walk handles
//    pending messages and stops when cancelFlag is set; the entry's path is
//    the pattern's directory + its name; anyFileFound is set; then the file
//    is tested in this order: the exclusion list (when on, before the file is
//    opened), the date window (on the stamp of the open file), the archive
//    attribute (when incremental) - passes_exclusions, then passes_stamp.
// 2. Subdirectory pass, when subdirectories are included: directory + "*.*"
//    with SUBDIRECTORY_SEARCH_MASK; each entry that walks_into accepts is
//    walked, depth first, as the level subdirectory_pattern makes, before the
//    next entry of this level.
#pragma once

#include <cstdint>

#include "platform/dos/dos.h"
#include "platform/win/windows.h"
#include "vrlite/fs/date_window.h"
#include "vrlite/fs/text.h"

// Read-only + hidden + system + archive: every file, hidden and system ones
// included, and no directory.
inline constexpr unsigned FILE_SEARCH_MASK = 0x27;
// Hidden + system + directory: the subdirectories (and the files, which the
// pass passes over).
inline constexpr unsigned SUBDIRECTORY_SEARCH_MASK = 0x16;

// What a preview counts. The caller sets both to 0 before a preview; they
// stop at their largest values rather than wrap round.
struct PreviewTotals {
  std::uint16_t fileCount;
  std::uint32_t byteCount;
};
extern PreviewTotals previewTotals;

// Set by the walks as soon as they meet any file matching the file pattern,
// whatever its date, attributes or exclusion; cleared by the caller before a
// walk, which reports a source that matched nothing.
extern short anyFileFound;

// Completes a source entry in place (a buffer of 80 bytes): a pattern with
// "*" or "?" stays; a drive root ("C:\") gets "*.*"; a path naming a file
// stays (its name is then the file pattern); a path naming a directory gets
// "\*.*"; anything else stays as it is (the walk then finds nothing).
// Returns 1 when done, -1 when the entry names nothing and its drive is not
// ready (the caller ends its run or preview). Never prompts for a diskette.
int complete_source_spec(char* entry);

// The drive number of a path (1 is A:), 0 for the current drive.
int drive_of(const char* path);

// True when the drive cannot be queried (no diskette, not ready, no such
// drive), asked without the system's prompt.
bool drive_not_ready(int drive);

// True when the file path ("C:\DATA\FILE.TXT") matches an entry of the
// exclusion list of configRoot. Never fails; false without a configuration.
bool is_excluded(const char* path);

// Letters a to z become A to Z; every other byte stays.
void upcase_in_place(char* text);

// The first test of the files pass: false when do_exclusions is on and the
// exclusion list names the path.
bool passes_exclusions(const char* path, int do_exclusions);

// The tests on an open file's last-write stamp: true when it lies inside the
// window and, when incremental is on, the entry's attributes have the archive
// bit.
bool passes_stamp(unsigned date, unsigned time, unsigned attributes, const DateWindow& window, int incremental);

// Cuts a source pattern to its directory: the text through its last
// backslash ("C:\DATA\" of "C:\DATA\*.TXT"), or the drive of a pattern
// without one ("C:" of "C:*.*").
void cut_to_directory(PathText& pattern);

// The path of an entry of the files pass: the pattern's directory + the
// entry's name. False, out unchanged, when it would
// pass 79 characters.
bool entry_path(PathText& out, const char* pattern, const char* name);

// True for an entry of the subdirectory pass that is walked: a directory
// whose name does not begin with "." (so neither "." nor "..").
bool walks_into(const dos::find_t& entry);

// The source pattern of a subdirectory's level: directory (ending with a
// backslash) + name + "\" + file pattern. False, out unchanged, when it would
// pass 79 characters (the subdirectory is then not walked).
bool subdirectory_pattern(PathText& out, const char* directory, const char* name, const char* file_pattern);

// The preview walk of one level: adds the files a run would take to
// previewTotals, and sets anyFileFound. The path of each file looked at is
// shown in control 416 of owner (the scanning window; statusWindow's when
// owner has no such control). Between entries it handles pending messages
// one at a time, so that the scanning window's Cancel stops it at its next
// test, leaving the totals counted so far. A file that cannot be opened has
// no stamp to test and is not counted (the backup would not take it either).
// Shows no messages.
void preview_tree(const char* pattern, int include_subdirectories, HWND owner, const char* file_pattern,
                  const DateWindow& window, int do_exclusions, int incremental);
