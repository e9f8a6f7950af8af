// The Move dialog's commands.
//
// A command connects the network paths it was given for as long as it runs.
// Each path keeps the password typed for it during its check: the check of
// the destination would otherwise clear (or replace) the source's password
// before the source is connected.
#include "vrlite/move/move_dialog.h"

#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/app/status_list.h"
#include "vrlite/dialogs/navigate.h"
#include "vrlite/dialogs/preview_dialogs.h"
#include "vrlite/dialogs/utility_dialog.h"
#include "vrlite/fs/date_window.h"
#include "vrlite/fs/mirror_path.h"
#include "vrlite/fs/network.h"
#include "vrlite/fs/path_check.h"
#include "vrlite/fs/pump.h"
#include "vrlite/fs/selection.h"
#include "vrlite/move/move_engine.h"
#include "vrlite/resources/vrlite_ids.h"
#include "vrlite/restore/restore.h"

namespace {

constexpr int PATH_CHARS = 79;
constexpr unsigned NAVIGATE_START_CHECK = ALLOW_NETWORK;                                     // 0x10
constexpr unsigned SOURCE_CHECK = CHECK_NAMES | NEED_ROOT | NEED_DRIVE | ALLOW_NETWORK;      // 0x1B
constexpr unsigned DESTINATION_CHECK = SOURCE_CHECK | NO_TRAILING_BACKSLASH | NO_WILDCARDS;  // 0x9F

// Strings of the string table.
constexpr int STR_SOURCE = 9;             // "Source"
constexpr int STR_INVALID_NAME = 48;      // "\rInvalid directory or file name."
constexpr int STR_NO_MEMORY = 98;         // "Not enough memory to read source file\r"
constexpr int STR_BYTES_AVAILABLE = 99;   // " bytes available."
constexpr int STR_PATHS_EQUAL = 102;      // "Source and Destination paths must not be equal"
constexpr int STR_NO_ROOM = 113;          // "All of the files that met these criteria were not moved ... drive "
constexpr int STR_INSERT_ANOTHER = 114;   // ":.  Please insert another disk or make space available."
constexpr int STR_DESTINATION = 117;      // "Destination"
constexpr int STR_MOVE = 118;             // "Move"
constexpr int STR_COPY_AND_DELETE = 119;  // "Do you want to copy and delete all files "
constexpr int STR_TO = 120;               // "to:"
constexpr int STR_FROM = 121;             // "from:"
constexpr int STR_OLDER_THAN = 122;       // "Older than: "
constexpr int STR_NEWER_THAN = 123;       // "Newer than: "
constexpr int STR_DOES_NOT_EXIST = 126;   // "\rDirectory or filename does not exist."
constexpr int STR_TOO_LARGE = 127;        // "Files were skipped during this move because they were too large ..."
constexpr int STR_LARGER_MEDIA = 128;     // "Please look in the paths being moved for these files ..."
constexpr int STR_MOVE_COMPLETE = 130;    // "Move Complete"
constexpr int STR_MOVE_ABORTED = 131;     // "Move Aborted"
constexpr int STR_MOVE_PREVIEW = 132;     // "Move Preview"

const int DATE_FIELDS[] = {IDC_DATE1_MONTH, IDC_DATE1_DAY, IDC_DATE1_YEAR, IDC_DATE1_HOUR, IDC_DATE1_MINUTE,
                           IDC_DATE2_MONTH, IDC_DATE2_DAY, IDC_DATE2_YEAR, IDC_DATE2_HOUR, IDC_DATE2_MINUTE};
const int CHECK_BOXES[] = {IDC_MV_SUBDIRECTORIES, IDC_MV_VERIFY, IDC_MV_DELETE_EMPTY, IDC_MV_RECREATE};

using Password = Text<9>;

bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void read_field(HWND dialog, int id, PathText& path) { GetDlgItemText(dialog, id, path.chars, sizeof path.chars); }

void set_verb(int id) { lstrcpyn(verbBuffer, load_string(id, 0), sizeof verbBuffer); }

// Clears a copy of a password so that it does not stay behind in memory.
void forget(Password& password) {
  volatile char* p = password.chars;
  for (std::size_t i = 0; i < sizeof password.chars; ++i) p[i] = 0;
}

// What one Preview or Start works with.
struct MoveCommand {
  PathText source;
  PathText destination;
  const char* pattern = nullptr;  // inside source
  int subdirectories = 0;
  int verify = 0;
  int deleteEmpty = 0;
  DateWindow window = NO_DATE_LIMITS;
  HeldConnection sourceNet;
  HeldConnection destinationNet;
  Password sourcePassword;
  Password destinationPassword;

