// The move walk, one call per directory level: first the files of the level
// (each one copied, checked and only then deleted from the source), then its
// subdirectories, each walked by a recursive call and removed afterwards when
// it is empty and the caller asked for that.
//
// The steps of one file, and what each failure does to the run:
//   open the source            in use: skip it; drive gone or unreadable: stop
//   stamp, window, question    outside the window or No: skip; Cancel: stop
//   room on the destination    larger than the medium: tooLarge; than the free
//                              room: spaceShortage; either way skip it
//   create the copy            no such directory: make it; directory full or
//                              no room: spaceShortage; drive gone: Retry or
//                              stop; anything else: stop
//   copy the bytes             read error: skip; write error: stop; short
//                              write: spaceShortage, skip; Cancel: stop
//   finish                     stamp, close, size (and, with the verify flag,
//                              the bytes read back), then the copy takes its
//                              name, the attributes follow, the source goes
// Every way out before "the copy takes its name" deletes the unfinished copy
// and keeps the source as it was.
#include "vrlite/move/move_engine.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/app/status_list.h"
#include "vrlite/dialogs/move_display.h"
#include "vrlite/fs/dos_services.h"
#include "vrlite/fs/pending_target.h"
#include "vrlite/fs/pump.h"
#include "vrlite/fs/selection.h"
#include "vrlite/fs/text.h"
#include "vrlite/resources/vrlite_ids.h"

MoveProgress moveProgress = {0, 0, 0, 0, 0};

