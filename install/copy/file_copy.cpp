// Copy requests: the shared copy buffer, FILECOPY with its modes and its
// passes over the diskettes, and WSCOPY over the script's copy list.
#include <cstring>

#include "install/copy/copy.h"
#include "install/inf/inf.h"
#include "install/install.h"
#include "platform/dos/dos.h"

namespace {

// Carries out copy requests. FILECOPY resolves its mode into a set of entries, makes the
// destination directory, then goes through the entries once per diskette, handing those of that
// diskette to copy_entry. That calls DosCopy and turns each failure into a question to the
// callback: another diskette, retry, ignore or stop. WSCOPY runs one such request for each line of
// a script section, with WSCOPYSTATUS as the callback. The buffer below is counted, and FILECOPY
// holds it for the whole request, so the DosCopy calls inside reuse one block.
HGLOBAL copyBlock = nullptr;
LPSTR copyBuffer = nullptr;
UINT copySize = 0;
int copyCount = 0;

// The highest diskette character a pass can stand for.
constexpr int LAST_DISK = 0xFF - '0';

// Does the directory exist? Changing into it and back tells.
bool directory_exists(LPCSTR path) {
  char drive_dir[DISK_PATH_SIZE];
  // 0 stands for the current drive, 1 for A; "C:\X" gives 3.
  int drive = path[0] && path[1] == ':' ? (path[0] | 0x20) - 'a' + 1 : 0;
  // DOS keeps a current directory per drive, so the one saved and restored is that of the drive
  // being tested.
  if (!dos::_getdcwd(drive, drive_dir, sizeof drive_dir)) return false;
  if (dos::_chdir(path) != 0) return false;
  dos::_chdir(drive_dir);
  return true;
}

// Makes the directory and any missing directory above it; 0 or the DOS error.
int make_directory(LPCSTR path) {
  char partial[DISK_PATH_SIZE];
  lstrcpyn(partial, path, sizeof partial);
  std::size_t len = std::strlen(partial);
  // Skips the drive and the root backslash, which cannot be created. For "C:\A\B" the scan starts
  // at 3 and cuts at 4 and 6, trying "C:\A" and then the full path.
  std::size_t start = partial[0] && partial[1] == ':' ? 2 : 0;
  if (partial[start] == '\\') ++start;
  for (std::size_t i = start; i <= len; ++i) {
    if (i < len && partial[i] != '\\') continue;
    char saved = partial[i];
    partial[i] = 0;
    if (i > start && !directory_exists(partial) && dos::_mkdir(partial) != 0) return dos::_doserrno ? dos::_doserrno : 3;
    partial[i] = saved;
  }
  return directory_exists(path) ? 0 : 3;
}

// The entries of a request, one at a time.
struct Entries {
  int mode;
  LPCSTR single;        // one file
  LPSTR first_line;     // modes 1 and 2
  LPCSTR const* list;   // mode 4