  ~MoveCommand() {
    forget(sourcePassword);
    forget(destinationPassword);
  }
};

// Checks one path field with its role in the verb buffer; on failure the
// caret goes to the start of the field.
bool check_field(HWND dialog, int id, int verb, unsigned options, const PathText& path, Password& password) {
  set_verb(verb);
  if (check_path(dialog, path.c_str(), options) != PATH_OK) {
    caret_to_field_start(dialog, id);
    return false;
  }
  password = networkPassword;
  return true;
}

// Connects a network path with the password typed for it.
bool connect_field(HWND dialog, PathText& path, const Password& password, HeldConnection& held) {
  networkPassword = password;
  return hold_network_path(dialog, path.chars, sizeof path.chars, held);
}

// Lets go of the connections the command made; each names its field's text.
void release_connections(HWND owner, HWND dialog, MoveCommand& c) {
  PathText typed;
  read_field(dialog, IDC_MV_SOURCE, typed);
  release_network_path(owner, c.sourceNet, typed.c_str());
  read_field(dialog, IDC_MV_DEST, typed);
  release_network_path(owner, c.destinationNet, typed.c_str());
}

void notice_nothing_found(HWND owner, const char* source) {
  char text[2 * STRING_SLOT_SIZE];
  std::snprintf(text, sizeof text, "%s%s", source, load_string(STR_DOES_NOT_EXIST, 0));
  MessageBeep(0);
  MessageBox(owner, text, "Notice", MB_OK);
}

void on_preview(HWND dialog) {
  cancelFlag = 0;
  previewTotals = PreviewTotals{0, 0};
  linesListed = 0;
  MoveCommand c;
  c.subdirectories = checked(dialog, IDC_MV_SUBDIRECTORIES);
  read_field(dialog, IDC_MV_SOURCE, c.source);
  if (!check_field(dialog, IDC_MV_SOURCE, STR_SOURCE, SOURCE_CHECK, c.source, c.sourcePassword)) return;
  if (!take_date_window(dialog, MOVE_DATES, &c.window)) return;
  read_field(dialog, IDC_MV_SOURCE, c.source);
  if (!connect_field(dialog, c.source, c.sourcePassword, c.sourceNet)) return;
  c.pattern = complete_utility_path(c.source.chars, sizeof c.source.chars);

  HWND scanning = create_scanning_window(dialog, nullptr);
  statusWindow = scanning;
  EnableWindow(dialog, FALSE);
  if (scanning != nullptr) {
    SetFocus(scanning);
    SetWindowText(scanning, "Vorlane Move Preview");
  }
  anyFileFound = 0;
  preview_tree(c.source.c_str(), c.subdirectories, scanning, c.pattern, c.window, 0, 0);
  if (!anyFileFound) notice_nothing_found(scanning, c.source.c_str());
  release_connections(dialog, dialog, c);
  EnableWindow(dialog, TRUE);
  if (scanning != nullptr) DestroyWindow(scanning);
  statusWindow = nullptr;
  show_preview_result(dialog, load_string(STR_MOVE_PREVIEW, 0));
}

// Completes the source into a pattern and the destination into a directory
// ending with a backslash, below a mirror of the source's directories when
// the tree is recreated. False, after telling why, when a drive is not ready
// or a path would not fit.
bool prepare_paths(HWND dialog, MoveCommand& c) {
  if (checked(dialog, IDC_MV_RECREATE)) {
    c.pattern = mirror_source_path(c.source.chars, c.destination.chars);
  } else if (complete_source_spec(c.source.chars) > 0) {
    const char* last = std::strrchr(c.source.chars, '\\');
    c.pattern = last != nullptr ? last + 1 : c.source.chars;
    std::size_t length = c.destination.length();
    if ((length == 0 || c.destination.chars[length - 1] != '\\') && !c.destination.append('\\')) {
      c.pattern = nullptr;
    } else if (drive_not_ready(drive_of(c.destination.c_str()))) {
      tell_drive_not_ready(c.destination.c_str(), true, MB_OK);
      return false;
    }
  }
  if (c.pattern != nullptr && c.pattern[0] != 0) return true;
  if (drive_not_ready(drive_of(c.source.c_str()))) {
    tell_drive_not_ready(c.source.c_str(), false, MB_OK);
  } else if (drive_not_ready(drive_of(c.destination.c_str()))) {
    tell_drive_not_ready(c.destination.c_str(), true, MB_OK);
  } else {
    char text[2 * STRING_SLOT_SIZE];
    std::snprintf(text, sizeof text, "%s%s", c.destination.c_str(), load_string(STR_INVALID_NAME, 0));
    MessageBeep(0);
    MessageBox(dialog, text, nullptr, MB_OK | MB_ICONINFORMATION);
  }
  return false;
}

// "Do you want to copy and delete all files ... from: ... to: ..."; true for Yes.
bool confirm_move(HWND dialog, const MoveCommand& c) {
  char text[3 * STRING_SLOT_SIZE];
  bool older = c.window.upperDate != NO_DATE_LIMITS.upperDate;
  bool newer = c.window.lowerDate != NO_DATE_LIMITS.lowerDate;
  BoundText upper = bound_text(c.window.upperDate, c.window.upperTime);
  BoundText lower = bound_text(c.window.lowerDate, c.window.lowerTime);
  const char* question = load_string(STR_COPY_AND_DELETE, 0);
  const char* from = load_string(STR_FROM, 1);
  const char* to = load_string(STR_TO, 2);
  if (older && newer) {
    std::snprintf(text, sizeof text, "%s\n%s%s and\n%s%s\n%s %s\n%s %s", question, load_string(STR_OLDER_THAN, 3),
                  upper.text, load_string(STR_NEWER_THAN, 4), lower.text, from, c.source.c_str(), to,
                  c.destination.c_str());
  } else if (older || newer) {
    std::snprintf(text, sizeof text, "%s\n%s%s\n%s %s\n%s %s", question,
                  load_string(older ? STR_OLDER_THAN : STR_NEWER_THAN, 3), older ? upper.text : lower.text, from,
                  c.source.c_str(), to, c.destination.c_str());
  } else {
    std::snprintf(text, sizeof text, "%s\n%s %s\n%s %s", question, from, c.source.c_str(), to, c.destination.c_str());
  }
  MessageBeep(0);
  return MessageBox(dialog, text, "Vorlane Lite", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The source's own directory, removed when the move has emptied it (a
// drive root never goes).
void remove_source_directory(const PathText& source) {
  PathText directory = source;
  cut_to_directory(directory);
  std::size_t length = directory.length();
  if (length <= 3) return;
  if (directory.chars[length - 1] == '\\') directory.truncate(length - 1);
  dos::_rmdir(directory.c_str());
}

// The walks of one Start: again after each disk change the user agrees to,
// until every file that fits has gone or the user stops.
void run_walks(HWND status, MoveCommand& c, char* buffer) {
  moveProgress.spaceShortage = 1;
  anyFileFound = 0;
  while (moveProgress.spaceShortage) {
    if (cancelFlag != 0) break;
    moveProgress.spaceShortage = 0;
    moveProgress.tooLarge = 0;
    move_tree(c.source.c_str(), c.destination.c_str(), c.subdirectories, c.pattern, buffer, MOVE_BUFFER_SIZE, c.window,
              c.verify, c.deleteEmpty);
    if (!anyFileFound) notice_nothing_found(status, c.source.c_str());
    if (moveProgress.spaceShortage) {
      char text[2 * STRING_SLOT_SIZE];
      char letter =
          drive_of(c.destination.c_str()) > 0 ? static_cast<char>(0x40 + drive_of(c.destination.c_str())) : '?';
      std::snprintf(text, sizeof text, "%s%c%s", load_string(STR_NO_ROOM, 0), letter,
                    load_string(STR_INSERT_ANOTHER, 1));
      MessageBeep(0);
      if (MessageBox(status, text, nullptr, MB_OKCANCEL | MB_ICONINFORMATION) == IDCANCEL) cancelFlag = 1;
    }
  }
}

void on_start(HWND dialog) {
  cancelFlag = 0;
  linesListed = 0;
  MoveCommand c;
  read_field(dialog, IDC_MV_SOURCE, c.source);
  read_field(dialog, IDC_MV_DEST, c.destination);
  if (!check_field(dialog, IDC_MV_SOURCE, STR_SOURCE, SOURCE_CHECK, c.source, c.sourcePassword) ||
      !check_field(dialog, IDC_MV_DEST, STR_DESTINATION, DESTINATION_CHECK, c.destination, c.destinationPassword)) {
    return;
  }
  if (lstrcmpi(c.source.c_str(), c.destination.c_str()) == 0) {
    MessageBeep(0);
    MessageBox(dialog, load_string(STR_PATHS_EQUAL, 0), nullptr, MB_OK | MB_ICONEXCLAMATION);
    caret_to_field_start(dialog, IDC_MV_SOURCE);
    return;
  }
  if (!take_date_window(dialog, MOVE_DATES, &c.window)) return;
  c.verify = checked(dialog, IDC_MV_VERIFY);
  c.deleteEmpty = checked(dialog, IDC_MV_DELETE_EMPTY);
  read_field(dialog, IDC_MV_SOURCE, c.source);
  read_field(dialog, IDC_MV_DEST, c.destination);
  if (!connect_field(dialog, c.source, c.sourcePassword, c.sourceNet) ||
      !connect_field(dialog, c.destination, c.destinationPassword, c.destinationNet) || !prepare_paths(dialog, c) ||
      !confirm_move(dialog, c)) {
    release_connections(dialog, dialog, c);
    return;
  }

  HWND status = create_move_status(dialog);
  statusWindow = status;
  c.subdirectories = checked(dialog, IDC_MV_SUBDIRECTORIES);
  begin_move(status);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, MOVE_BUFFER_SIZE);
  char* buffer = block != nullptr ? static_cast<char*>(GlobalLock(block)) : nullptr;
  if (buffer == nullptr) {
    if (block != nullptr) GlobalFree(block);
    char text[2 * STRING_SLOT_SIZE];
    std::snprintf(text, sizeof text, "%s%d%s", load_string(STR_NO_MEMORY, 0), static_cast<int>(GlobalCompact(0)),
                  load_string(STR_BYTES_AVAILABLE, 1));
    MessageBox(status, text, "Vorlane Lite", MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    release_connections(dialog, dialog, c);
    if (status != nullptr) DestroyWindow(status);
    statusWindow = nullptr;
    return;
  }
  const char root[4] = {c.source.chars[0], ':', '\\', 0};
  dos::_chdir(root);

  run_walks(status, c, buffer);

  GlobalUnlock(block);
  GlobalFree(block);
  if (c.deleteEmpty) remove_source_directory(c.source);
  release_connections(status, dialog, c);
  if (moveProgress.tooLarge) {
    char text[2 * STRING_SLOT_SIZE];
    std::snprintf(text, sizeof text, "%s %s", load_string(STR_TOO_LARGE, 0), load_string(STR_LARGER_MEDIA, 1));
    MessageBeep(0);
    MessageBox(status, text, nullptr, MB_OK);
  }
  completion_files = moveProgress.filesMoved;
  completion_bytes = moveProgress.bytesMoved;
  std::snprintf(completion_caption, sizeof completion_caption, "%s",
                load_string(cancelFlag != 0 ? STR_MOVE_ABORTED : STR_MOVE_COMPLETE, 0));
  DialogBox(hInstance, "VRRESTCMPLTE", status, RESTCMPLTE);
  end_move();
  if (status != nullptr) DestroyWindow(status);
  statusWindow = nullptr;
  SetFocus(GetDlgItem(dialog, IDC_MV_SOURCE));
}

// The Source and Dest. buttons: the Navigate dialog for one path field. The
// destination takes a directory: the Files list is off, and what comes back
// is cut to its directory ("A:\DATA\*.*" gives "A:\DATA", "A:\*.*" "A:\").
void on_browse(HWND dialog, int field, bool destination) {
  navigateWholeDirectory = 0;
  navigateNoFiles = destination ? 1 : 0;
  if (!destination) set_navigate_question(load_string(STR_MOVE, 0));
  set_verb(destination ? STR_DESTINATION : STR_SOURCE);
  GetDlgItemText(dialog, field, navigatePath.chars, sizeof navigatePath.chars);
  if (navigatePath.chars[0] == ' ') navigatePath.clear();
  if (SendDlgItemMessage(dialog, field, EM_GETMODIFY, 0, 0) &&
      check_path(dialog, navigatePath.c_str(), NAVIGATE_START_CHECK) != PATH_OK) {
    return;
  }
  navigate(dialog);
  if (!navigatePath.empty()) {
    if (destination) {
      char* last = std::strrchr(navigatePath.chars, '\\');
      if (last != nullptr) *last = 0;
      if (navigatePath.length() == 2 && navigatePath.chars[1] == ':') navigatePath.append('\\');
    }
    SetDlgItemText(dialog, field, navigatePath.c_str());
  }
  caret_to_field_start(dialog, field);
}

BOOL init_dialog(HWND dialog) {
  SendDlgItemMessage(dialog, IDC_MV_SOURCE, EM_LIMITTEXT, PATH_CHARS, 0);
  SendDlgItemMessage(dialog, IDC_MV_DEST, EM_LIMITTEXT, PATH_CHARS, 0);
  for (int id : DATE_FIELDS) SendDlgItemMessage(dialog, id, EM_LIMITTEXT, 2, 0);
  for (int id : CHECK_BOXES) CheckDlgButton(dialog, id, BST_CHECKED);
  SetFocus(GetDlgItem(dialog, IDC_MV_SOURCE));
  return FALSE;
}

}  // namespace

BOOL CALLBACK MOVE(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return init_dialog(dialog);
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      bool button = id == IDC_MV_START || id == IDC_MV_PREVIEW || id == IDC_MV_SOURCE_BUTTON ||
                    id == IDC_MV_DEST_BUTTON || id == IDC_MV_HELP || id == IDC_CANCEL || id == IDCANCEL;
      if (!button) return FALSE;
      if (refuse_while_busy()) return TRUE;
      switch (id) {
        case IDC_MV_START:
          on_start(dialog);
          break;
        case IDC_MV_PREVIEW:
          on_preview(dialog);
          break;
        case IDC_MV_SOURCE_BUTTON:
          on_browse(dialog, IDC_MV_SOURCE, false);
          break;
        case IDC_MV_DEST_BUTTON:
          on_browse(dialog, IDC_MV_DEST, true);
          break;
        case IDC_MV_HELP:
          open_help_topic(dialog, HELP_CONTEXT_MOVE);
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

void open_move_dialog(HWND main_window) { DialogBox(hInstance, "VRMOVE", main_window, MOVE); }
