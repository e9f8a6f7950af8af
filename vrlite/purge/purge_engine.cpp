// The purge walk, the Purge Status window and the purge of a whole diskette.
//
// One call of purge_tree handles one directory: its subdirectories first
// (each purged by a recursive call), then its own files, then the directory
// itself, which goes only when nothing is left in it. Messages are pumped
// before every directory entry so that the status window's Cancel is seen.
#include "vrlite/purge/purge_engine.h"

#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/app/status_list.h"
#include "vrlite/fs/dos_services.h"
#include "vrlite/fs/pump.h"
#include "vrlite/fs/selection.h"
#include "vrlite/fs/text.h"
#include "vrlite/resources/vrlite_ids.h"

PurgeProgress purgeProgress = {0, 0};

namespace {

// The paths of one level of the walk.
using LevelPath = Text<PURGE_PATH_CHARS + 1>;

// Every file and every subdirectory, hidden and system ones included.
constexpr unsigned DIRECTORY_MASK = dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_SUBDIR;
// Every file, hidden and system ones included; no directories or labels.
constexpr unsigned FILE_MASK = dos::_A_RDONLY | dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_ARCH;

// Strings of the string table.
constexpr int STR_DRIVE = 55;                // "drive "
constexpr int STR_NOT_READY = 56;            // " is not ready."
constexpr int STR_FILE_ERROR_CAPTION = 97;   // "File Error "
constexpr int STR_PURGE = 258;               // "Purge"
constexpr int STR_CONFIRM_DELETE = 262;      // "Are you sure you want to delete the file:"
constexpr int STR_DELETE_ERROR = 263;        // "File error deleting "

// True when the window leaves every stamp in: a purge without dates takes
// every file, those with a zero or unset stamp included.
bool without_bounds(const DateWindow& window) {
  return window.lowerDate == NO_DATE_LIMITS.lowerDate && window.lowerTime == NO_DATE_LIMITS.lowerTime &&
         window.upperDate == NO_DATE_LIMITS.upperDate && window.upperTime == NO_DATE_LIMITS.upperTime;
}

// Handles the messages waiting for the program, one at a time until the run
// is to stop; true when it is.
bool stop_requested() {
  while (cancelFlag == 0 && pump_one_message()) {
  }
  return cancelFlag != 0;
}

// Asks whether path may go: IDYES, IDNO or IDCANCEL (or 0 when the box could
// not be shown).
int confirm_delete(const char* path) {
  char text[2 * PURGE_PATH_CHARS + 16];
  std::snprintf(text, sizeof text, "%s\n%s?", load_string(STR_CONFIRM_DELETE, 0), path);
  MessageBeep(0);
  return MessageBox(GetFocus(), text, "Warning", MB_YESNOCANCEL | MB_ICONQUESTION | MB_TASKMODAL);
}

// "Purgedrive A is not ready.", and the run stops.
void report_drive_gone(int drive) {
  char text[256];
  std::snprintf(text, sizeof text, "%s%s%c%s", load_string(STR_PURGE, 0), load_string(STR_DRIVE, 1),
                static_cast<char>(drive + 0x40), load_string(STR_NOT_READY, 2));
  MessageBeep(0);
  MessageBox(GetFocus(), text, nullptr, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  cancelFlag = 1;
}

// A file that stays although it was tried twice (in use, write-protected
// medium, access denied). The user may stop the run here.
void report_not_deleted(const char* path) {
  char text[2 * PURGE_PATH_CHARS + 16];
  std::snprintf(text, sizeof text, "%s%s", load_string(STR_DELETE_ERROR, 0), path);
  MessageBeep(0);
  if (MessageBox(GetFocus(), text, load_string(STR_FILE_ERROR_CAPTION, 1),
                 MB_OKCANCEL | MB_ICONEXCLAMATION | MB_TASKMODAL) == IDCANCEL) {
    cancelFlag = 1;
  }
}

// Deletes one file of the walk whose stamp is in the window: asks first when
// verify is set, tries again with its attributes cleared (read-only, hidden
// and system files refuse the first attempt), and counts and lists it when it
// is gone.
void purge_file(HWND status, const char* path, int verify) {
  if (verify) {
    int answer = confirm_delete(path);
    if (answer == IDCANCEL) cancelFlag = 1;
    if (answer != IDYES) return;
  }
  SetDlgItemText(status, IDC_PURGE_PATH, path);
  bool deleted = dos::remove(path) == 0;
  int error = deleted ? 0 : dos::_doserrno;
  // A medium that is missing or write-protected (the system has asked about
  // it already) would refuse the attributes and the second attempt alike.
  if (!deleted && error != dos::ERROR_NOT_READY && error != dos::ERROR_WRITE_PROTECT) {
    dos::_dos_setfileattr(path, dos::_A_NORMAL);
    deleted = dos::remove(path) == 0;
    error = deleted ? 0 : dos::_doserrno;
  }
  purgeProgress.deletionAttempted = 1;
  if (!deleted) {
    int drive = drive_of(path);
    bool gone = (error == dos::ERROR_FILE_NOT_FOUND || error == dos::ERROR_NOT_READY) && drive != 0 &&
                drive_not_ready(drive);
    if (gone) {
      report_drive_gone(drive);
    } else {
      report_not_deleted(path);
    }
    return;
  }
  if (cancelFlag != 0) return;
  ++purgeProgress.filesPurged;
  SetDlgItemInt(status, IDC_PURGE_COUNT, purgeProgress.filesPurged, FALSE);
  list_status_line(status, IDC_PURGE_LIST, path, PURGE_LIST_LINES);
}

}  // namespace

BOOL CALLBACK PURGEDISPLAY(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && (LOWORD(wParam) == IDC_CANCEL || LOWORD(wParam) == IDCANCEL)) {  // Cancel, Escape
    cancelFlag = 1;
    MessageBeep(0);
    return TRUE;
  }
  return FALSE;
}

