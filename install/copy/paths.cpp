// The installer's path routines: joining, the file-name part, cutting the
// name off, the compressed name of a driver, and the expansion of "d:name"
// file specifications through the script's diskette table.
#include <cstring>

#include "install/copy/copy.h"
#include "install/inf/inf.h"
#include "install/install.h"

namespace {

bool is_separator(char c) { return c == '/' || c == '\\' || c == ':'; }

// Skips leading "./" and ".\" pairs.
LPCSTR skip_dot_pairs(LPCSTR p) {
  while (p[0] == '.' && (p[1] == '/' || p[1] == '\\')) p += 2;
  return p;
}

// Case-insensitive: does needle occur in haystack (up to its end, a line end
// or the script's end mark)?
bool occurs_in(LPCSTR haystack, LPCSTR needle) {
  std::size_t n = std::strlen(needle);
  for (LPCSTR h = haystack; *h && *h != '\n' && *h != '\r' && *h != 0x1A; ++h) {
    std::size_t i = 0;
    while (i < n && h[i] && (h[i] | 0x20) == (needle[i] | 0x20)) ++i;
    if (i == n) return true;
  }
  return n == 0;
}

// The line of section "disks" whose key is the diskette character.
LPSTR disk_line(char disk) {
  char key[2] = {disk, 0};
  char field[16];
  for (LPSTR line = INFFINDSECTION(nullptr, "disks"); line; line = INFNEXTLINE(line))
    if (INFPARSEFIELD(line, 0, field, sizeof field) && lstrcmpi(field, key) == 0) return line;
  return nullptr;
}

}  // namespace

BOOL CATPATH(LPSTR path, LPCSTR addition, int size) {
  if (!path || !addition) return FALSE;
  if (addition[0] && addition[1] == ':') addition += 2;
  addition = skip_dot_pairs(addition);
  if (!addition[0] || std::strcmp(addition, ".") == 0) return TRUE;
  std::size_t len = std::strlen(path);
  bool separator = len > 0 && is_separator(path[len - 1]);
  std::size_t need = len + (separator || len == 0 ? 0 : 1) + std::strlen(addition);
  if (size <= 0 || need >= static_cast<std::size_t>(size)) return FALSE;
  if (len > 0 && !separator) path[len++] = '\\';
  std::strcpy(path + len, addition);
  return TRUE;
}

LPSTR FILENAME(LPCSTR path) {
  LPCSTR name = path;
  for (LPCSTR p = path; *p; ++p)
    if (is_separator(*p)) name = p + 1;
  return const_cast<LPSTR>(name);
}

void STRIPPATHNAME(LPSTR path) {
  LPSTR name = FILENAME(path);
  if (name > path && name[-1] != ':' && !(name - 1 > path && name[-2] == ':')) {
    name[-1] = 0;
  } else {
    *name = 0;
  }
}

void GetCompressedName(LPCSTR name, LPSTR out, int size) {
  lstrcpyn(out, name, size);
  std::size_t len = std::strlen(out);
  if (len > 0) out[len - 1] = '$';
}

BOOL GetDiskPath(char disk, LPSTR out, int size) {
  if (disk == '0') {
    lstrcpyn(out, szSetupPath, size);
    return TRUE;
  }
  LPSTR line = disk_line(disk);
  if (!line) return FALSE;
  char field[DISK_PATH_SIZE];
  INFPARSEFIELD(line, 1, field, sizeof field);
  if (field[0] && field[0] != '.') {
    lstrcpyn(out, field, size);
    return TRUE;
  }
  lstrcpyn(out, szDiskPath, size);
  if (!occurs_in(szDiskPath, skip_dot_pairs(field))) CATPATH(out, field, size);
  return TRUE;
}

void EXPANDFILENAME(LPCSTR spec, LPSTR out, int size) {
  char path[DISK_PATH_SIZE];
  if (spec[0] && spec[1] == ':' && GetDiskPath(spec[0], path, sizeof path) && CATPATH(path, spec + 2, sizeof path)) {
    lstrcpyn(out, path, size);
    return;
  }
  lstrcpyn(out, spec, size);
}
