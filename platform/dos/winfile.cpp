// The Windows KERNEL file calls over the DOS layer: the _lopen family,
// OpenFile with its search order, GetDriveType, SetErrorMode and the Windows
// and system directories.
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/services.h"
#include "platform/dos/winfile.h"

using namespace dos;
using namespace dos::detail;

HFILE _lopen(LPCSTR path, int mode) {
  int handle = -1;
  unsigned m = static_cast<unsigned>(mode);
  // Only the access bits (0x03) and the sharing bits (0x70) reach _dos_open: 0x1042 opens as 0x42.
  return _dos_open(path, (m & 0x03) | (m & 0x70), &handle) ? HFILE_ERROR : handle;
}

HFILE _lcreat(LPCSTR path, int attribute) {
  int handle = -1;
  // The mask keeps read-only, hidden and system; other attribute bits are dropped.
  return _dos_creat(path, static_cast<unsigned>(attribute) & 0x07, &handle) ? HFILE_ERROR : handle;
}

UINT _lread(HFILE file, void* buffer, UINT count) {
  unsigned done = 0;
  return _dos_read(file, buffer, count, &done) ? static_cast<UINT>(HFILE_ERROR) : done;
}

// As on Windows, a write of 0 bytes truncates the file at the current position.
UINT _lwrite(HFILE file, const void* buffer, UINT count) {
  unsigned done = 0;
  return _dos_write(file, buffer, count, &done) ? static_cast<UINT>(HFILE_ERROR) : done;
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  long r = _lseek(file, offset, origin);
  // Where long is wider than LONG, a position past 0x7FFFFFFF would not fit the result, so it is
  // reported as an error.
  return r < 0 || r > 0x7FFFFFFFL ? HFILE_ERROR : static_cast<LONG>(r);
}

HFILE _lclose(HFILE file) { return _dos_close(file) ? HFILE_ERROR : 0; }

namespace {

// A directory does not count, so one that bears the wanted name does not end the search.
bool exists(const std::string& path) {
  stat_t st;
  return dos::_stat(path.c_str(), &st) == 0 && !(st.attributes & _A_SUBDIR);
}

std::string join(const std::string& dir, const char* name) {
  std::string s = dir;
  // A root already ends in a backslash: "C:\" gives "C:\A.TXT", "C:\WINDOWS" gives
  // "C:\WINDOWS\A.TXT".
  if (!s.empty() && s.back() != '\\') s.push_back('\\');
  return s + name;
}

// Where OpenFile finds a name without a path: the current directory, the
// Windows directory, the system directory, the program's directory, then each
// directory of the environment's PATH in turn.
std::string search(const char* name, const std::string& here) {
  // A name with any path or drive part is taken as given, found or not; the caller's open reports
  // a missing file.
  if (std::strpbrk(name, "\\/:")) return here;
  if (exists(here)) return here;
  const State& s = state();
  std::vector<std::string> candidates = {join(s.windows, name), join(join(s.windows, "SYSTEM"), name),
                                         join(s.program, name)};
  // Empty pieces are skipped: "C:\A;;C:\B" yields pieces at 0, 5 (empty) and 6, then at becomes
  // 11, past the size of 10, and the loop ends.
  for (std::size_t at = 0; at < s.path.size();) {
    std::size_t end = s.path.find(';', at);
    if (end == std::string::npos) end = s.path.size();
    std::string dir = s.path.substr(at, end - at);
    if (!dir.empty()) candidates.push_back(join(dir, name));
    at = end + 1;
  }
  char full[128];
  for (const std::string& c : candidates)
    if (exists(c) && full_path(c.c_str(), full, sizeof full) == 0) return full;
  // Nothing found: the current directory's path goes back, so that the open fails on it and sets
  // the error.
  return here;
}

HFILE fail_open(OFSTRUCT* info) {
  // Takes the code left by the call that just failed, so no other DOS call may come in between.
  info->nErrCode = static_cast<WORD>(_doserrno);
  return HFILE_ERROR;
}

}  // namespace

HFILE OpenFile(LPCSTR path, OFSTRUCT* info, UINT action) {
  const char* name = (action & OF_REOPEN) ? info->szPathName : path;
  // A copy, because with OF_REOPEN the name lies in szPathName, which is overwritten below.
  std::string given = name ? name : "";
  info->cBytes = sizeof(OFSTRUCT);
  info->nErrCode = 0;
  char full[128];
  if (full_path(given.c_str(), full, sizeof full)) return fail_open(info);
  // Creating does not search, or it could truncate a file of that name found along PATH.
  std::string target = (action & (OF_CREATE | OF_PARSE)) ? std::string(full) : search(given.c_str(), full);
  std::strncpy(info->szPathName, target.c_str(), sizeof info->szPathName - 1);
  info->szPathName[sizeof info->szPathName - 1] = 0;
  Drive* d = drive_ptr(target[0]);
  // A remote drive counts as fixed too; an unknown drive gives 0.
  info->fFixedDisk = d && d->kind() != DriveKind::removable ? 1 : 0;
  if (action & OF_PARSE) return 0;
  // Success is 1 here, not a handle.
  if (action & OF_DELETE) return dos::remove(target.c_str()) ? fail_open(info) : 1;
  int handle = -1;
  if (action & OF_CREATE) {
    if (_dos_creat(target.c_str(), 0, &handle)) return fail_open(info);
  } else if (_dos_open(target.c_str(), action & 0x73, &handle)) {
    return fail_open(info);
  }
  // The value returned is then the number of a handle already closed, good only as a sign of
  // success.
  if (action & OF_EXIST) _dos_close(handle);
  return handle;
}

UINT GetDriveType(int drive) {
  begin_call();
  if (drive < 0 || drive > 25) return 0;
  Drive* d = drive_ptr(static_cast<char>('A' + drive));
  if (!d) return 0;
  switch (d->kind()) {
    case DriveKind::removable: return DRIVE_REMOVABLE;
    case DriveKind::fixed: return DRIVE_FIXED;
    case DriveKind::remote: return DRIVE_REMOTE;
  }
  return 0;
}

UINT SetErrorMode(UINT mode) {
  UINT previous = state().error_mode;
  state().error_mode = mode;
  return previous;
}

namespace {
UINT copy_dir(const std::string& text, LPSTR buffer, UINT size) {
  // Too small a buffer is left untouched and the result is the size needed with the final null:
  // "C:\WINDOWS" gives 11 for size 10, but 10, the length copied, for size 11.
  if (!buffer || size < text.size() + 1) return static_cast<UINT>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<UINT>(text.size());
}
}  // namespace

UINT GetWindowsDirectory(LPSTR buffer, UINT size) { return copy_dir(state().windows, buffer, size); }

UINT GetSystemDirectory(LPSTR buffer, UINT size) { return copy_dir(join(state().windows, "SYSTEM"), buffer, size); }
