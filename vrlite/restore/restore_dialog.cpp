// The Restore Utility dialog: what to restore (the configurations of the
// last backup, or a source and target of the user's own), and Start, which
// runs the restore pass after pass, one pass a diskette, with the Restore
// Status window in front, and ends with the completion dialog.
//
// The dialog opens in its short form, the configurations of vorlanel.cfg
// (the last backup's destination as the source, each backed-up source as one
// configuration); User Defined... shows the rest of it for the rest of its
// life: a source, a target and whether subdirectories are included.
#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/app/status_list.h"
#include "vrlite/backup/backup_state.h"
#include "vrlite/dialogs/collapse.h"
#include "vrlite/dialogs/navigate.h"
#include "vrlite/fs/backup_disk.h"
#include "vrlite/fs/network.h"
#include "vrlite/fs/path_check.h"
#include "vrlite/fs/pump.h"
#include "vrlite/resources/vrlite_ids.h"
#include "vrlite/restore/restore.h"

namespace {

// Configurations taken from the list at most.
constexpr int MOST_SELECTED = 64;

constexpr int STR_SOURCE_LABEL = 9;
constexpr int STR_RESTORE_ABORTED = 75;
constexpr int STR_RESTORE_COMPLETE = 76;
constexpr int STR_NO_ROOM = 78;
constexpr int STR_RESTORE_VERB = 86;
constexpr int STR_PATHS_MUST_DIFFER = 102;
constexpr int STR_UNSELECT_CONFIGS = 109;
constexpr int STR_INSERT_NEXT = 110;
constexpr int STR_PRESS_OK = 111;
constexpr int STR_DESTINATION_LABEL = 117;
constexpr int STR_NOTHING_SELECTED = 224;
constexpr int STR_NOTHING_FOUND_END = 331;
constexpr int STR_NOTHING_FOUND = 332;

// The check of a configuration mode's source (the last backup's destination).
constexpr unsigned CONFIG_SOURCE_CHECK = CHECK_NAMES | NEED_ROOT | NEED_DRIVE;  // 0x0B
// The checks of the user-defined source and target.
constexpr unsigned USER_SOURCE_CHECK = CHECK_NAMES | NEED_ROOT | NEED_DRIVE | ALLOW_NETWORK | NO_PASSWORD_PROMPT;
constexpr unsigned USER_TARGET_CHECK = USER_SOURCE_CHECK | NO_WILDCARDS;  // 0x19B
// The check of a start path for the navigator.
constexpr unsigned BROWSE_CHECK = ALLOW_NETWORK;  // 0x10

// Set by User Defined..., cleared when the dialog opens: the dialog is
// expanded and Start restores the user's own source and target.
short user_defined_mode = 0;

LRESULT configs(HWND dialog, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessage(dialog, IDC_REST_CONFIGS, message, wParam, lParam);
}

void show_selected_count(HWND dialog) {
  LRESULT selected = configs(dialog, LB_GETSELCOUNT);
  SetDlgItemInt(dialog, IDC_REST_SELECTED, selected > 0 ? static_cast<UINT>(selected) : 0, FALSE);
}

void strip_line_end(char* line) {
  std::size_t n = std::strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
}

// The last backup's record: the destination as "Source:", each source as a
// configuration. A missing record leaves both empty.
void load_last_backup(HWND dialog) {
  char path[PATH_SIZE];
  if (!program_file_path(path, "vorlanel.cfg")) return;
  dos::FILE* file = dos::fopen(path, "rt");
  if (file == nullptr) return;
  char line[PATH_SIZE + 1];
  bool have = dos::fgets(line, sizeof line, file) != nullptr;
  if (have && line[0] == '$') have = dos::fgets(line, sizeof line, file) != nullptr;
  if (have) {
    strip_line_end(line);
    SetDlgItemText(dialog, IDC_REST_SOURCE, line);
    while (dos::fgets(line, sizeof line, file) != nullptr) {
      strip_line_end(line);
      if (line[0] != 0) configs(dialog, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    }
  }
  dos::fclose(file);
}

void select_field(HWND dialog, int id) {
  SendDlgItemMessage(dialog, id, EM_SETSEL, 0, -1);
  SetFocus(GetDlgItem(dialog, id));
}

void on_init(HWND dialog) {
  user_defined_mode = 0;
  resize_at_marker(1, dialog, GetDlgItem(dialog, IDC_REST_MARKER));
  load_last_backup(dialog);
  show_selected_count(dialog);
  SetFocus(GetDlgItem(dialog, IDC_REST_CONFIGS));
  CheckDlgButton(dialog, IDC_REST_SUBDIRS, 1);
}

void on_user_defined(HWND dialog) {
  resize_at_marker(0, dialog, GetDlgItem(dialog, IDC_REST_MARKER));
  SetFocus(GetDlgItem(dialog, IDC_REST_USER_SOURCE));
  EnableWindow(GetDlgItem(dialog, IDC_REST_USER_DEFINED), FALSE);
  user_defined_mode = 1;
}

// Source and Dest.: the navigator, starting at the field's path.
void on_browse(HWND dialog, int field, int label_id, bool directories_only) {
  GetDlgItemText(dialog, field, navigatePath.chars, PATH_SIZE);
  char* slash = std::strchr(navigatePath.chars, '/');
  if (slash != nullptr) *slash = '\\';
  lstrcpyn(verbBuffer, load_string(label_id, 0), sizeof verbBuffer);
  if (!navigatePath.empty() && check_path(dialog, navigatePath.c_str(), BROWSE_CHECK) != PATH_OK) return;
  std::snprintf(navigateQuestion, sizeof navigateQuestion, "%s%s%s", "Do you wish to ",
                load_string(STR_RESTORE_VERB, 0),
                " the files with only this extension (i.e. *.ext) or only this file?");
  navigateWholeDirectory = directories_only ? 1 : 0;
  navigateNoFiles = directories_only ? 1 : 0;
  navigate(dialog);
  if (!navigatePath.empty()) {
    if (directories_only) {
      // The directory itself: "C:\DATA\*.*" gives "C:\DATA", a root "C:\".
      // A directory is named without a trailing backslash, as Start's
      // check wants it.
      char* last = std::strrchr(navigatePath.chars, '\\');
      if (last != nullptr) {
        last[1] = 0;
      } else if (char* colon = std::strchr(navigatePath.chars, ':'); colon != nullptr) {
        colon[1] = 0;
        navigatePath.append('\\');
      }
      std::size_t length = navigatePath.length();
      if (length > 3 && navigatePath.chars[length - 1] == '\\') navigatePath.truncate(length - 1);
    }
    SetDlgItemText(dialog, field, navigatePath.c_str());
    SendDlgItemMessage(dialog, field, EM_SETMODIFY, TRUE, 0);
    SendDlgItemMessage(dialog, field, EM_SETSEL, 0, -1);
  }
  SetFocus(GetDlgItem(dialog, field));
}

// Asks for the next diskette of the restore; true on OK, with the split table
// of the diskette now in the drive read.
bool ask_next_diskette(HWND dialog, char drive, int pass_count) {
  char text[STRING_SLOT_SIZE * 4];
  if (pass_count == 0) {
    std::snprintf(text, sizeof text, "%s%s %s %c %s", load_string(STR_NOTHING_FOUND, 0),
                  load_string(STR_NOTHING_FOUND_END, 1), load_string(STR_INSERT_NEXT, 2), drive,
                  load_string(STR_PRESS_OK, 3));
  } else {
    std::snprintf(text, sizeof text, "%s %c %s", load_string(STR_INSERT_NEXT, 0), drive,
                  load_string(STR_PRESS_OK, 1));
  }
  MessageBeep(0);
  if (MessageBox(dialog, text, "Vorlane Lite", MB_OKCANCEL) != IDOK) return false;
  read_split_table(drive);
  return true;
}

void tell_no_room() {
  MessageBox(statusWindow, load_string(STR_NO_ROOM, 0), nullptr, MB_OK);
  cancelFlag = 1;
}

void clear_pass_flags() {
  pending = 0;
  disk_changed = 0;
  out_of_space = 0;
}

void restore_configurations(HWND dialog, const char* source, char drive, const int* selected, int count) {
  int pass_count = 0;
  while (cancelFlag == 0) {
    bool again = false;
    for (int i = 0; i < count && cancelFlag == 0; ++i) {
      clear_pass_flags();
      char item[256] = "";
      if (configs(dialog, LB_GETTEXTLEN, static_cast<WPARAM>(selected[i])) >= static_cast<LRESULT>(sizeof item)) {
        continue;
      }
      configs(dialog, LB_GETTEXT, static_cast<WPARAM>(selected[i]), reinterpret_cast<LPARAM>(item));
      pass_count = restore_configuration(source, item, pass_count);
      if (out_of_space != 0) tell_no_room();
      if (disk_changed != 0) {
        again = true;  // the pass moved to another diskette: it starts over there
        break;
      }
    }
    if (cancelFlag != 0) break;
    if (again) continue;
    if (!ask_next_diskette(dialog, drive, pass_count)) break;
    pass_count = 0;
  }
}

void restore_user_defined(HWND dialog, char drive) {
  while (cancelFlag == 0) {
    PathText source;
    PathText target;
    int include_subdirs = IsDlgButtonChecked(dialog, IDC_REST_SUBDIRS) != 0;
    GetDlgItemText(dialog, IDC_REST_USER_SOURCE, source.chars, PATH_SIZE);
    GetDlgItemText(dialog, IDC_REST_USER_TARGET, target.chars, PATH_SIZE);
    clear_pass_flags();
    SetDlgItemText(statusWindow, IDC_RS_FROM, source.c_str());
    SetDlgItemText(statusWindow, IDC_RS_TO, target.c_str());
    int pass_count = restore_pair(source.c_str(), target.c_str(), include_subdirs, 0);
    if (out_of_space != 0) {
      tell_no_room();
      break;
    }
    if (disk_changed != 0 || cancelFlag != 0) continue;
    if (!ask_next_diskette(dialog, drive, pass_count)) break;
  }
}

void on_start(HWND dialog) {
  source_password.clear();
  dest_password.clear();
  files_restored = 0;
  total_restored = 0;
  cancelFlag = 0;
  bool user_mode = user_defined_mode != 0;
  if (user_mode) {
    switch (check_user_paths(dialog)) {
      case USER_PATHS_SOURCE:
        select_field(dialog, IDC_REST_USER_SOURCE);
        return;
      case USER_PATHS_TARGET:
        select_field(dialog, IDC_REST_USER_TARGET);
        return;
      case USER_PATHS_EMPTY:
        user_mode = false;
        break;
      default:
        break;
    }
  }

  int selected[MOST_SELECTED];
  LRESULT got = configs(dialog, LB_GETSELITEMS, MOST_SELECTED, reinterpret_cast<LPARAM>(selected));
  int count = got > 0 ? static_cast<int>(got) : 0;
  if (user_mode && count > 0) {
    MessageBeep(0);
    MessageBox(dialog, load_string(STR_UNSELECT_CONFIGS, 0), nullptr, MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (!user_mode && count == 0) {
    MessageBeep(0);
    MessageBox(dialog, load_string(STR_NOTHING_SELECTED, 0), nullptr, MB_OK | MB_ICONINFORMATION);
    return;
  }
  PathText source;
  GetDlgItemText(dialog, user_mode ? IDC_REST_USER_SOURCE : IDC_REST_SOURCE, source.chars, PATH_SIZE);
  if (!user_mode && check_path(dialog, source.c_str(), CONFIG_SOURCE_CHECK) != PATH_OK) {
    SetFocus(GetDlgItem(dialog, IDC_REST_SOURCE));
    return;
  }

  cancelFlag = 0;
  EnableWindow(dialog, FALSE);
  statusWindow = CreateDialog(hInstance, "DISPLAYREST", dialog, DISPLAYREST);
  linesListed = 0;
  char drive = source.chars[0];
  if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 'a' + 'A');
  if (source.chars[1] == ':' && drive >= 'A' && drive <= 'Z' && GetDriveType(drive - 'A') == DRIVE_REMOVABLE) {
    request_backup_disk(drive, 0, 0, 0);
  }
  if (user_mode) {
    restore_user_defined(dialog, drive);
  } else {
    restore_configurations(dialog, source.c_str(), drive, selected, count);
  }

  completion_files = static_cast<unsigned short>(files_restored);
  completion_bytes = total_restored;
  std::snprintf(completion_caption, sizeof completion_caption, "%s",
                load_string(cancelFlag != 0 ? STR_RESTORE_ABORTED : STR_RESTORE_COMPLETE, 0));
  DialogBox(hInstance, "VRRESTCMPLTE", statusWindow, RESTCMPLTE);
  EnableWindow(dialog, TRUE);
  DestroyWindow(statusWindow);
  statusWindow = nullptr;
  source_password.clear();
  dest_password.clear();
  SetFocus(GetDlgItem(dialog, IDC_REST_CONFIGS));
}

// One user-defined path: a network path's password asked for and kept, then
// the path check. True when the path may be used.
bool check_user_path(HWND dialog, const char* path, int label_id, unsigned options, Text<9>& password) {
  lstrcpyn(verbBuffer, load_string(label_id, 0), sizeof verbBuffer);
  if (is_network_path(path)) ask_network_password(dialog);
  bool usable = check_path(dialog, path, options) == PATH_OK;
  password.copy(networkPassword.c_str());
  networkPassword.clear();
  return usable;
}

}  // namespace

int check_user_paths(HWND dialog) {
  PathText source;
  PathText target;
  GetDlgItemText(dialog, IDC_REST_USER_SOURCE, source.chars, PATH_SIZE);
  GetDlgItemText(dialog, IDC_REST_USER_TARGET, target.chars, PATH_SIZE);
  if (source.empty() && target.empty()) return USER_PATHS_EMPTY;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  int result = USER_PATHS_OK;
  if (!check_user_path(dialog, source.c_str(), STR_SOURCE_LABEL, USER_SOURCE_CHECK, source_password)) {
    result = USER_PATHS_SOURCE;
  } else if (!check_user_path(dialog, target.c_str(), STR_DESTINATION_LABEL, USER_TARGET_CHECK, dest_password)) {
    result = USER_PATHS_TARGET;
  } else if (lstrcmpi(source.c_str(), target.c_str()) == 0) {
    MessageBeep(0);
    MessageBox(GetFocus(), load_string(STR_PATHS_MUST_DIFFER, 0), nullptr, MB_OK | MB_TASKMODAL | MB_ICONINFORMATION);
    result = USER_PATHS_SOURCE;
  }
  SetCursor(previous);
  return result;
}

BOOL CALLBACK RESTORE(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      on_init(dialog);
      return FALSE;  // the focus is on the list
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_REST_CONFIGS:
          show_selected_count(dialog);
          return TRUE;
        case IDC_REST_SELECT_ALL:
          configs(dialog, LB_SETSEL, TRUE, -1);
          show_selected_count(dialog);
          return TRUE;
        case IDC_REST_UNSELECT_ALL:
          configs(dialog, LB_SETSEL, FALSE, -1);
          show_selected_count(dialog);
          return TRUE;
        case IDC_REST_HELP:
          open_help_topic(dialog, HELP_CONTEXT_RESTORE);
          return TRUE;
        case IDC_CANCEL:
        case IDCANCEL:  // Escape
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_REST_USER_DEFINED:
          if (HIWORD(wParam) == BN_CLICKED) on_user_defined(dialog);
          return TRUE;
        case IDC_REST_BROWSE_SOURCE:
          on_browse(dialog, IDC_REST_USER_SOURCE, STR_SOURCE_LABEL, false);
          return TRUE;
        case IDC_REST_BROWSE_TARGET:
          on_browse(dialog, IDC_REST_USER_TARGET, STR_DESTINATION_LABEL, true);
          return TRUE;
        case IDC_REST_START:
          on_start(dialog);
          return TRUE;
        default:
          break;
      }
      break;
  }
  return FALSE;
}

void open_restore(HWND main_window) { DialogBox(hInstance, "RESTORE", main_window, RESTORE); }