namespace {

// Strings of the string table.
constexpr int STR_SOURCE = 9;               // "Source"
constexpr int STR_DRIVE = 55;               // "drive "
constexpr int STR_NOT_READY = 56;           // " is not ready."
constexpr int STR_FUNCTION_ABORTED = 83;    // "\rFunction aborted.\r "
constexpr int STR_ERROR_CREATING = 96;      // "Error creating path "
constexpr int STR_FILE_ERROR_CAPTION = 97;  // "File Error "
constexpr int STR_ERROR_OPENING = 100;      // "File error opening "
constexpr int STR_ERROR_READING = 101;      // "File error reading "
constexpr int STR_ERROR_WRITING = 103;      // "File error writing "
constexpr int STR_SHARING_VIOLATION = 104;  // "A Sharing Violation has occurred opening "
constexpr int STR_REMOVED = 105;            // " removed from destination drive."
constexpr int STR_STAMP_NOT_SET = 106;      // "Error writing the time stamp"
constexpr int STR_MOVE_QUESTION = 107;      // "Do you want to move:\n"
constexpr int STR_MOVE_TO = 108;            // "to:\n"
constexpr int STR_CANCELLED = 112;          // "Move function aborted as per user request.\r"
constexpr int STR_PARTIAL = 115;            // "Only partial move successfull.\r"
constexpr int STR_DESTINATION = 117;        // "Destination"
constexpr int STR_DELETE_ERROR = 263;       // "File error deleting "
constexpr int STR_KEPT_ON_SOURCE = 264;     // "...copied, but it stays on the source..."
constexpr int STR_PATHS_EQUAL = 316;        // "Source and destination paths cannot be equal..."

// Room for two paths and the texts around them.
using MessageText = char[3 * STRING_SLOT_SIZE];

// What comes after a step of one file.
enum class Next {
  proceed,      // the file's next step
  file,         // go on with the next file of the level
  again,        // the same file once more, from the start (Retry)
  leave_level,  // this level's remaining files and subdirectories are left
  stop,         // the run ends (cancelFlag is set)
};

// Sources whose copies are complete on the destination but which could not be
// deleted: a later walk of the same move (after a disk change) leaves them be.
std::vector<PathText> keptSources;

bool kept_on_source(const char* path) {
  for (const PathText& kept : keptSources) {
    if (lstrcmpi(kept.c_str(), path) == 0) return true;
  }
  return false;
}

// A box after a beep; its answer.
int tell(const char* text, const char* caption, UINT style) {
  MessageBeep(0);
  return MessageBox(GetFocus(), text, caption, style);
}

void tell_two(int first, const char* path, const char* caption, UINT style) {
  MessageText text;
  std::snprintf(text, sizeof text, "%s%s", load_string(first, 0), path);
  tell(text, caption, style);
}

int tell_three(int first, const char* path, int last, const char* caption, UINT style) {
  MessageText text;
  std::snprintf(text, sizeof text, "%s%s%s", load_string(first, 0), path, load_string(last, 1));
  return tell(text, caption, style);
}

const char* file_error_caption() { return load_string(STR_FILE_ERROR_CAPTION, 4); }

char drive_letter_of(const char* path) {
  int drive = drive_of(path);
  return drive > 0 ? static_cast<char>(0x40 + drive) : '?';
}

// "Destination drive A: is not ready." with Retry and Cancel: true for Retry;
// Cancel sets cancelFlag.
bool ask_destination_retry(const char* destination) {
  if (tell_drive_not_ready(destination, true, MB_RETRYCANCEL) == IDRETRY) return true;
  cancelFlag = 1;
  return false;
}

// The write error ends the run.
Next write_error(const char* destination) {
  tell_three(STR_ERROR_WRITING, destination, STR_FUNCTION_ABORTED, "Vorlane Lite",
             MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  cancelFlag = 1;
  return Next::stop;
}

// Free bytes of the drive of path, asked without the system's prompt.
std::uint32_t free_room(const char* path) {
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  std::uint32_t room = free_bytes(drive_of(path));
  SetErrorMode(previous);
  return room;
}

void show_number(HWND status, int id, std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
  SetDlgItemText(status, id, text);
}

// Deletes a file, read-only or not. True when it is gone; a file that stays
// keeps the attributes it had. A medium that refuses (write-protected, gone)
// fails at once: the caller tells the user once, rather than the system
// asking at every step.
bool delete_file(const char* path, unsigned attributes) {
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  bool gone = dos::remove(path) == 0;
  if (!gone && dos::_dos_setfileattr(path, dos::_A_NORMAL) == 0) {
    gone = dos::remove(path) == 0;
    if (!gone) dos::_dos_setfileattr(path, attributes & 0x27);
  }
  SetErrorMode(previous);
  return gone;
}

// True when the files a and b hold the same bytes; each half of buffer reads
// one of them.
bool same_bytes(const char* a, const char* b, char* buffer, unsigned buffer_size) {
  unsigned half = buffer_size / 2;
  int ha = -1, hb = -1;
  bool same = dos::_dos_open(a, dos::O_ACCESS_READ, &ha) == 0 && dos::_dos_open(b, dos::O_ACCESS_READ, &hb) == 0;
  while (same) {
    unsigned got_a = 0, got_b = 0;
    if (dos::_dos_read(ha, buffer, half, &got_a) != 0 || dos::_dos_read(hb, buffer + half, half, &got_b) != 0 ||
        got_a != got_b || std::memcmp(buffer, buffer + half, got_a) != 0) {
      same = false;
    } else if (got_a == 0) {
      break;
    }
  }
  if (ha >= 0) dos::_dos_close(ha);
  if (hb >= 0) dos::_dos_close(hb);
  return same;
}

// One source file on its way: the open source, the unfinished copy.
struct Transfer {
  const char* source;
  const char* destination;   // the copy's own name
  const dos::find_t& entry;  // the source's directory entry (attributes, name)
  int in = -1;
  int out = -1;
  PathText temp;  // the unfinished copy's temporary name
  std::uint32_t size = 0;
  unsigned date = 0;
  unsigned time = 0;

  Transfer(const char* from, const char* to, const dos::find_t& found) : source(from), destination(to), entry(found) {}

  void close_source() {
    if (in >= 0) dos::_dos_close(in);
    in = -1;
  }
  // Closes and deletes the unfinished copy, and lets the source go.
  void abandon() {
    if (out >= 0) dos::_dos_close(out);
    out = -1;
    discard_pending_target(temp.c_str());
    temp.clear();
    close_source();
  }
};

// Opens the source with the system's prompts suppressed.
Next open_source(Transfer& t) {
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  unsigned error = dos::_dos_open(t.source, dos::O_ACCESS_READ, &t.in);
  SetErrorMode(previous);
  if (error == 0) return Next::proceed;
  t.in = -1;
  if (error == dos::ERROR_ACCESS_DENIED || error == dos::ERROR_SHARING_VIOLATION) {
    tell_two(STR_SHARING_VIOLATION, t.source, file_error_caption(), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    return Next::file;
  }
  if (drive_not_ready(drive_of(t.source))) {
    tell_drive_not_ready(t.source, false, MB_OK);
    cancelFlag = 1;
    moveProgress.spaceShortage = 0;
  }
  tell_three(STR_ERROR_OPENING, t.source, STR_FUNCTION_ABORTED, file_error_caption(),
             MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  cancelFlag = 1;
  return Next::stop;
}

// The size and stamp of the open source, and the date window's test.
Next read_stamp(Transfer& t, const DateWindow& window) {
  long length = dos::_filelength(t.in);
  if (length < 0 || static_cast<unsigned long>(length) > 0xFFFFFFFFul ||
      dos::_dos_getftime(t.in, &t.date, &t.time) != 0) {
    t.close_source();
    tell_two(STR_ERROR_READING, t.source, file_error_caption(), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    return Next::file;
  }
  t.size = static_cast<std::uint32_t>(length);
  if (stamp_in_window(t.date, t.time, window)) return Next::proceed;
  t.close_source();
  return Next::file;
}

// Whether the file can fit: room is the destination's free space measured
// before this file (unknown when the drive did not answer; the create then
// finds out why).
Next check_room(Transfer& t, std::uint32_t room) {
  if (room == FREE_BYTES_UNKNOWN) return Next::proceed;
  if (t.size > total_bytes(drive_of(t.destination))) {
    // No other disk of this kind would take it: asking for one would not help.
    moveProgress.tooLarge = 1;
  } else if (t.size > room) {
    moveProgress.spaceShortage = 1;
  } else {
    return Next::proceed;
  }
  t.close_source();
  return Next::file;
}

// Makes the destination's missing directories, each like its source directory.
bool make_destination_directories(const Transfer& t) {
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  int made = create_directories_for(t.destination, t.source);
  SetErrorMode(previous);
  return made != 0;
}

// Creates the copy under a temporary name beside the destination.
Next create_copy(Transfer& t) {
  unsigned attributes = 0;
  if (dos::_dos_getfileattr(t.destination, &attributes) == 0 && (attributes & dos::_A_SUBDIR) != 0) {
    // A directory of that name: no file can take its place.
    t.close_source();
    tell_two(STR_SHARING_VIOLATION, t.destination, file_error_caption(), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    return Next::leave_level;
  }
  for (bool directories_made = false;;) {
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
    t.out = create_pending_target(t.destination, t.temp);
    unsigned error = t.out < 0 ? static_cast<unsigned>(dos::_doserrno) : 0;
    SetErrorMode(previous);
    if (t.out >= 0) return Next::proceed;

    if (error == dos::ERROR_NOT_READY || drive_not_ready(drive_of(t.destination))) {
      t.close_source();
      moveProgress.spaceShortage = 0;
      return ask_destination_retry(t.destination) ? Next::again : Next::stop;
    }
    bool no_directory = error == dos::ERROR_PATH_NOT_FOUND || error == dos::ERROR_FILE_NOT_FOUND;
    if (no_directory && !directories_made) {
      directories_made = true;
      if (make_destination_directories(t)) continue;
      t.close_source();
      return Next::file;
    }
    // A medium without room for one more directory entry or cluster: a
    // full diskette root refuses a new name as access denied.
    bool full = free_room(t.destination) == 0 || error == dos::ERROR_HANDLE_DISK_FULL ||
                error == dos::ERROR_CANNOT_MAKE || no_directory ||
                (error == dos::ERROR_ACCESS_DENIED && GetDriveType(drive_of(t.destination) - 1) == DRIVE_REMOVABLE);
    t.close_source();
    if (full) {
      moveProgress.spaceShortage = 1;
      return Next::file;
    }
    if (error == dos::ERROR_ACCESS_DENIED || error == dos::ERROR_SHARING_VIOLATION) {
      tell_two(STR_SHARING_VIOLATION, t.destination, file_error_caption(), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
      return Next::leave_level;
    }
    tell_three(STR_ERROR_CREATING, t.destination, STR_FUNCTION_ABORTED, file_error_caption(),
               MB_OKCANCEL | MB_ICONEXCLAMATION | MB_TASKMODAL);
    cancelFlag = 1;
    return Next::stop;
  }
}

// Copies the bytes, one buffer at a time; *copied counts them.
Next copy_bytes(Transfer& t, HWND status, char* buffer, unsigned buffer_size, std::uint32_t* copied) {
  SetDlgItemText(status, IDC_MS_SOURCE, t.source);
  SetDlgItemText(status, IDC_MS_DEST, t.destination);
  show_number(status, IDC_MS_SIZE, t.size);
  show_number(status, IDC_MS_COPIED, 0);
  for (;;) {
    unsigned got = 0;
    if (dos::_dos_read(t.in, buffer, buffer_size, &got) != 0) {
      t.abandon();
      tell_two(STR_ERROR_READING, t.source, file_error_caption(), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
      return Next::file;
    }
    if (got == 0) return Next::proceed;
    pump_messages();
    unsigned put = 0;
    unsigned error = dos::_dos_write(t.out, buffer, got, &put);
    if (error != 0 && error != dos::ERROR_HANDLE_DISK_FULL) {
      t.abandon();
      return write_error(t.destination);
    }
    if (put < got || cancelFlag != 0) {
      bool cancelled = cancelFlag != 0;
      t.abandon();
      tell_three(cancelled ? STR_CANCELLED : STR_PARTIAL, t.destination, STR_REMOVED, nullptr,
                 MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
      if (cancelled) return Next::stop;
      // The medium filled: another disk may take the file.
      moveProgress.spaceShortage = 1;
      return Next::file;
    }
    *copied += put;
    show_number(status, IDC_MS_COPIED, *copied);
  }
}

// Closes the copy and makes sure it is whole before it takes its name.
Next finish_copy(Transfer& t, char* buffer, unsigned buffer_size, std::uint32_t copied) {
  if (cancelFlag != 0) {
    t.abandon();
    return Next::stop;
  }
  bool stamp_set = dos::_dos_setftime(t.out, t.date, t.time) == 0;
  unsigned closed = dos::_dos_close(t.out);
  t.out = -1;
  t.close_source();
  dos::find_t written{};
  bool whole =
      closed == 0 && dos::_dos_findfirst(t.temp.c_str(), FILE_SEARCH_MASK, &written) == 0 && written.size == copied;
  if (whole && dos::_dos_getverify() != 0) whole = same_bytes(t.temp.c_str(), t.source, buffer, buffer_size);
  if (!whole) {
    t.abandon();
    return write_error(t.destination);
  }
  if (!stamp_set || written.wr_date != t.date || written.wr_time != t.time) {
    tell(load_string(STR_STAMP_NOT_SET, 0), nullptr, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  }
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  int committed = commit_pending_target(t.temp.c_str(), t.destination);
  SetErrorMode(previous);
  t.temp.clear();  // taken its name, or deleted
  if (!committed) {
    if (drive_not_ready(drive_of(t.destination))) {
      moveProgress.spaceShortage = 0;
      return ask_destination_retry(t.destination) ? Next::again : Next::stop;
    }
    tell_two(STR_SHARING_VIOLATION, t.destination, file_error_caption(), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    return Next::leave_level;
  }
  set_attributes(t.destination, static_cast<unsigned char>(t.entry.attrib));
  return Next::proceed;
}

// The copy is in place: the source goes, and the file counts as moved. A
// source that cannot be deleted stays, is not counted, and is not copied
// again by a later walk of this move; the user hears of it once.
Next settle_source(Transfer& t, HWND status, std::uint32_t copied) {
  if (!delete_file(t.source, static_cast<unsigned char>(t.entry.attrib))) {
    PathText kept;
    kept.copy(t.source);
    keptSources.push_back(kept);
    if (moveProgress.keptSourceTold) return Next::file;
    moveProgress.keptSourceTold = 1;
    if (tell_three(STR_DELETE_ERROR, t.source, STR_KEPT_ON_SOURCE, file_error_caption(),
                   MB_OKCANCEL | MB_ICONEXCLAMATION | MB_TASKMODAL) == IDCANCEL) {
      cancelFlag = 1;
      return Next::stop;
    }
    return Next::file;
  }
  list_status_line(status, IDC_MS_LIST, t.entry.name, MOVE_LIST_LINES);
  if (moveProgress.filesMoved < 0xFFFFu) ++moveProgress.filesMoved;
  std::uint32_t room = 0xFFFFFFFFu - moveProgress.bytesMoved;
  moveProgress.bytesMoved += copied < room ? copied : room;
  show_number(status, IDC_MS_FILES, moveProgress.filesMoved);
  show_number(status, IDC_MS_BYTES, moveProgress.bytesMoved);
  return Next::file;
}

// What every level of one walk shares.
struct Walk {
  HWND status;
  int include_subdirectories;
  const char* file_pattern;
  char* buffer;
  unsigned buffer_size;
  const DateWindow& window;
  int verify;
  int delete_empty;
  // The destination of the walk's first level, in full and without its
  // closing backslash: a destination inside the source is never walked as a
  // part of the source, which would move the moved files again, deeper each
  // time.
  PathText destination_root;
};

// The full form of a directory path without a closing backslash ("C:" for a
// root); false when it cannot be resolved.
bool full_directory(const char* path, PathText& out) {
  char full[PATH_SIZE * 2];
  if (dos::full_path(path, full, sizeof full) != 0 || !out.copy(full)) return false;
  std::size_t n = out.length();
  if (n > 3 && out.chars[n - 1] == '\\') out.truncate(n - 1);
  return true;
}

// One file of the files pass, from its first step to its last.
Next move_file(const char* source, const char* destination, const dos::find_t& entry, const Walk& walk) {
  anyFileFound = 1;
  if (lstrcmpi(source, destination) == 0) {
    MessageBeep(0);
    MessageBox(GetFocus(), load_string(STR_PATHS_EQUAL, 0), nullptr, MB_OK);
    cancelFlag = 1;
    return Next::stop;
  }
  if (kept_on_source(source)) return Next::file;
  std::uint32_t room = free_room(destination);
  if (room == 0) {
    moveProgress.spaceShortage = 1;
    return Next::leave_level;
  }
  Transfer t{source, destination, entry};
  Next next = open_source(t);
  if (next == Next::proceed) next = read_stamp(t, walk.window);
  if (next == Next::proceed) {
    if (!confirm_move_file(GetFocus(), source, destination, walk.verify)) {
      t.close_source();
      return cancelFlag != 0 ? Next::stop : Next::file;
    }
    next = check_room(t, room);
  }
  if (next == Next::proceed) next = create_copy(t);
  std::uint32_t copied = 0;
  if (next == Next::proceed) next = copy_bytes(t, walk.status, walk.buffer, walk.buffer_size, &copied);
  if (next == Next::proceed) next = finish_copy(t, walk.buffer, walk.buffer_size, copied);
  if (next == Next::proceed) next = settle_source(t, walk.status, copied);
  return next;
}

// Handles the messages waiting for the program; true when the run is to stop.
bool stop_requested() {
  if (cancelFlag != 0) return true;
  pump_messages();
  return cancelFlag != 0;
}

void move_level(const char* source_pattern, const char* destination, const Walk& walk) {
  PathText directory;
  if (!directory.copy(source_pattern)) return;
  cut_to_directory(directory);
  dos::find_t entry{};

  for (unsigned found = dos::_dos_findfirst(source_pattern, FILE_SEARCH_MASK, &entry); found == 0;
       found = dos::_dos_findnext(&entry)) {
    if (stop_requested()) return;
    PathText source, target;
    // A file whose paths would pass 79 characters stays where it is.
    if (!entry_path(source, source_pattern, entry.name) || !target.copy(destination) || !target.append(entry.name)) {
      continue;
    }
    Next next = Next::again;
    while (next == Next::again && cancelFlag == 0) next = move_file(source.c_str(), target.c_str(), entry, walk);
    if (next == Next::stop || next == Next::leave_level) return;
  }

  if (!walk.include_subdirectories || cancelFlag != 0) return;
  PathText all = directory;
  if (!all.append("*.*")) return;
  for (unsigned found = dos::_dos_findfirst(all.c_str(), SUBDIRECTORY_SEARCH_MASK, &entry); found == 0;
       found = dos::_dos_findnext(&entry)) {
    if (stop_requested()) return;
    if (!walks_into(entry)) continue;
    PathText below, target, subdirectory = directory, full;
    if (!subdirectory_pattern(below, directory.c_str(), entry.name, walk.file_pattern) || !target.copy(destination) ||
        !target.append(entry.name) || !target.append('\\') || !subdirectory.append(entry.name)) {
      continue;
    }
    if (!walk.destination_root.empty() && full_directory(subdirectory.c_str(), full) &&
        lstrcmpi(full.c_str(), walk.destination_root.c_str()) == 0) {
      continue;
    }
    SetDlgItemText(walk.status, IDC_MS_SOURCE, below.c_str());
    move_level(below.c_str(), target.c_str(), walk);
    if (walk.delete_empty) dos::_rmdir(subdirectory.c_str());  // only an empty one goes
  }
}

}  // namespace

int tell_drive_not_ready(const char* path, bool destination, UINT buttons) {
  MessageText text;
  if (destination) {
    std::snprintf(text, sizeof text, "%s %s%c:%s", load_string(STR_DESTINATION, 0), load_string(STR_DRIVE, 1),
                  drive_letter_of(path), load_string(STR_NOT_READY, 2));
  } else {
    std::snprintf(text, sizeof text, "%s%s%c%s", load_string(STR_SOURCE, 0), load_string(STR_DRIVE, 1),
                  drive_letter_of(path), load_string(STR_NOT_READY, 2));
  }
  return tell(text, nullptr, buttons | MB_ICONEXCLAMATION | MB_TASKMODAL);
}

HWND create_move_status(HWND owner) { return CreateDialog(hInstance, "MOVESTAT", owner, MOVEDISPLAY); }

void begin_move(HWND status) {
  moveProgress = MoveProgress{0, 0, 0, 0, 0};
  keptSources.clear();
  for (int id : {IDC_MS_FILES, IDC_MS_BYTES, IDC_MS_COPIED, IDC_MS_SIZE}) SetDlgItemText(status, id, "0");
}

void end_move() { std::vector<PathText>().swap(keptSources); }

bool confirm_move_file(HWND owner, const char* source, const char* destination, int verify) {
  if (!verify) return true;
  MessageText text;
  std::snprintf(text, sizeof text, "%s%s\n%s%s?", load_string(STR_MOVE_QUESTION, 0), source,
                load_string(STR_MOVE_TO, 1), destination);
  MessageBeep(0);
  int answer = MessageBox(owner, text, "Warning", MB_YESNOCANCEL | MB_ICONQUESTION | MB_TASKMODAL);
  if (answer == IDCANCEL) cancelFlag = 1;
  return answer == IDYES;
}

void move_tree(const char* source_pattern, const char* destination, int include_subdirectories,
               const char* file_pattern, char* buffer, unsigned buffer_size, const DateWindow& window, int verify,
               int delete_empty) {
  Walk walk{statusWindow, include_subdirectories, file_pattern, buffer, buffer_size, window, verify, delete_empty, {}};
  if (!full_directory(destination, walk.destination_root)) walk.destination_root.clear();
  move_level(source_pattern, destination, walk);
}
