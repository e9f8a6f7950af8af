// Asking for a backup diskette: the prompt, the purge of a diskette that
// holds something, the check of its number against currentDisk with the
// wrong-diskette dialog, and the label of a blank one.
//
// While the diskette is looked at, critical errors are not asked about, so
// that a drive without a diskette shows up as such. Whenever the drive turns
// out to be empty, the system's own prompt (Retry/Cancel) asks for a
// diskette before anything else is done, so that a diskette inserted there
// is purged and checked like any other.
#include <cstdio>

#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/config/config_records.h"
#include "vrlite/fs/backup_disk.h"
#include "vrlite/fs/dos_services.h"
#include "vrlite/fs/pump.h"
#include "vrlite/purge/purge_engine.h"
#include "vrlite/resources/vrlite_ids.h"

int replaceAnswer = REPLACE_CANCEL;

namespace {

// Every name of the root, hidden and system ones and directories included.
constexpr unsigned ROOT_MASK = dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_SUBDIR;

// Strings of the string table.
constexpr int STR_FILE_ERROR_CAPTION = 97;  // "File Error "
constexpr int STR_FILE_ERROR_WRITING = 103;  // "File error writing "
constexpr int STR_WRONG_DISK_DRIVE = 300;    // "The disk in drive "
constexpr int STR_WRONG_DISK_NOT = 301;      // ": is not disk number "
constexpr int STR_WRONG_DISK_REPLACE = 302;  // ". Please replace this with disk number "
constexpr int STR_WRONG_DISK_BLANK = 303;    // " or a blank disk and press <RETRY>. ..."
constexpr int STR_WRONG_DISK_CANCEL = 304;   // ". Press <CANCEL> to stop this backup."

// The message of REPLACEDISK, made before it opens.
char replaceMessage[1024];

enum class Check { accepted, purge, stop };

char upper(char letter) { return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter; }
int drive_number(char letter) { return letter - 0x40; }

// With critical errors suppressed: true when a diskette is in the drive.
// Otherwise the system asks for one (normal_mode is the caller's error mode);
// false when it was not given.
bool diskette_in(char drive, UINT normal_mode) {
  if (free_bytes(drive_number(drive)) != FREE_BYTES_UNKNOWN) return true;
  SetErrorMode(normal_mode);
  bool ready = free_bytes(drive_number(drive)) != FREE_BYTES_UNKNOWN;
  SetErrorMode(SEM_FAILCRITICALERRORS);
  return ready;
}

bool root_holds_anything(char drive) {
  char pattern[PATH_SIZE];
  std::snprintf(pattern, sizeof pattern, "%c:\\*.*", drive);
  dos::find_t entry;
  return dos::_dos_findfirst(pattern, ROOT_MASK, &entry) == 0;
}

// The number of the diskette in the drive against currentDisk, with the
// wrong-diskette dialog (Retry looks again) when they differ.
Check check_diskette(char drive, UINT normal_mode) {
  for (;;) {
    char pattern[PATH_SIZE];
    std::snprintf(pattern, sizeof pattern, "%c:\\%s.*", drive, MARKER_NAME);
    dos::find_t marker;
    unsigned found = dos::_dos_findfirst(pattern, ROOT_MASK, &marker);
    if (found == dos::ERROR_NOT_READY) {
      if (!diskette_in(drive, normal_mode)) return Check::stop;
      continue;
    }
    if (found != 0) return Check::accepted;  // blank or unlabelled
    if (disk_number_of_name(marker.name) == currentDisk) return Check::accepted;
    int answer = show_replace_disk(statusWindow, drive);
    if (answer == REPLACE_PURGE) return Check::purge;
    if (answer != REPLACE_RETRY) return Check::stop;
  }
}

// Labels the accepted diskette as currentDisk unless it already is.
bool label_diskette(char drive) {
  char marker[PATH_SIZE];
  marker_path(marker, drive, currentDisk);
  dos::find_t entry;
  if (dos::_dos_findfirst(marker, ROOT_MASK, &entry) == 0) return true;
  if (create_marker(drive, currentDisk) == 1) return true;
  char text[2 * PATH_SIZE];
  std::snprintf(text, sizeof text, "%s%s", load_string(STR_FILE_ERROR_WRITING, 0), marker);
  MessageBeep(0);
  MessageBox(GetFocus(), text, load_string(STR_FILE_ERROR_CAPTION, 1), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  return false;
}

int stop_request(UINT normal_mode) {
  SetErrorMode(normal_mode);
  cancelFlag = 1;
  return cancelFlag;
}

}  // namespace

int show_replace_disk(HWND owner, char drive) {
  int length = std::snprintf(replaceMessage, sizeof replaceMessage, "%s%c%s%d%s", load_string(STR_WRONG_DISK_DRIVE, 0),
                             upper(drive), load_string(STR_WRONG_DISK_NOT, 1), currentDisk,
                             load_string(STR_WRONG_DISK_REPLACE, 2));
  if (length > 0 && static_cast<std::size_t>(length) < sizeof replaceMessage) {
    std::snprintf(replaceMessage + length, sizeof replaceMessage - static_cast<std::size_t>(length), " %d%s%d%s",
                  currentDisk, load_string(STR_WRONG_DISK_BLANK, 3), currentDisk, load_string(STR_WRONG_DISK_CANCEL, 4));
  }
  // A dialog that cannot be shown stops the backup.
  replaceAnswer = REPLACE_CANCEL;
  DialogBox(hInstance, "REPLACEDISK", owner, REPLACEDLG);
  return replaceAnswer;
}

BOOL CALLBACK REPLACEDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemText(dialog, IDC_REPLACE_MESSAGE, replaceMessage);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_REPLACE_RETRY:
        case IDC_REPLACE_PURGE:
        case IDC_CANCEL:
          replaceAnswer = LOWORD(wParam);
          EndDialog(dialog, replaceAnswer);
          return TRUE;
        case IDCANCEL:  // Escape stops the backup, as Cancel does
          replaceAnswer = REPLACE_CANCEL;
          EndDialog(dialog, replaceAnswer);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

int request_backup_disk(char drive, int numbered, int purge, int advance) {
  drive = upper(drive);
  char prompt[PATH_SIZE];
  if (!numbered) {
    std::snprintf(prompt, sizeof prompt, "Please insert a disk into drive %c:.", drive);
  } else {
    std::snprintf(prompt, sizeof prompt, "Please insert disk #%d into drive %c:.", advance ? currentDisk + 1 : currentDisk,
                  drive);
  }
  MessageBeep(0);
  MessageBox(statusWindow, prompt, "Vorlane Lite", MB_OK | MB_TASKMODAL);
  if (statusWindow != nullptr) SetFocus(statusWindow);

  UINT normal_mode = SetErrorMode(SEM_FAILCRITICALERRORS);
  int purge_this_pass = purge;
  for (;;) {
    if (!diskette_in(drive, normal_mode)) return stop_request(normal_mode);
    if (purge_this_pass && root_holds_anything(drive)) {
      purge_disk(statusWindow, drive);
      if (cancelFlag != 0) {
        SetErrorMode(normal_mode);
        return cancelFlag;
      }
    }
    if (!numbered) break;
    if (advance) {
      ++currentDisk;
      advance = 0;
    }
    Check check = check_diskette(drive, normal_mode);
    if (check == Check::accepted) break;
    if (check == Check::stop) return stop_request(normal_mode);
    // Purge: this diskette is emptied whatever the purge option says, then checked again.
    purge_this_pass = 1;
  }

  // From here a missing diskette brings up the system's own prompt.
  SetErrorMode(normal_mode);
  if (free_bytes(drive_number(drive)) == FREE_BYTES_UNKNOWN) {
    cancelFlag = 1;
    return cancelFlag;
  }
  if (numbered) {
    if (!label_diskette(drive)) {
      cancelFlag = 1;
      return cancelFlag;
    }
    SetDlgItemInt(statusWindow, IDC_BACKUP_DISK_NUMBER, static_cast<UINT>(currentDisk), TRUE);
  }
  read_split_table(drive);
  return cancelFlag;
}
