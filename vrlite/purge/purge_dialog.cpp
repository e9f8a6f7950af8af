// The Purge dialog's commands. Preview and Start share their preparation: the
// path and the check boxes read, the date window taken, the path checked and,
// when it is a network path, connected for the rest of the command.
#include "vrlite/purge/purge_dialog.h"

#include <cstdio>

#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/app/status_list.h"
#include "vrlite/dialogs/navigate.h"
#include "vrlite/dialogs/preview_dialogs.h"
#include "vrlite/dialogs/utility_dialog.h"
#include "vrlite/fs/date_window.h"
#include "vrlite/fs/network.h"
#include "vrlite/fs/path_check.h"
#include "vrlite/fs/pump.h"
#include "vrlite/fs/selection.h"
#include "vrlite/purge/purge_engine.h"
#include "vrlite/resources/vrlite_ids.h"

namespace {

using PurgePath = Text<PURGE_PATH_CHARS + 1>;

constexpr unsigned NAVIGATE_START_CHECK = ALLOW_NETWORK;                                     // 0x10
constexpr unsigned PURGE_PATH_CHECK = CHECK_NAMES | NEED_ROOT | NEED_DRIVE | ALLOW_NETWORK;  // 0x1B

// Strings of the string table.
constexpr int STR_DRIVE_UNAVAILABLE = 0;   // "Drive is not available:\r"
constexpr int STR_OLDER_THAN = 122;        // "Older than: "
constexpr int STR_NEWER_THAN = 123;        // "Newer than: "
constexpr int STR_NO_FILES_DELETED = 257;  // "No files deleted in the path specified"
constexpr int STR_PURGE = 258;             // "Purge"
constexpr int STR_NOT_REMOVABLE = 259;     // " is not a removable media.\rThis path may contain files ..."
constexpr int STR_DELETE_ALL = 260;        // "Are you sure you want to delete all files in path:"

const int DATE_FIELDS[] = {IDC_PURGE_DATE1_MONTH,  IDC_PURGE_DATE1_DAY,   IDC_PURGE_DATE1_YEAR, IDC_PURGE_DATE1_HOUR,
                           IDC_PURGE_DATE1_MINUTE, IDC_PURGE_DATE2_MONTH, IDC_PURGE_DATE2_DAY,  IDC_PURGE_DATE2_YEAR,
                           IDC_PURGE_DATE2_HOUR,   IDC_PURGE_DATE2_MINUTE};

bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// What one Preview or Start works with.
struct PurgeCommand {
  PurgePath path;  // as typed, then as connected, then completed
  int subdirectories = 0;
  int verify = 0;
  DateWindow window = NO_DATE_LIMITS;
  HeldConnection network;
};

void set_verb() { lstrcpyn(verbBuffer, load_string(STR_PURGE, 0), sizeof verbBuffer); }

// The end of every command that got past its preparation: the path field
// selected and focused, a connection made for the command let go.
void end_command(HWND dialog, PurgeCommand& c) {
  select_whole_field(dialog, IDC_PU_PATH);
  PurgePath typed;
  GetDlgItemText(dialog, IDC_PU_PATH, typed.chars, sizeof typed.chars);
  release_network_path(dialog, c.network, typed.c_str());
}

// Reads and checks what the command needs. False: the user has been told,
// and the command ends here.
bool prepare(HWND dialog, PurgeCommand& c) {
  GetDlgItemText(dialog, IDC_PU_PATH, c.path.chars, sizeof c.path.chars);
  c.subdirectories = checked(dialog, IDC_PU_SUBDIRECTORIES);
  c.verify = checked(dialog, IDC_PU_VERIFY);
  if (!take_date_window(dialog, PURGE_DATES, &c.window)) return false;
  set_verb();
  if (check_path(dialog, c.path.c_str(), PURGE_PATH_CHECK) != PATH_OK ||
      !hold_network_path(dialog, c.path.chars, sizeof c.path.chars, c.network)) {
    select_whole_field(dialog, IDC_PU_PATH);
    return false;
  }
  return true;
}

// Completes the path into a pattern and returns the file pattern. The drive's
// current directory becomes its root, so that no directory of the purge is
// kept for being current.
const char* complete_path(PurgeCommand& c) {
  const char* pattern = complete_utility_path(c.path.chars, sizeof c.path.chars);
  if (!c.network.made && c.path.chars[1] == ':') {
    const char root[4] = {c.path.chars[0], ':', '\\', 0};
    dos::_chdir(root);
  }
  return pattern;
}

void on_preview(HWND dialog) {
  cancelFlag = 0;
  previewTotals = PreviewTotals{0, 0};
  PurgeCommand c;
  if (!prepare(dialog, c)) return;
  const char* pattern = complete_path(c);
  HWND scanning = create_scanning_window(dialog, nullptr);
  statusWindow = scanning;
  EnableWindow(dialog, FALSE);
  if (scanning != nullptr) SetFocus(scanning);
  preview_tree(c.path.c_str(), c.subdirectories, scanning, pattern, c.window, 0, 0);
  EnableWindow(dialog, TRUE);
  if (scanning != nullptr) DestroyWindow(scanning);
  statusWindow = nullptr;
  char text[128];
  std::snprintf(text, sizeof text, "%d files were found that meet this criteria totaling %lu bytes.",
                static_cast<int>(previewTotals.fileCount), static_cast<unsigned long>(previewTotals.byteCount));
  MessageBox(dialog, text, "Purge Preview", MB_OK);
  PurgePath typed;
  GetDlgItemText(dialog, IDC_PU_PATH, typed.chars, sizeof typed.chars);
  release_network_path(dialog, c.network, typed.c_str());
}

// "Are you sure you want to delete all files in path: ..." with the bounds
// given; true for Yes.
bool confirm_purge(const PurgeCommand& c) {
  char text[3 * STRING_SLOT_SIZE];
  const char* question = load_string(STR_DELETE_ALL, 0);
  bool older = c.window.upperDate != NO_DATE_LIMITS.upperDate;
  bool newer = c.window.lowerDate != NO_DATE_LIMITS.lowerDate;
  BoundText upper = bound_text(c.window.upperDate, c.window.upperTime);
  BoundText lower = bound_text(c.window.lowerDate, c.window.lowerTime);
  if (older && newer) {
    std::snprintf(text, sizeof text, "%s\n%s\n%s %s and\n%s%s?", question, c.path.c_str(),
                  load_string(STR_OLDER_THAN, 1), upper.text, load_string(STR_NEWER_THAN, 2), lower.text);
  } else if (older) {
    std::snprintf(text, sizeof text, "%s\n%s\n%s %s?", question, c.path.c_str(), load_string(STR_OLDER_THAN, 1),
                  upper.text);
  } else {
    std::snprintf(text, sizeof text, "%s\n%s?", question, c.path.c_str());
  }
  MessageBeep(0);
  return MessageBox(GetFocus(), text, "Warning", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The warning about the kind of drive: true when the purge may go on.
bool accept_drive(const PurgeCommand& c) {
  char letter = c.path.chars[0];
  UINT type = GetDriveType(letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1);
  if (type == DRIVE_REMOVABLE) return true;
  char text[2 * STRING_SLOT_SIZE];
  MessageBeep(0);
  if (type == 0) {
    std::snprintf(text, sizeof text, "%s%s", load_string(STR_DRIVE_UNAVAILABLE, 0), c.path.c_str());
    MessageBox(GetFocus(), text, nullptr, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    return true;
  }
  std::snprintf(text, sizeof text, "%s%s", c.path.c_str(), load_string(STR_NOT_REMOVABLE, 0));
  return MessageBox(GetFocus(), text, "Warning", MB_YESNO | MB_ICONEXCLAMATION | MB_TASKMODAL) == IDYES;
}

void on_start(HWND dialog) {
  linesListed = 0;
  PurgeCommand c;
  if (!prepare(dialog, c)) return;
  if (confirm_purge(c) && accept_drive(c)) {
    const char* pattern = complete_path(c);
    HWND status = create_purge_status(dialog);
    statusWindow = status;
    cancelFlag = 0;
    purgeProgress.deletionAttempted = 0;
    purgeProgress.filesPurged = 0;
    SetDlgItemInt(status, IDC_PURGE_COUNT, 0, FALSE);
    purge_tree(status, c.path.c_str(), pattern, c.subdirectories, c.verify, c.window);
    if (status != nullptr) DestroyWindow(status);
    statusWindow = nullptr;
    if (!purgeProgress.deletionAttempted) {
      MessageBeep(0);
      MessageBox(GetFocus(), load_string(STR_NO_FILES_DELETED, 0), "Notice", MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
    }
  }
  end_command(dialog, c);
}

void on_path(HWND dialog) {
  navigateWholeDirectory = 0;
  navigateNoFiles = 0;
  GetDlgItemText(dialog, IDC_PU_PATH, navigatePath.chars, sizeof navigatePath.chars);
  if (navigatePath.chars[0] == ' ') navigatePath.clear();
  set_navigate_question(load_string(STR_PURGE, 0));
  set_verb();
  if (!navigatePath.empty() && check_path(dialog, navigatePath.c_str(), NAVIGATE_START_CHECK) != PATH_OK) return;
  navigate(dialog);
  if (navigatePath.empty()) return;
  SetDlgItemText(dialog, IDC_PU_PATH, navigatePath.c_str());
  SendDlgItemMessage(dialog, IDC_PU_PATH, EM_SETMODIFY, TRUE, 0);
}

BOOL init_dialog(HWND dialog) {
  SendDlgItemMessage(dialog, IDC_PU_PATH, EM_LIMITTEXT, PURGE_PATH_CHARS, 0);
  for (int id : DATE_FIELDS) SendDlgItemMessage(dialog, id, EM_LIMITTEXT, 2, 0);
  CheckDlgButton(dialog, IDC_PU_SUBDIRECTORIES, BST_CHECKED);
  CheckDlgButton(dialog, IDC_PU_VERIFY, BST_CHECKED);
  caret_to_field_start(dialog, IDC_PU_PATH);
  return FALSE;
}

}  // namespace

BOOL CALLBACK VRPURGE(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return init_dialog(dialog);
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      bool button = id == IDC_PU_START || id == IDC_PU_PREVIEW || id == IDC_PU_PATH_BUTTON || id == IDC_PU_HELP ||
                    id == IDC_CANCEL || id == IDCANCEL;
      if (!button) return FALSE;
      if (refuse_while_busy()) return TRUE;
      switch (id) {
        case IDC_PU_START:
          on_start(dialog);
          break;
        case IDC_PU_PREVIEW:
          on_preview(dialog);
          break;
        case IDC_PU_PATH_BUTTON:
          on_path(dialog);
          break;
        case IDC_PU_HELP:
          open_help_topic(dialog, HELP_CONTEXT_PURGE);
          break;
        default:  // Cancel, Escape and the close box
          EndDialog(dialog, 1);
          break;
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void open_purge_dialog(HWND main_window) { DialogBox(hInstance, "VRPURGE", main_window, VRPURGE); }
