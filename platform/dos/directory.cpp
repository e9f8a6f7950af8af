// Calls by path: attributes, size and stamps, delete, rename, make, remove and
// change directory, current drive and directory, full path.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/dos/services.h"

namespace dos::detail {

namespace {

// Entry of a path; the root of a drive reads as a directory.
int stat_path(const Path& p, Entry& out) {
  // The false marks a call that only reads the drive, as in _dos_getdiskfree(); the calls that
  // change something pass true.
  return on_drive(p.letter, false, [&](Drive& d) {
    if (p.parts.empty()) {
      // An empty component list is the root, which is answered here without asking the drive, so
      // only the directory bit is set and the other fields keep their defaults.
      out = Entry{};
      out.attributes = _A_SUBDIR;
      return 0;
    }
    return d.stat(p.parts, out);
  });
}

// Copies `text` into a caller's buffer of `size` bytes; false when it does not fit.
bool copy_out(const std::string& text, char* buffer, int size) {
  // The sign is tested before the cast, since a negative size would turn into a huge unsigned one.
  // The terminator counts too: a text of 3 characters needs a size of at least 4.
  if (size <= 0 || text.size() + 1 > static_cast<std::size_t>(size)) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

// Gives 0 for a number out of range, so callers test the letter before they look up the drive or
// index cwd with it. For example 3 gives 'C', while 27 and -1 give 0.
char letter_of(int drive) {  // 1 = A:, 0 = current
  if (drive == 0) return state().current;
  if (drive < 1 || drive > 26) return 0;
  return static_cast<char>('A' + drive - 1);
}

}  // namespace

}  // namespace dos::detail

namespace dos {

using namespace detail;

unsigned _dos_getfileattr(const char* path, unsigned* attributes) {
  begin_call();
  Path p;
  int r = resolve(path ? path : "", p);
  Entry e;
  // An error from resolve() is kept, and the path is looked up only when it was understood.
  if (!r) r = stat_path(p, e);
  if (r) return fail(r);
  *attributes = e.attributes;
  return 0;
}

unsigned _dos_setfileattr(const char* path, unsigned attributes) {
  begin_call();
  Path p;
  int r = resolve(path ? path : "", p);
  if (r) return fail(r);
  // Bits above 0x3F are refused, so 0x40 fails here while 0x21 goes on to the drive. The root has
  // no entry whose attributes could change.
  if (p.parts.empty() || (attributes & ~0x3Fu) || (attributes & _A_VOLID)) return fail(ERROR_ACCESS_DENIED);
  r = on_drive(p.letter, true, [&](Drive& d) { return d.change_attributes(p.parts, attributes); });
  return r ? fail(r) : 0;
}

int _stat(const char* path, stat_t* result) {
  begin_call();
  Path p;
  int r = resolve(path ? path : "", p);
  Entry e;
  if (!r) r = stat_path(p, e);
  // The comma runs fail() for its effect and returns -1, where the _dos_ calls hand back the
  // result of fail() itself.
  if (r) return fail(r), -1;
  result->size = e.size;
  result->attributes = e.attributes;
  result->date = e.date;
  result->time = e.time;
  return 0;
}

unsigned set_file_stamp(const char* path, unsigned date, unsigned time) {
  begin_call();
  Path p;
  int r = resolve(path ? path : "", p);
  if (r) return fail(r);
  if (p.parts.empty()) return fail(ERROR_ACCESS_DENIED);
  r = on_drive(p.letter, true, [&](Drive& d) {
    return d.set_stamp(p.parts, static_cast<std::uint16_t>(date), static_cast<std::uint16_t>(time));
  });
  return r ? fail(r) : 0;
}

int remove(const char* path) {
  begin_call();
  Path p;
  int r = resolve(path ? path : "", p);
  if (r) return fail(r), -1;
  if (p.parts.empty()) return fail(ERROR_ACCESS_DENIED), -1;
  // Deleting a file that is open would leave its handle writing into freed space.
  if (any_open_on(p.letter) && is_open(full_text(p.letter, p.parts))) return fail(ERROR_SHARING_VIOLATION), -1;
  r = on_drive(p.letter, true, [&](Drive& d) { return d.remove(p.parts); });
  return r ? (fail(r), -1) : 0;
}

int _unlink(const char* path) { return remove(path); }

int rename(const char* from, const char* to) {
  begin_call();
  Path a, b;
  int r = resolve(from ? from : "", a);
  if (!r) r = resolve(to ? to : "", b);
  if (r) return fail(r), -1;
  if (a.letter != b.letter) return fail(ERROR_NOT_SAME_DEVICE), -1;
  if (a.parts.empty() || b.parts.empty()) return fail(ERROR_ACCESS_DENIED), -1;
  // The path text is built only when any_open_on() says yes.
  if (any_open_on(a.letter) && is_open_below(full_text(a.letter, a.parts)))
    return fail(ERROR_SHARING_VIOLATION), -1;
  r = on_drive(a.letter, true, [&](Drive& d) { return d.rename(a.parts, b.parts); });
  return r ? (fail(r), -1) : 0;
}

int _mkdir(const char* path) {
  begin_call();
  Path p;
  int r = resolve(path ? path : "", p);
  if (r) return fail(r), -1;
  if (p.parts.empty()) return fail(ERROR_ACCESS_DENIED), -1;
  r = on_drive(p.letter, true, [&](Drive& d) { return d.make_directory(p.parts); });
  return r ? (fail(r), -1) : 0;
}

int _rmdir(const char* path) {
  begin_call();
  Path p;
  int r = resolve(path ? path : "", p);
  if (r) return fail(r), -1;
  if (p.parts.empty()) return fail(ERROR_ACCESS_DENIED), -1;
  const Components& cwd = state().cwd[p.letter - 'A'];
  // Refuses to remove the drive's current directory or a parent of it: with A\B\C current, A\B is
  // refused but A\B\C\D is not. The size test must come first, because std::equal reads as many
  // components from cwd as p.parts has.
  if (cwd.size() >= p.parts.size() && std::equal(p.parts.begin(), p.parts.end(), cwd.begin()))
    return fail(ERROR_CURRENT_DIRECTORY), -1;
  r = on_drive(p.letter, true, [&](Drive& d) { return d.remove_directory(p.parts); });
  return r ? (fail(r), -1) : 0;
}

int _chdir(const char* path) {
  begin_call();
  Path p;
  int r = resolve(path ? path : "", p);
  Entry e;
  if (!r) r = stat_path(p, e);
  // A missing entry and one that is not a directory give the same error; other errors pass through
  // unchanged.
  if (r == ERROR_FILE_NOT_FOUND || (!r && !(e.attributes & _A_SUBDIR))) r = ERROR_PATH_NOT_FOUND;
  if (r) return fail(r), -1;
  // Each drive has its own current directory, and this sets only the one of the path's drive. The
  // current drive stays as it was.
  state().cwd[p.letter - 'A'] = std::move(p.parts);
  return 0;
}

char* _getdcwd(int drive, char* buffer, int size) {
  begin_call();
  char letter = letter_of(drive);
  if (!letter || !drive_ptr(letter)) return fail(ERROR_INVALID_DRIVE), nullptr;
  std::string text = full_text(letter, state().cwd[letter - 'A']);
  if (!buffer) {
    // Allocates the larger of the text's need and the caller's size: a text of 6 characters gets 7
    // bytes for size 0 or -5, and 260 for size 260. The caller owns the block and releases it with
    // free().
    std::size_t n = text.size() + 1 > static_cast<std::size_t>(size > 0 ? size : 0) ? text.size() + 1 : size;
    buffer = static_cast<char*>(std::malloc(n));
    if (!buffer) return fail(ERROR_NOT_ENOUGH_MEMORY), nullptr;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
  }
  if (!copy_out(text, buffer, size)) return fail(ERROR_INVALID_PARAMETER), nullptr;
  return buffer;
}

char* _getcwd(char* buffer, int size) { return _getdcwd(0, buffer, size); }

void _dos_getdrive(unsigned* drive) {
  begin_call();
  *drive = static_cast<unsigned>(state().current - 'A' + 1);
}

void _dos_setdrive(unsigned drive, unsigned* count) {
  begin_call();
  char letter = letter_of(static_cast<int>(drive));
  // A bad drive number is ignored without an error, and 0 is not taken as the current drive. The
  // count is stored either way.
  if (drive >= 1 && letter && drive_ptr(letter)) state().current = letter;
  if (count) *count = 26;
}

int _getdrive() {
  begin_call();
  return state().current - 'A' + 1;
}

int _chdrive(int drive) {
  begin_call();
  // Here 0 is an error, although letter_of() would read it as the current drive.
  char letter = drive >= 1 ? letter_of(drive) : 0;
  if (!letter || !drive_ptr(letter)) return fail(ERROR_INVALID_DRIVE), -1;
  state().current = letter;
  return 0;
}

unsigned full_path(const char* path, char* buffer, unsigned size) {
  begin_call();
  Path dir;
  std::string last;
  int r = resolve_pattern(path ? path : "", dir, last);
  std::string text;
  if (r == ERROR_FILE_NOT_FOUND || last == "." || last == "..") {
    // Ends with a separator, or with "." / "..": the whole path names a directory.
    Path p;
    r = resolve(path ? path : "", p);
    if (r) return fail(r);
    text = full_text(p.letter, p.parts);
  } else if (r) {
    return fail(r);
  } else {
    // The last component is appended as given; nothing in this function asks the drive whether it
    // exists.
    dir.parts.push_back(last);
    text = full_text(dir.letter, dir.parts);
  }
  if (!copy_out(text, buffer, static_cast<int>(size))) return fail(ERROR_INVALID_PARAMETER);
  return 0;
}

unsigned _dos_getdiskfree(unsigned drive, diskfree_t* result) {
  begin_call();
  char letter = letter_of(static_cast<int>(drive));
  if (!letter || !drive_ptr(letter)) return fail(ERROR_INVALID_DRIVE);
  Space s;
  int r = on_drive(letter, false, [&](Drive& d) { return d.space(s); });
  if (r) return fail(r);
  // The result is written only after the drive has answered, so a failed call leaves the caller's
  // structure untouched.
  result->total_clusters = s.total_clusters;
  result->avail_clusters = s.free_clusters;
  result->sectors_per_cluster = s.sectors_per_cluster;
  result->bytes_per_sector = s.bytes_per_sector;
  return 0;
}

void _dos_setverify(int on) {
  begin_call();
  state().verify = on != 0;
}

int _dos_getverify() {
  begin_call();
  return state().verify ? 1 : 0;
}

unsigned probe_drive(unsigned drive, bool* remote) {
  begin_call();
  char letter = letter_of(static_cast<int>(drive));
  Drive* d = letter ? drive_ptr(letter) : nullptr;
  if (!d) return fail(ERROR_INVALID_DRIVE);
  // With a null remote the call only tells whether the drive exists.
  if (remote) *remote = d->kind() == DriveKind::remote;
  return 0;
}

}  // namespace dos
