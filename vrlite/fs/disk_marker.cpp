// The marker file of a backup diskette: its name, reading its number and its
// split-file entries, looking a file up among them, and adding an entry.
//
// Markers come from diskettes, which may hold anything: the reader never
// takes more than MARKER_READ_BYTES, and a field that does not fit its slot
// ends the parsing instead of being cut or overrun.
#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/config/config_records.h"
#include "vrlite/fs/backup_disk.h"
#include "vrlite/fs/pump.h"

SplitTable splitTable = {};
short splitTableUnreadable = 0;

namespace {

// The search mask of markers: hidden + system + directory, which finds
// ordinary files as well.
constexpr unsigned MARKER_MASK = dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_SUBDIR;
constexpr int MAX_NUMBER_DIGITS = 3;

char upper(char letter) { return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter; }

// Finds the first marker of the drive's root, whatever its number. 0 when
// found, else the DOS error (2 or 18: none; 21: no diskette ...). Critical
// errors are not asked about: a missing diskette simply has no marker.
unsigned find_marker(char drive, dos::find_t* entry) {
  char pattern[PATH_SIZE];
  std::snprintf(pattern, sizeof pattern, "%c:\\%s.*", upper(drive), MARKER_NAME);
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  unsigned result = dos::_dos_findfirst(pattern, MARKER_MASK, entry);
  SetErrorMode(previous);
  return result;
}

// The number field of an entry: 1 to 3 decimal digits. Advances *at past the
// field and its comma; false when the field is not such a number or has no
// comma before end.
bool take_number(const char*& at, const char* end, short& out) {
  int value = 0;
  int digits = 0;
  while (at < end && *at >= '0' && *at <= '9') {
    if (++digits > MAX_NUMBER_DIGITS) return false;
    value = value * 10 + (*at - '0');
    ++at;
  }
  if (digits == 0 || at >= end || *at != ',') return false;
  ++at;
  out = static_cast<short>(value);
  return true;
}

// The name field of an entry into out: up to the next comma, 1 to 79
// characters. Advances *at past the field and its comma.
bool take_name(const char*& at, const char* end, char (&out)[SPLIT_NAME_CHARS + 1]) {
  const char* comma = static_cast<const char*>(std::memchr(at, ',', static_cast<std::size_t>(end - at)));
  if (comma == nullptr) return false;
  std::size_t length = static_cast<std::size_t>(comma - at);
  if (length == 0 || length > SPLIT_NAME_CHARS) return false;
  std::memcpy(out, at, length);
  out[length] = '\0';
  at = comma + 1;
  return true;
}

}  // namespace

void marker_path(char* out, char drive, int number) {
  std::snprintf(out, PATH_SIZE, "%c:\\%s.%.3d", upper(drive), MARKER_NAME, number);
}

void parse_split_entries(const char* bytes, std::size_t count, SplitTable& table) {
  table = SplitTable{};
  if (bytes == nullptr) return;
  count = strnlen(bytes, count);
  if (count <= 1) return;
  // After the leading comma, up to the last comma: a field cut off by the end
  // of what was read is not looked at.
  const char* at = bytes + 1;
  const char* end = bytes + count;
  while (end > at && end[-1] != ',') --end;
  for (int filled = 0; filled < SPLIT_SLOTS && at < end; ++filled) {
    SplitEntry entry{};
    if (!take_name(at, end, entry.name) || !take_number(at, end, entry.firstDisk) ||
        !take_number(at, end, entry.nextDisk)) {
      return;
    }
    table.slot[filled] = entry;
  }
}

int disk_number_of_name(const char* name) {
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) return 0;
  int number = 0;
  for (const char* digit = dot + 1; *digit >= '0' && *digit <= '9' && number <= LAST_DISK_NUMBER; ++digit) {
    number = number * 10 + (*digit - '0');
  }
  return number;
}

int find_marker_name(char drive, char* name) {
  dos::find_t entry;
  if (find_marker(drive, &entry) != 0) return 0;
  std::snprintf(name, sizeof entry.name, "%s", entry.name);
  return 1;
}