  // FILECOPY counts down from this to know when to end its passes, so empty list strings are left
  // out here as they are there.
  int count() const {
    if (mode == FC_LINE) return INFLINECOUNT(first_line);
    if (mode == FC_LIST) {
      int n = 0;
      for (LPCSTR const* p = list; *p; ++p)
        if (**p) ++n;
      return n;
    }
    return 1;
  }
};

bool taken_on_pass(LPCSTR entry, int mode, char disk, int k) {
  if (mode == FC_LITERAL) return true;
  // Setting bit 0x20 lowers a letter and leaves a digit as it is: "2:X" is taken on the pass for
  // '2', "A:X" on the one for 'a'. An entry without a prefix belongs to the first pass.
  if (entry[0] && entry[1] == ':') return (entry[0] | 0x20) == disk;
  return entry[0] && k == 1;
}

enum class Step { next, stop };

// Copies one entry; sets *result and answers stop when the request ends.
Step copy_entry(LPCSTR entry, int index, char disk, LPCSTR destination, COPYSTATUS callback, int mode, int* result) {
  char text[DISK_PATH_SIZE];
  // The callback gets a copy it may write to; entry itself stays intact for the parsing below.
  lstrcpyn(text, entry, sizeof text);
  if (callback && callback(CS_QUERY, index, text) == 0) return Step::next;
  if (callback && callback(CS_FILE, 0, text) == 0) {
    *result = COPY_STOPPED;
    return Step::stop;
  }
  char spec[DISK_PATH_SIZE];
  char source[DISK_PATH_SIZE];
  if (mode == FC_LITERAL) {
    lstrcpyn(spec, entry, sizeof spec);
    lstrcpyn(source, entry, sizeof source);
  } else {
    INFPARSEFIELD(entry, 1, spec, sizeof spec);
    EXPANDFILENAME(spec, source, sizeof source);
  }
  for (;;) {
    int r = DosCopy(source, destination);
    if (r == 0) break;
    char name[DISK_PATH_SIZE];
    // Saved before STRIPPATHNAME cuts the name off source, so that a retry can add it to the
    // directory the user confirmed.
    lstrcpyn(name, FILENAME(source), sizeof name);
    // A file or directory that is not there, or an empty drive: ask for the diskette.
    if (r == 2 || r == 3 || r == 21) {
      STRIPPATHNAME(source);
      // Without a callback this becomes 1 and the error answer below 0, so the first failure ends
      // the request with its code.
      int answer = callback ? callback(CS_DISK, disk, source) : 1;
      if (answer == 0) {
        *result = r;
        return Step::stop;
      }
      if (answer == 2) {
        CATPATH(source, name, sizeof source);
        continue;
      }
    }
    // The diskette question may have left only a directory in source; the full path is built again
    // for the report and for a retry.
    if (mode == FC_LITERAL) lstrcpyn(source, entry, sizeof source);
    else EXPANDFILENAME(spec, source, sizeof source);
    char reported[DISK_PATH_SIZE];
    // A write error concerns the destination, so that path is shown; other errors show the source.
    if (r == COPY_WRITE_ERROR) {
      lstrcpyn(reported, destination, sizeof reported);
      CATPATH(reported, FILENAME(source), sizeof reported);
    } else {
      lstrcpyn(reported, source, sizeof reported);
    }
    int answer = callback ? callback(CS_ERROR, r, reported) : 0;
    if (answer == 0) {
      *result = r;
      return Step::stop;
    }
    // An ignored entry leaves *result alone and sends no copied notice, so the request can still
    // end with 0.
    if (answer == 1) return Step::next;
  }
  lstrcpyn(text, entry, sizeof text);
  if (callback && callback(CS_FILE, 100, text) == 0) {
    *result = 1;
    return Step::stop;
  }
  return Step::next;
}

}  // namespace

LPSTR ALLOCCOPYBUF(UINT* size) {
  if (copyCount > 0) {
    ++copyCount;
    if (size) *size = copySize;
    return copyBuffer;
  }
  GlobalCompact(static_cast<DWORD>(-1));
  // Tries 61440, 30720, 15360 and so on; halving 1 gives 0, which ends the loop.
  for (UINT want = 61440; want >= 1; want /= 2) {
    copyBlock = GlobalAlloc(GMEM_MOVEABLE, want);
    if (copyBlock) {
      copyBuffer = static_cast<LPSTR>(GlobalLock(copyBlock));
      copySize = want;
      copyCount = 1;
      if (size) *size = copySize;
      return copyBuffer;
    }
  }
  if (size) *size = 0;
  return nullptr;
}

void FREECOPYBUF() {
  // A release without a matching request does nothing.
  if (copyCount <= 0) return;
  if (--copyCount > 0) return;
  GlobalUnlock(copyBlock);
  GlobalFree(copyBlock);
  copyBlock = nullptr;
  copyBuffer = nullptr;
  copySize = 0;
}

