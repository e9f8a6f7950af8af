// Internals shared by the DOS services: the program-visible DOS state, path
// resolution, the guard every call passes through (call counting, injected
// faults, readiness and critical errors) and the handle table.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/dos_name.h"
#include "platform/dos/drive.h"

namespace dos::detail {

inline constexpr unsigned kMaxPath = 79;  // characters of a full path, without the terminator
inline constexpr int kFirstHandle = 5;
inline constexpr int kHandleCount = 64;

// ---------------------------------------------------------------------------
// Program-visible state.
struct FaultCounters {
  FaultPlan plan;
  bool active = false;
  long calls = 0, opens = 0, creates = 0, reads = 0, writes = 0;
  std::uint64_t written_on_full_drive = 0;
};

struct State {
  char current = 'C';
  std::array<Components, 26> cwd;  // current directory of each drive
  bool verify = false;
  unsigned error_mode = 0;
  CriticalErrorHandler critical;
  std::function<void(char)> eject;
  FaultCounters faults;
  std::string windows = "C:\\WINDOWS";
  std::string program = "C:\\";
  std::string path;  // the DOS environment's PATH ("" when unset)
};
State& state();

Drive* drive_ptr(char letter);  // null when none; letter already upper case

// Letters whose drive the redirector mounted (mount and unmount forget the mark).
void mark_redirected(char letter);
bool is_redirected(char letter);

// Records a failure in _doserrno and returns it.
int fail(int error);

// ---------------------------------------------------------------------------
// Paths.
struct Path {
  char letter = 0;
  Components parts;
};

// True when `name` is a valid DOS name ("NAME.EXT", 1-8 and 0-3 characters of
// the characters DOS allows, code page included: dos_name.h); writes the
// upper-case form into *out. The drive itself may refuse to make a name that
// holds characters it cannot store.
bool dos_name(std::string_view name, Wildcards wild, std::string* out);

// Resolves a DOS path against the current drive and directories: "." and ".."
// applied ("..": never above the root), components checked and upper-cased,
// the full form at most 79 characters. 0, 3 (bad or long path) or 15 (no drive).
int resolve(std::string_view path, Path& out);

// Splits a path into its directory (resolved) and its last component as typed
// (checked as a name with wildcards, or "." / ".."). Used by searches.
int resolve_pattern(std::string_view path, Path& directory, std::string& pattern);

std::string full_text(char letter, const Components& parts);

// DOS wildcard rule: '*' and '?' over the 8-character name and the 3-character
// extension separately, '?' also matching the blank padding ("A?.TXT" finds A.TXT).
bool wildcard_match(std::string_view pattern, std::string_view name);
// Search mask rule: read-only and archive never matter; hidden, system and
// directory entries need their bit in the mask; the mask _A_VOLID alone finds labels only.
bool attributes_match(unsigned mask, unsigned attributes);

// ---------------------------------------------------------------------------
// The guard of every DOS call.

// Counts one DOS call and fires a pending "take the medium out" fault.
void begin_call();

// Asks the critical-error handler, if errors are not suppressed: true to retry.
bool ask_retry(char letter, int error, bool writing);

// Runs `op(drive)` after checking that the drive is ready; not-ready and
// write-protect errors go through the critical-error handler, which may retry.
template <class Op>
int on_drive(Drive* drive, char letter, bool writing, Op&& op) {
  if (!drive) return ERROR_INVALID_DRIVE;
  for (;;) {
    int r = drive->check_ready();
    if (r == 0) r = op(*drive);
    if ((r == ERROR_NOT_READY || r == ERROR_WRITE_PROTECT) && ask_retry(letter, r, writing)) continue;
    return r;
  }
}
template <class Op>
int on_drive(char letter, bool writing, Op&& op) {
  return on_drive(drive_ptr(letter), letter, writing, static_cast<Op&&>(op));
}

// ---------------------------------------------------------------------------
// Handles.
struct Handle {
  bool used = false;
  char letter = 0;
  std::string key;  // full path, for sharing checks
  unsigned access = 0;  // 0 read, 1 write, 2 both
  unsigned share = 0;   // 0x00 compatibility, 0x10 exclusive, 0x20 deny write, 0x30 deny read, 0x40 deny none
  bool append = false;
  std::uint32_t position = 0;
  std::shared_ptr<Drive> drive;
  std::unique_ptr<DriveFile> file;
};

Handle* handle_ptr(int handle);  // null when not open
// True when a file with this key is open through any handle.
bool is_open(const std::string& key);
// True when any file of the drive is open: when none is, no path of it needs
// to be made for is_open or is_open_below.
bool any_open_on(char letter);
// Opens or creates a file and puts it into the handle table (no call counting:
// the public calls do that). create: 0 open, 1 create or truncate, 2 create new only.
// With missing_hint, an open first asks the drive whether it expects the name
// to be missing (see Drive::expects_missing): then it is ERROR_FILE_NOT_FOUND
// without an open, and *missing_hint is true.
int open_handle(const char* path, unsigned access, unsigned share, int create, unsigned attributes,
                int* handle, bool* missing_hint = nullptr);
// True when an open file lies in the directory with this key, or is it.
bool is_open_below(const std::string& dir_key);
// The operations behind the handle calls (no call counting; 0 or an error number).
int handle_read(Handle& h, void* buffer, unsigned count, unsigned* done);
int handle_write(Handle& h, const void* buffer, unsigned count, unsigned* done);
int handle_seek(Handle& h, long offset, int origin, long* result);
int handle_close(int handle);
void close_all_handles();
// Closes every handle open on the drive of this letter.
void close_handles_of(char letter);
void reset_searches();

}  // namespace dos::detail