HWND create_purge_status(HWND owner) { return CreateDialog(hInstance, "PRGINFO", owner, PURGEDISPLAY); }

void purge_tree(HWND status, const char* path_pattern, const char* file_pattern, int include_subdirectories,
                int verify, const DateWindow& window) {
  LevelPath directory;
  if (!directory.copy(path_pattern)) return;
  keep_directory(directory);
  LevelPath everything = directory;
  if (!everything.append("*.*")) return;
  dos::find_t entry;

  if (include_subdirectories) {
    for (unsigned found = dos::_dos_findfirst(everything.c_str(), DIRECTORY_MASK, &entry); found == 0;
         found = dos::_dos_findnext(&entry)) {
      if (stop_requested()) break;
      SetDlgItemText(status, IDC_PURGE_PATH, everything.c_str());
      if ((entry.attrib & dos::_A_SUBDIR) == 0 || entry.name[0] == '.') continue;
      LevelPath below = directory;
      // A level whose pattern would not fit is not entered.
      if (below.append(entry.name) && below.append('\\') && below.append(file_pattern)) {
        purge_tree(status, below.c_str(), file_pattern, include_subdirectories, verify, window);
      }
    }
  }

  LevelPath files = directory;
  if (files.append(file_pattern)) {
    bool every_stamp = without_bounds(window);
    for (unsigned found = dos::_dos_findfirst(files.c_str(), FILE_MASK, &entry); found == 0;
         found = dos::_dos_findnext(&entry)) {
      if (stop_requested()) break;
      if (!every_stamp && !stamp_in_window(entry.wr_date, entry.wr_time, window)) continue;
      LevelPath file = directory;
      if (!file.append(entry.name)) continue;
      purge_file(status, file.c_str(), verify);
    }
  }

  if (cancelFlag != 0) return;
  LevelPath self = directory;
  std::size_t length = self.length();
  if (length > 0 && self.chars[length - 1] == '\\') self.truncate(length - 1);
  if (self.length() <= 3) return;  // a drive root stays
  SetDlgItemText(status, IDC_PURGE_PATH, self.c_str());
  dos::_rmdir(self.c_str());  // only an empty directory goes; one that is not stays
}

void purge_disk(HWND owner, char drive) {
  char pattern[8];
  std::snprintf(pattern, sizeof pattern, "%c:\\*.*", drive);
  short listed = linesListed;
  linesListed = 0;
  purgeProgress.filesPurged = 0;
  HWND status = create_purge_status(owner);
  purge_tree(status, pattern, "*.*", 1, 0, NO_DATE_LIMITS);
  if (status != nullptr) DestroyWindow(status);
  linesListed = listed;
}