int FILECOPY(LPCSTR source, LPCSTR destination, COPYSTATUS callback, int mode) {
  if (!source || !destination || !*destination) return 0;
  if (mode != FC_LIST && !*source) return 0;
  if (!ALLOCCOPYBUF(nullptr)) return COPY_NO_BUFFER;
  char dest[DISK_PATH_SIZE];
  if (mode & FC_RAWDEST) {
    lstrcpyn(dest, destination, sizeof dest);
    // The flag is removed because the mode is compared for equality from here on.
    mode &= ~FC_RAWDEST;
  } else {
    EXPANDFILENAME(destination, dest, sizeof dest);
  }
  Entries entries{mode, source, nullptr, nullptr};
  if (mode == FC_AUTO) {
    if (source[0] == '#') {
      mode = FC_SECTION;
      source += 1;
    }
  }
  if (mode == FC_SECTION) {
    entries.first_line = INFFINDSECTION(nullptr, source);
    // A missing section ends the request with 0, before any directory is made or CS_BEGIN sent.
    if (!entries.first_line) {
      FREECOPYBUF();
      return 0;
    }
    mode = FC_LINE;
  } else if (mode == FC_LINE) {
    entries.first_line = const_cast<LPSTR>(source);
  } else if (mode == FC_LIST) {
    entries.list = reinterpret_cast<LPCSTR const*>(source);
  }
  entries.mode = mode;
  int remaining = entries.count();

  int result = 0;
  if (!directory_exists(dest)) {
    int error = make_directory(dest);
    if (error) {
      // CS_BEGIN has not been sent yet, so this exit sends no CS_END either.
      if (callback) callback(CS_ERROR, error, dest);
      FREECOPYBUF();
      return error;
    }
  }
  if (callback) callback(CS_BEGIN, 0, nullptr);

  bool stopped = false;
  // A pass for each diskette, as long as entries are left; an entry naming no
  // diskette a pass can reach is never taken.
  for (int k = 1; remaining > 0 && k <= LAST_DISK && !stopped; ++k) {
    char disk = static_cast<char>('0' + k);
    // Restarts on each pass and also counts entries not taken, so an entry keeps its index. "1:A",
    // "2:B", "1:C" are copied as 0, 2, 1, with one change of diskette.
    int index = 0;
    auto take = [&](LPCSTR entry) {
      int at = index++;
      if (stopped || !taken_on_pass(entry, mode, disk, k)) return;
      // Counted off before the copy, so skipped and ignored entries are also done with and the
      // passes can end.
      --remaining;
      if (copy_entry(entry, at, disk, dest, callback, mode, &result) == Step::stop) stopped = true;
    };
    if (mode == FC_LINE) {
      for (LPSTR line = entries.first_line; line && !stopped; line = INFNEXTLINE(line)) take(line);
    } else if (mode == FC_LIST) {
      for (LPCSTR const* p = entries.list; *p && !stopped; ++p)
        if (**p) take(*p);
    } else {
      take(source);
    }
    if (mode == FC_LITERAL) break;
  }
  // Sent after a stop too, so each CS_BEGIN gets its CS_END.
  if (callback) callback(CS_END, result, nullptr);
  FREECOPYBUF();
  return result;
}

BOOL WSCOPY(LPCSTR section) {
  LPSTR first = INFFINDSECTION(nullptr, section);
  if (!first) return FALSE;
  int total = 0;
  char field[DISK_PATH_SIZE];
  for (LPSTR line = first; line; line = INFNEXTLINE(line)) {
    INFPARSEFIELD(line, 1, field, sizeof field);
    // The bar moves once per copied file, so a '#' line counts as many steps as its section has
    // lines: two plain lines and a section of five make 7.
    total += field[0] == '#' ? INFLINECOUNT(INFFINDSECTION(nullptr, field + 1)) : 1;
  }
  PROSETBARRANGE(total);
  PROSETTEXT(ID_STATUS1, WSLOADSZ(319, nullptr));
  for (LPSTR line = first; line; line = INFNEXTLINE(line)) {
    char from[DISK_PATH_SIZE];
    char to[DISK_PATH_SIZE];
    INFPARSEFIELD(line, 1, from, sizeof from);
    INFPARSEFIELD(line, 2, to, sizeof to);
    // Each line is a request of its own, with its own passes over the diskettes. The first failure
    // ends the list, and files copied by then stay.
    if (FILECOPY(from, to, WSCOPYSTATUS, FC_AUTO) != 0) return FALSE;
  }
  return TRUE;
}
