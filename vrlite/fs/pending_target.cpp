// Temporary files beside a target, and putting them in its place.
#include "vrlite/fs/pending_target.h"

#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"

namespace {

// Temporary names tried in one directory before giving up.
constexpr unsigned NAME_TRIES = 4096;

// The directory part of path, with its backslash ("C:\DATA\" of
// "C:\DATA\BIG.DAT"); "C:" for a bare "C:NAME"; empty for a bare name.
void directory_of(const char* path, PathText& directory) {
  directory.copy(path);
  keep_directory(directory);
}

// The n-th temporary name in directory; false when it does not fit.
bool temporary_name(const PathText& directory, unsigned n, PathText& out) {
  static_assert(NAME_TRIES <= 0x10000, "four hexadecimal digits name every try");
  // "~VR%04X.TMP", written out by hand: a name is made for every file restored.
  char name[16] = "~VR0000.TMP";
  for (int i = 0; i < 4; ++i) name[6 - i] = "0123456789ABCDEF"[(n >> (4 * i)) & 0xF];
  out = directory;
  if (out.append(name)) return true;
  std::snprintf(name, sizeof name, "~%X", n);
  out = directory;
  return out.append(name);
}

bool exists(const char* path) {
  unsigned attributes = 0;
  return dos::_dos_getfileattr(path, &attributes) == 0;
}

// A path in directory under which nothing exists yet, for moving the old
// target aside; false when none is free.
bool free_name(const PathText& directory, PathText& out) {
  for (unsigned n = 0; n < NAME_TRIES; ++n) {
    if (!temporary_name(directory, n, out)) return false;
    if (!exists(out.c_str())) return true;
  }
  return false;
}

void delete_even_read_only(const char* path) {
  if (dos::remove(path) == 0) return;
  dos::_dos_setfileattr(path, dos::_A_NORMAL);
  dos::remove(path);
}

}  // namespace

int create_pending_target(const char* target, PathText& temp) {
  PathText directory;
  directory_of(target, directory);
  for (unsigned n = 0; n < NAME_TRIES; ++n) {
    if (!temporary_name(directory, n, temp)) break;
    int handle = 0;
    unsigned error = dos::_dos_creatnew(temp.c_str(), dos::_A_NORMAL, &handle);
    if (error == 0) return handle;
    // Only a name already taken is worth another try; anything else (no such
    // directory, drive not ready, disk full) fails the same way for every name.
    if (error != dos::ERROR_FILE_EXISTS && !(error == dos::ERROR_ACCESS_DENIED && exists(temp.c_str()))) {
      dos::_doserrno = static_cast<int>(error);
      temp.clear();
      return -1;
    }
  }
  temp.clear();
  dos::_doserrno = dos::ERROR_CANNOT_MAKE;
  return -1;
}

int commit_pending_target(const char* temp, const char* target) {
  // Most targets are new: the rename alone puts the file in place. A rename
  // onto a name that is taken is refused, on every kind of drive; the old
  // file is then moved aside first.
  if (dos::rename(temp, target) == 0) return 1;
  if (!exists(target)) {
    delete_even_read_only(temp);
    return 0;
  }
  PathText directory;
  PathText kept;
  directory_of(target, directory);
  if (!free_name(directory, kept) || dos::rename(target, kept.c_str()) != 0) {
    delete_even_read_only(temp);
    return 0;
  }
  if (dos::rename(temp, target) != 0) {
    dos::rename(kept.c_str(), target);
    delete_even_read_only(temp);
    return 0;
  }
  delete_even_read_only(kept.c_str());
  return 1;
}

void discard_pending_target(const char* temp) {
  if (temp[0] != 0) delete_even_read_only(temp);
}
