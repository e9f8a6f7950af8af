// The copy of the files one source names: every match of its wildcards, each
// keeping its date and time, and drivers stored under their compressed name
// (X.SY$ for X.SYS) taken under the uncompressed one.
#include <cstring>

#include "install/copy/copy.h"
#include "install/install.h"
#include "platform/dos/dos.h"

namespace {

bool is_driver(LPCSTR path) {
  LPCSTR name = FILENAME(path);
  LPCSTR dot = std::strrchr(name, '.');
  return dot && lstrcmpi(dot + 1, "sys") == 0;
}

// Copies one found file into target; 0 or an error code. A destination left
// incomplete by a failed read or write is removed, so that no cut-off file
// stands where a whole one is expected.
int copy_one(LPCSTR from, LPCSTR target, LPSTR buffer, UINT size) {
  HFILE in = _lopen(from, OF_READ | OF_SHARE_DENY_WRITE);
  if (in == HFILE_ERROR) return dos::_doserrno ? dos::_doserrno : 5;
  unsigned date = 0, time = 0;
  bool stamped = dos::_dos_getftime(in, &date, &time) == 0;
  HFILE out = _lcreat(target, 0);
  if (out == HFILE_ERROR) {
    int error = dos::_doserrno ? dos::_doserrno : 5;
    _lclose(in);
    return error;
  }
  int result = 0;
  for (;;) {
    UINT n = _lread(in, buffer, size);
    if (n == static_cast<UINT>(HFILE_ERROR)) {
      result = dos::_doserrno ? dos::_doserrno : 30;
      break;
    }
    if (n == 0) break;
    if (_lwrite(out, buffer, n) != n) {
      result = COPY_WRITE_ERROR;
      break;
    }
  }
  if (result == 0 && stamped) dos::_dos_setftime(out, date, time);
  if (_lclose(out) == HFILE_ERROR && result == 0) result = COPY_WRITE_ERROR;
  _lclose(in);
  if (result != 0) dos::remove(target);
  return result;
}

}  // namespace

int DosCopy(LPCSTR source, LPCSTR destination) {
  UINT size = 0;
  LPSTR buffer = ALLOCCOPYBUF(&size);
  if (!buffer) return COPY_NO_BUFFER;
  dos::find_t found;
  char search[DISK_PATH_SIZE];
  bool compressed = false;
  char uncompressed[13] = "";
  unsigned attributes = dos::_A_RDONLY | dos::_A_SYSTEM;
  if (is_driver(source)) {
    GetCompressedName(source, search, sizeof search);
    compressed = dos::_dos_findfirst(search, attributes, &found) == 0;
    if (compressed) lstrcpyn(uncompressed, FILENAME(source), sizeof uncompressed);
  }
  int result = 0;
  if (!compressed) {
    lstrcpyn(search, source, sizeof search);
    if (dos::_dos_findfirst(search, attributes, &found) != 0) {
      FREECOPYBUF();
      return 2;
    }
  }
  char directory[DISK_PATH_SIZE];
  lstrcpyn(directory, search, sizeof directory);
  STRIPPATHNAME(directory);
  do {
    char from[DISK_PATH_SIZE];
    char target[DISK_PATH_SIZE];
    lstrcpyn(from, directory, sizeof from);
    lstrcpyn(target, destination, sizeof target);
    if (!CATPATH(from, found.name, sizeof from) ||
        !CATPATH(target, compressed ? uncompressed : found.name, sizeof target)) {
      result = 3;
      break;
    }
    result = copy_one(from, target, buffer, size);
  } while (result == 0 && dos::_dos_findnext(&found) == 0);
  FREECOPYBUF();
  return result;
}
