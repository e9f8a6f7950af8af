// The backup dialog (VRSTRTBU with START_BU) and the editor of one source
// entry (VRSTSRC with SOURCEDEF). The destination and the source list are
// kept in vorlanel.cfg, read when the dialog opens and written back on OK;
// the options and the date fields start from their defaults every time.
#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/backup/backup.h"
#include "vrlite/config/backup_stamp.h"
#include "vrlite/config/config_records.h"
#include "vrlite/config/replace_file.h"
#include "vrlite/dialogs/exclusions.h"
#include "vrlite/dialogs/navigate.h"
#include "vrlite/fs/network.h"
#include "vrlite/fs/path_check.h"
#include "vrlite/fs/text.h"
#include "vrlite/resources/vrlite_ids.h"

namespace {

// Fills the backup dialog, lets the user change the source list, destination and options, and
// starts the run or the preview from it. START_BU hands each command to a helper; adding or
// editing a source opens SOURCEDEF, which exchanges its text with define_source through
// sourceEntry and sourceResult. Both dialogs browse through the navigator's globals: path and
// flags are set first, navigate is called, and navigatePath then holds the answer. Changes to the
// list stay in the list box until OK saves them.
constexpr int STR_NO_SELECTION_DELETE = 1;
constexpr int STR_NO_SELECTION_EDIT = 2;
constexpr int STR_SOURCE = 9;
constexpr int STR_DESTINATION = 117;
constexpr int STR_ONE_FOR_EDITING = 309;
constexpr int STR_NEEDED_WITH_COMPRESS = 312;

// Bounds the index array of one Delete command, not the length of the list; selected entries
// beyond it stay.
constexpr int MAX_SOURCES = 64;
constexpr unsigned SOURCE_CHECK = 0x1B;
constexpr unsigned DESTINATION_CHECK = 0x9F;

// The text VRSTSRC starts with, and what it hands back (empty: no change).
PathText sourceEntry;
PathText sourceResult;

// Callers that have already sounded the beep themselves pass false for it.
void tell(HWND owner, int id, UINT flags, bool beep = true) {
  if (beep) MessageBeep(0);
  MessageBox(owner, load_string(id, 0), nullptr, flags);
}

bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

LRESULT list(HWND dialog, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessage(dialog, IDC_BU_SOURCES, message, wParam, lParam);
}

// An edit field's text of at most 79 characters; one beginning with a blank
// counts as empty.
void read_field(HWND dialog, int id, PathText& out) {
  GetDlgItemText(dialog, id, out.chars, static_cast<int>(sizeof out.chars));
  if (out.chars[0] == ' ') out.clear();
}

void caret_to_start(HWND dialog, int id) {
  SendDlgItemMessage(dialog, id, EM_SETSEL, 0, 0);
  SetFocus(GetDlgItem(dialog, id));
}

void show_disk_number(HWND dialog) {
  // Only the display turns 0 into 1; currentDisk itself is not changed.
  SetDlgItemInt(dialog, IDC_BU_DISK, currentDisk > 0 ? currentDisk : 1, FALSE);
  EnableWindow(GetDlgItem(dialog, IDC_BU_RESET_DISK), TRUE);
}

// Clears the display but not currentDisk, so the number is back when splitting is switched on
// again.
void hide_disk_number(HWND dialog) {
  SetDlgItemText(dialog, IDC_BU_DISK, "");
  EnableWindow(GetDlgItem(dialog, IDC_BU_RESET_DISK), FALSE);
}

// The question the navigator asks when a single file is chosen.
void prepare_navigator_question() {
  std::snprintf(navigateQuestion, sizeof navigateQuestion, "%s%s%s", "Do you wish to ", "backup",
                " the files with only this extension (i.e. *.ext) or only this file?");
}

void strip_line_end(char* line) {
  std::size_t n = std::strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
}

// Reads an optional stamp line, then the destination, then one source per line up to the end.
// Without the file the dialog simply keeps its empty list and destination.
void load_settings(HWND dialog) {
  char path[PATH_SIZE];
  if (!program_file_path(path, "vorlanel.cfg")) return;
  dos::FILE* file = dos::fopen(path, "rt");
  if (file == nullptr) return;
  char line[PATH_SIZE];
  bool have = dos::fgets(line, sizeof line, file) != nullptr;
  // A first line beginning with '$' is the stamp, so the destination is on the next one.
  if (have && line[0] == '$') have = dos::fgets(line, sizeof line, file) != nullptr;
  if (have) {
    strip_line_end(line);
    SetDlgItemText(dialog, IDC_BU_DESTINATION, line);
    while (dos::fgets(line, sizeof line, file) != nullptr) {
      strip_line_end(line);
      list(dialog, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    }
  }
  dos::fclose(file);
}

// Writes the stamp line (kept as it was), the destination and the sources.
// The new file is written completely under another name before it takes
// the place of the old one, so that a failed write never loses the list.
bool save_settings(HWND dialog) {
  char stamp[STAMP_TEXT_SIZE] = "";
  bool has_stamp = read_backup_stamp(stamp) == 1;
  char path[PATH_SIZE];
  char temp[PATH_SIZE];
  char kept[PATH_SIZE];
  if (!program_file_path(path, "vorlanel.cfg") || !program_file_path(temp, "VORLANEL.$$$") ||
      !program_file_path(kept, "VORLANEL.BAK")) {
    return false;
  }
  dos::FILE* file = dos::fopen(temp, "wt");
  if (file == nullptr) file = dos::fopen(temp, "w+t");
  if (file == nullptr) return false;
  bool written = true;
  // No line end is written here: the stamp has to bring its own, or the destination would join its
  // line and be skipped by load_settings.
  if (has_stamp) written = dos::fprintf(file, "$%s", stamp) >= 0;
  PathText destination;
  GetDlgItemText(dialog, IDC_BU_DESTINATION, destination.chars, static_cast<int>(sizeof destination.chars));
  written = written && dos::fprintf(file, "%s\n", destination.c_str()) >= 0;
  LRESULT count = list(dialog, LB_GETCOUNT);
  for (LRESULT i = 0; i < count && written; ++i) {
    char entry[256] = "";
    // LB_GETTEXT takes no buffer size, so the length is asked first: 255 characters and the
    // terminator just fit.
    if (list(dialog, LB_GETTEXTLEN, static_cast<WPARAM>(i)) >= static_cast<LRESULT>(sizeof entry)) continue;
    list(dialog, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
    written = dos::fprintf(file, "%s\n", entry) >= 0;
  }
  // Buffered text may fail to reach the disk as late as the close, so its result counts too.
  if (dos::fclose(file) != 0) written = false;
  if (!written) {
    dos::remove(temp);
    return false;
  }
  return replace_file(temp, path, kept) == 1;
}

// Opens VRSTSRC on text; true with sourceResult not empty when the entry is
// to change.
bool define_source(HWND dialog, const char* text) {
  sourceEntry.copy(text);
  // Cleared before the dialog opens, so that Cancel, or a dialog that could not be opened, reads
  // as no change.
  sourceResult.clear();
  DialogBox(hInstance, "VRSTSRC", dialog, SOURCEDEF);
  return !sourceResult.empty();
}

void add_source(HWND dialog) {
  if (define_source(dialog, "")) list(dialog, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(sourceResult.c_str()));
}

// Works on exactly one selected entry; none or several give a message and leave the list alone.
void edit_source(HWND dialog) {
  LRESULT selected = list(dialog, LB_GETSELCOUNT);
  if (selected <= 0) {
    tell(dialog, STR_NO_SELECTION_EDIT, MB_OK);
    return;
  }
  if (selected > 1) {
    tell(dialog, STR_ONE_FOR_EDITING, MB_OK);
    return;
  }
  int index = 0;
  list(dialog, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&index));
  char entry[256] = "";
  if (list(dialog, LB_GETTEXTLEN, index) >= static_cast<LRESULT>(sizeof entry)) return;
  list(dialog, LB_GETTEXT, index, reinterpret_cast<LPARAM>(entry));
  // Cuts the entry to what a PathText can hold before it goes to the editor.
  entry[PathText::capacity] = 0;
  if (!define_source(dialog, entry)) return;
  // A list box has no message to change a string in place. Inserting at the same index keeps the
  // entry's position, and with it the order in which save_settings writes the sources.
  list(dialog, LB_DELETESTRING, index);
  list(dialog, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(sourceResult.c_str()));
}

void delete_sources(HWND dialog) {
  int selected[MAX_SOURCES];
  LRESULT count = list(dialog, LB_GETSELITEMS, MAX_SOURCES, reinterpret_cast<LPARAM>(selected));
  if (count <= 0) {
    tell(dialog, STR_NO_SELECTION_DELETE, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // From the last to the first, so that the indexes still to go stay valid.
  for (LRESULT i = count; i-- > 0;) list(dialog, LB_DELETESTRING, selected[i]);
}

// An empty field goes straight to the navigator. A typed path has to pass the check first; if it
// fails, the command ends with the field unchanged.
void choose_destination(HWND dialog) {
  PathText typed;
  read_field(dialog, IDC_BU_DESTINATION, typed);
  std::snprintf(verbBuffer, sizeof verbBuffer, "%s", load_string(STR_DESTINATION, 0));
  if (!typed.empty() && check_path(dialog, typed.c_str(), DESTINATION_CHECK) != PATH_OK) return;
  prepare_navigator_question();
  navigatePath.copy(typed.c_str());
  navigateWholeDirectory = 1;
  navigateNoFiles = 1;
  navigate(dialog);
  // These flags are shared with other users of the navigator, so they go back to 0 as soon as it
  // returns.
  navigateWholeDirectory = 0;
  navigateNoFiles = 0;
  if (navigatePath.empty()) return;
  // Keeps only the directory: C:\DATA\*.* becomes C:\DATA. C:\*.* is cut to C:, which would mean
  // the drive's current directory, so the next step gives it its backslash back.
  char* last = std::strrchr(navigatePath.chars, '\\');
  if (last != nullptr) *last = 0;
  if (navigatePath.length() == 2 && navigatePath.chars[1] == ':') navigatePath.append('\\');
  SetDlgItemText(dialog, IDC_BU_DESTINATION, navigatePath.c_str());
  caret_to_start(dialog, IDC_BU_DESTINATION);
}

void open_dialog(HWND dialog) {
  statusWindow = nullptr;
  hide_disk_number(dialog);
  CheckRadioButton(dialog, IDC_BU_INCREMENTAL, IDC_BU_FULL, IDC_BU_INCREMENTAL);
  CheckDlgButton(dialog, IDC_BU_FULL, BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_BU_SUBDIRECTORIES, BST_CHECKED);
  CheckDlgButton(dialog, IDC_BU_RECREATE, BST_CHECKED);
  load_settings(dialog);
  SetFocus(GetDlgItem(dialog, IDC_BU_SOURCES));
}

// The rules between Compress, Split Files and Recreate Directory Tree.
void option_clicked(HWND dialog, int id) {
  switch (id) {
    case IDC_BU_COMPRESS:
      if (checked(dialog, IDC_BU_COMPRESS)) {
        CheckDlgButton(dialog, IDC_BU_SPLIT, BST_CHECKED);
        // CheckDlgButton sends no BN_CLICKED, so the Split Files case does not run by itself and
        // the disk number must be shown from here.
        show_disk_number(dialog);
      }
      break;
    case IDC_BU_SPLIT:
      if (checked(dialog, IDC_BU_SPLIT)) {
        show_disk_number(dialog);
      } else if (checked(dialog, IDC_BU_COMPRESS)) {
        // Split Files cannot go off while Compress is on. The box is checked again before the
        // message opens, so the dialog behind it already shows the final state.
        MessageBeep(0);
        CheckDlgButton(dialog, IDC_BU_SPLIT, BST_CHECKED);
        tell(dialog, STR_NEEDED_WITH_COMPRESS, MB_OK, false);
      } else {
        hide_disk_number(dialog);
      }
      break;
    case IDC_BU_RECREATE:
      // Only switching Recreate on is refused, by taking the check off again; switching it off is
      // free.
      if (checked(dialog, IDC_BU_RECREATE) && checked(dialog, IDC_BU_COMPRESS)) {
        MessageBeep(0);
        CheckDlgButton(dialog, IDC_BU_RECREATE, BST_UNCHECKED);
        tell(dialog, STR_NEEDED_WITH_COMPRESS, MB_OK, false);
      }
      break;
    default:
      break;
  }
}

}  // namespace

BOOL CALLBACK START_BU(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      open_dialog(dialog);
      // FALSE keeps the focus that open_dialog has set; TRUE would let the dialog manager choose
      // it.
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_BU_START:
          backup_run(dialog);
          return TRUE;
        case IDC_BU_PREVIEW:
          backup_preview(dialog);
          return TRUE;
        case IDC_BU_OK:
          // After a failed save the dialog stays open, so the edited list is still there for
          // another try.
          if (!save_settings(dialog)) {
            MessageBox(dialog, "Vorlanel file creation failed", nullptr, MB_OK);
            return TRUE;
          }
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDC_CANCEL:
        case IDCANCEL:  // Escape
          // Nothing is saved on this way out: changes to the destination and the list are dropped.
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_BU_HELP:
          open_help_topic(dialog, HELP_CONTEXT_BACKUP);
          return TRUE;
        case IDC_BU_ADD:
          add_source(dialog);
          return TRUE;
        case IDC_BU_EDIT:
          edit_source(dialog);
          return TRUE;
        case IDC_BU_DELETE:
          delete_sources(dialog);
          return TRUE;
        case IDC_BU_SELECT_ALL:
        case IDC_BU_UNSELECT_ALL:
          // An index of -1 applies the selection to every entry; the comparison gives 1 to select
          // and 0 to unselect.
          list(dialog, LB_SETSEL, LOWORD(wParam) == IDC_BU_SELECT_ALL, -1);
          return TRUE;
        case IDC_BU_DEFINE_EXCLUSIONS:
          edit_exclusions(dialog);
          return TRUE;
        case IDC_BU_DESTINATION_BUTTON:
          choose_destination(dialog);
          return TRUE;
        case IDC_BU_RESET_DISK:
          // The 1 is written directly, in agreement with show_disk_number, which also shows a
          // currentDisk of 0 as 1.
          currentDisk = 0;
          SetDlgItemInt(dialog, IDC_BU_DISK, 1, FALSE);
          return TRUE;
        case IDC_BU_COMPRESS:
        case IDC_BU_SPLIT:
        case IDC_BU_RECREATE:
          // The rules answer clicks alone; other notifications from these boxes change no option.
          if (HIWORD(wParam) != BN_CLICKED) return FALSE;
          option_clicked(dialog, LOWORD(wParam));
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

BOOL CALLBACK SOURCEDEF(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemText(dialog, IDC_SRC_PATH, sourceEntry.c_str());
      // Selects the whole text, so that typing replaces the old entry at once.
      SendDlgItemMessage(dialog, IDC_SRC_PATH, EM_SETSEL, 0, -1);
      SetFocus(GetDlgItem(dialog, IDC_SRC_PATH));
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_SRC_OK: {
          PathText text;
          GetDlgItemText(dialog, IDC_SRC_PATH, text.chars, static_cast<int>(sizeof text.chars));
          // A network path stays as typed: the run connects it when it backs
          // it up. The check connects it for as long as it looks behind the
          // share.
          verbBuffer[0] = 0;
          // A path that fails the check leaves the dialog open for correction, and sourceResult
          // stays empty.
          if (check_path(dialog, text.c_str(), SOURCE_CHECK) != PATH_OK) return TRUE;
          sourceResult = text;
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case IDC_CANCEL:
        case IDCANCEL:  // Escape
          sourceResult.clear();
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_SRC_HELP:
          open_help_topic(dialog, HELP_CONTEXT_BACKUP_SOURCE);
          return TRUE;
        case IDC_SRC_BUTTON: {
          PathText typed;
          read_field(dialog, IDC_SRC_PATH, typed);
          std::snprintf(verbBuffer, sizeof verbBuffer, "%s", load_string(STR_SOURCE, 0));
          if (!typed.empty() && check_path(dialog, typed.c_str(), SOURCE_CHECK) != PATH_OK) return TRUE;
          prepare_navigator_question();
          navigatePath.copy(typed.c_str());
          // Both flags are off here, unlike for a destination: a source may name files, so the
          // last part of the chosen path is kept as well.
          navigateWholeDirectory = 0;
          navigateNoFiles = 0;
          // Browsing only fills the field. Nothing reaches sourceResult until OK has checked the
          // text again.
          navigate(dialog);
          if (!navigatePath.empty()) {
            PathText chosen;
            // When the copy is refused, the field keeps the text it had.
            if (chosen.copy(navigatePath.c_str())) {
              SetDlgItemText(dialog, IDC_SRC_PATH, chosen.c_str());
              caret_to_start(dialog, IDC_SRC_PATH);
            }
          }
          return TRUE;
        }
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

// The dialog's result is not passed on; a run may have taken place whether the dialog was left by
// OK or Cancel.
void open_backup_dialog(HWND main_window) { DialogBox(hInstance, "VRSTRTBU", main_window, START_BU); }