int read_disk_number(char drive) {
  dos::find_t entry;
  if (find_marker(drive, &entry) != 0) return 0;
  return disk_number_of_name(entry.name);
}

int read_split_table(char drive) {
  splitTable = SplitTable{};
  splitTableUnreadable = 0;
  dos::find_t entry;
  if (find_marker(drive, &entry) != 0) return 0;
  char path[PATH_SIZE];
  std::snprintf(path, sizeof path, "%c:\\%s", upper(drive), entry.name);

  char bytes[MARKER_READ_BYTES];
  unsigned got = 0;
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  int handle = -1;
  unsigned result = dos::_dos_open(path, dos::O_ACCESS_READ, &handle);
  if (result == 0) {
    result = dos::_dos_read(handle, bytes, sizeof bytes, &got);
    dos::_dos_close(handle);
  }
  SetErrorMode(previous);
  if (result != 0) splitTableUnreadable = 1;
  if (result != 0 || got == 0) return 0;
  parse_split_entries(bytes, got, splitTable);
  return 1;
}

int find_split_entry(const char* path, int wait_for_first) {
  if (std::strlen(path) < 2) return 0;
  const char* name = path + 2;
  char drive = path[0];
  for (int slot = 0; slot < SPLIT_SLOTS; ++slot) {
    if (std::strcmp(splitTable.slot[slot].name, name) != 0) continue;
    if (!wait_for_first) return slot + 1;
    int first = splitTable.slot[slot].firstDisk;
    // Disk 0 is "no diskette asked for yet": an entry naming it needs no change.
    if (first != 0) {
      while (read_disk_number(drive) != first) {
        char text[2 * PATH_SIZE];
        std::snprintf(text, sizeof text,
                      "%s has been split accross backup media. Please insert disk %d to begin restoring this file.",
                      path, first);
        MessageBeep(0);
        if (MessageBox(GetFocus(), text, "Vorlane", MB_OKCANCEL) != IDOK) {
          cancelFlag = 1;
          return 0;
        }
      }
    }
    read_split_table(drive);
    for (int again = 0; again < SPLIT_SLOTS; ++again) {
      if (std::strcmp(splitTable.slot[again].name, name) == 0) return again + 1;
    }
    return 0;
  }
  return 0;
}

int append_split_entry(const char* path, int first_disk, int next_disk) {
  if (std::strlen(path) < 3) return -1;
  const char* name = path + 2;
  // A name the reader would refuse is not written.
  if (std::strlen(name) > SPLIT_NAME_CHARS || std::strchr(name, ',') != nullptr) return -1;
  char entry[SPLIT_NAME_CHARS + 32];
  int length = std::snprintf(entry, sizeof entry, "%s,%d,%d,", name, first_disk, next_disk);
  char marker[PATH_SIZE];
  marker_path(marker, path[0], currentDisk);

  int handle = -1;
  unsigned opened = dos::_dos_open(marker, dos::O_ACCESS_READWRITE, &handle);
  if (opened != 0) {
    // Only a marker that is not there is made anew: one that exists keeps its entries.
    if (opened != dos::ERROR_FILE_NOT_FOUND || create_marker(path[0], currentDisk) != 1) return -1;
    if (dos::_dos_open(marker, dos::O_ACCESS_READWRITE, &handle) != 0) return -1;
  }
  unsigned written = 0;
  bool ok = dos::_lseek(handle, 0, SEEK_END) >= 0 &&
            dos::_dos_write(handle, entry, static_cast<unsigned>(length), &written) == 0 &&
            written == static_cast<unsigned>(length);
  if (dos::_dos_close(handle) != 0) ok = false;
  return ok ? 1 : -1;
}

int create_marker(char drive, int number) {
  char marker[PATH_SIZE];
  marker_path(marker, drive, number);
  int handle = -1;
  if (dos::_dos_creat(marker, dos::_A_NORMAL, &handle) != 0) return -1;
  unsigned length = sizeof NEW_MARKER_CONTENT - 1;
  unsigned written = 0;
  bool ok = dos::_dos_write(handle, NEW_MARKER_CONTENT, length, &written) == 0 && written == length;
  if (dos::_dos_close(handle) != 0) ok = false;
  return ok ? 1 : -1;
}
