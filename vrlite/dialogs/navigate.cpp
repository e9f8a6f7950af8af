// The Navigate dialog DIRVIEW (procedure VIEWDIR) and its question PASTE
// (procedure PASTEDLG).
//
// The dialog lists the files of `directorySpec` + `filePattern` and that
// directory's subdirectories and the drives, through the platform's directory
// listing, which also makes the listed directory current. The pattern, the
// extension last chosen and the directory stay from one use to the next. A
// network start path is connected to a free drive letter while the dialog is
// open; the chosen path is then given back in network form.
#include "vrlite/dialogs/navigate.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/fs/network.h"
#include "vrlite/resources/vrlite_ids.h"

Text<128> navigatePath;
char navigateQuestion[256];
short navigateWholeDirectory = 0;
short navigateNoFiles = 0;

namespace {

// Kept between uses of the dialog.
Text<13> filePattern = {"*.*"};
Text<6> extensionFilter = {".*"};
Text<128> directorySpec;  // "C:\DATA\": the directory the lists show
char savedDrive = 'C';    // the current drive when the dialog opened
int pasteAnswer = 1;      // 1 Filename, 2 Extension
Text<128> navigateConnection;  // the drive path this use connected, or empty
Text<128> startPath;           // the start path as the caller gave it

constexpr unsigned ANY_ENTRY = dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_SUBDIR;
constexpr UINT FILE_LISTING = DDL_READWRITE;
constexpr UINT DIRECTORY_LISTING = DDL_EXCLUSIVE | DDL_DIRECTORY | DDL_DRIVES;

bool has_wildcard(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

char drive_letter(int drive) { return static_cast<char>('A' + drive - 1); }

// The part of a path after its last backslash (all of it when it has none).
const char* last_name(const char* path) {
  const char* backslash = std::strrchr(path, '\\');
  return backslash != nullptr ? backslash + 1 : path;
}

// "C:\DIR\NAME.EXT" becomes "C:\DIR\*.EXT": every file with that extension.
void to_extension_pattern(Text<128>& path) {
  const char* name = last_name(path.c_str());
  const char* point = std::strrchr(name, '.');
  if (point == nullptr) return;
  Text<128> pattern;
  pattern.copy(path.c_str());
  pattern.truncate(static_cast<std::size_t>(name - path.c_str()));
  if (pattern.append('*') && pattern.append(point)) path = pattern;
}

// Splits spec after its last ':' or '\': the directory part keeps that
// character; without either the directory part is empty.
void split_spec(const char* spec, Text<128>& directory, Text<128>& pattern) {
  const char* cut = nullptr;
  for (const char* p = spec; *p != 0; ++p) {
    if (*p == ':' || *p == '\\') cut = p;
  }
  directory.clear();
  if (cut == nullptr) {
    pattern.copy(spec);
    return;
  }
  pattern.copy(cut + 1);
  directory.copy(spec);
  directory.truncate(static_cast<std::size_t>(cut + 1 - spec));
}

// A pattern with a fixed extension (".TXT") makes that the extension filter.
void take_extension(const char* pattern) {
  const char* point = std::strchr(pattern, '.');
  if (point != nullptr && !has_wildcard(point)) extensionFilter.copy(point);
}

bool is_current_connection(HWND dialog) {
  if (navigateConnection.empty()) return false;
  char shown[PATH_SIZE] = "";
  GetDlgItemText(dialog, IDC_NAV_DIRECTORY, shown, sizeof shown);
  return std::toupper(static_cast<unsigned char>(shown[0])) == navigateConnection.chars[0];
}

// The current directory of the current drive, with a trailing backslash.
bool current_directory(Text<128>& out) {
  char cwd[PATH_SIZE] = "";
  if (dos::_getcwd(cwd, sizeof cwd) == nullptr) return false;
  out.copy(cwd);
  if (out.chars[out.length() - 1] != '\\') out.append('\\');
  return true;
}

// Lists directorySpec + filePattern into both lists. When the directory
// cannot be listed (no diskette in the drive, a directory gone), the lists,
// the current directory and the dialog's state stay as they were.
bool refresh_lists(HWND dialog) {
  Text<128> before;
  bool had_before = current_directory(before);
  Text<128> spec;
  spec.copy(directorySpec.c_str());
  if (!spec.append(filePattern.c_str())) return false;
  // The first listing makes the directory current and leaves only the
  // pattern in spec, so that the second lists the same directory.
  if (!DlgDirList(dialog, spec.chars, IDC_NAV_FILES, 0, FILE_LISTING) ||
      !DlgDirList(dialog, spec.chars, IDC_NAV_DIRECTORIES, IDC_NAV_DIRECTORY, DIRECTORY_LISTING)) {
    if (had_before) {
      dos::_chdrive(before.chars[0] - 'A' + 1);
      dos::_chdir(before.c_str());
    }
    return false;
  }
  // From here on the lists show the current directory: keep it as the
  // listed directory, so that a relative step ("..\") is not taken twice.
  current_directory(directorySpec);
  if (is_current_connection(dialog)) {
    char label[STRING_SLOT_SIZE];
    std::snprintf(label, sizeof label, "%s%s", load_string(54, 0), connectedShare.c_str());
    SetDlgItemText(dialog, IDC_NAV_NETWORK, label);
  } else {
    SetDlgItemText(dialog, IDC_NAV_NETWORK, "");
  }
  SetDlgItemText(dialog, IDC_NAV_FILENAME, filePattern.c_str());
  return true;
}

// A pattern or a path with a pattern from the Filename field: list it.
void apply_pattern(HWND dialog, const char* text) {
  Text<128> directory, pattern;
  split_spec(text, directory, pattern);
  Text<13> old_pattern = filePattern;
  Text<128> old_directory = directorySpec;
  if (!filePattern.copy(pattern.c_str()) ||
      (!directory.empty() && !directorySpec.copy(directory.c_str())) || !refresh_lists(dialog)) {
    filePattern = old_pattern;
    directorySpec = old_directory;
    MessageBeep(0);
    return;
  }
  take_extension(filePattern.c_str());
}

// Whether anything answers to path: an entry of that name or pattern, or,
// for a pattern that nothing matches, the directory it is looked for in (an
// empty diskette, a directory without files of that kind).
bool path_exists(const char* path) {
  dos::find_t found{};
  if (dos::_dos_findfirst(path, ANY_ENTRY, &found) == 0) return true;
  Text<128> directory, pattern;
  split_spec(path, directory, pattern);
  if (!has_wildcard(pattern.c_str())) return false;
  if (directory.empty()) return true;  // the current directory
  std::size_t length = directory.length();
  if (length <= 3 && directory.chars[1] == ':') {
    dos::diskfree_t space{};
    return dos::_dos_getdiskfree(static_cast<unsigned>(std::toupper(directory.chars[0]) - 'A' + 1), &space) == 0;
  }
  if (directory.chars[length - 1] == '\\') directory.truncate(length - 1);
  unsigned attributes = 0;
  return dos::_dos_getfileattr(directory.c_str(), &attributes) == 0 && (attributes & dos::_A_SUBDIR) != 0;
}

void close_navigate(HWND dialog) {
  dos::_chdrive(savedDrive - 'A' + 1);
  if (!navigateConnection.empty()) {
    disconnect_network_path(dialog, navigateConnection.chars, startPath.c_str());
    navigateConnection.clear();
  }
  EndDialog(dialog, 1);
}

// A start path naming an existing directory or a file without extension
// gets its pattern; a root or a path ending in a backslash gets "*.*".
void complete_start_path() {
  std::size_t length = navigatePath.length();
  if (length <= 3 || navigatePath.chars[length - 1] == '\\') {
    navigatePath.append("*.*");
    return;
  }
  if (has_wildcard(navigatePath.c_str())) return;
  dos::find_t found{};
  if (dos::_dos_findfirst(navigatePath.c_str(), ANY_ENTRY, &found) != 0 || (found.attrib & dos::_A_VOLID)) return;
  if (found.attrib & dos::_A_SUBDIR) {
    navigatePath.append("\\*.*");
  } else if (std::strchr(last_name(navigatePath.c_str()), '.') == nullptr) {
    navigatePath.append(".*");
  }
}

// A start path without wildcards becomes a pattern: the extension of its
// file, or "*.*" behind it.
void make_start_pattern() {
  if (has_wildcard(navigatePath.c_str())) return;
  if (std::strchr(navigatePath.c_str(), '\\') != nullptr) {
    if (std::strchr(last_name(navigatePath.c_str()), '.') != nullptr) {
      to_extension_pattern(navigatePath);
    } else {
      navigatePath.append("*.*");
    }
    return;
  }
  Text<128> rooted;
  const char root[4] = {savedDrive, ':', '\\', 0};
  rooted.copy(root);
  if (navigatePath.chars[0] == '.') rooted.append('*');
  if (rooted.append(navigatePath.c_str())) navigatePath = rooted;
}

// Answers FALSE when it has set the focus itself.
BOOL init_navigate(HWND dialog) {
  int drive = dos::_getdrive();
  savedDrive = drive >= 1 && drive <= 26 ? drive_letter(drive) : 'C';
  startPath = navigatePath;
  navigateConnection.clear();
  if (navigatePath.empty()) {
    filePattern.copy("*.*");
    extensionFilter.copy(".*");
    const char root[4] = {savedDrive, ':', '\\', 0};
    directorySpec.copy(root);
  } else {
    if (is_network_path(navigatePath.c_str())) {
      const char* connection = connect_network_path(dialog, navigatePath.c_str());
      if (connection == nullptr) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      navigatePath.copy(connection);
      navigateConnection.copy(connection);
    }
    complete_start_path();
    if (!path_exists(navigatePath.c_str())) {
      char question[STRING_SLOT_SIZE];
      std::snprintf(question, sizeof question, "%s%s%s", load_string(52, 0), startPath.c_str(), load_string(53, 1));
      MessageBeep(0);
      int answer = MessageBox(dialog, question, "Vorlane Lite", MB_YESNO | MB_ICONINFORMATION);
      if (!navigateConnection.empty()) {
        disconnect_network_path(dialog, navigateConnection.chars, startPath.c_str());
        navigateConnection.clear();
      }
      if (answer != IDYES) {
        navigatePath.clear();
        close_navigate(dialog);
        return TRUE;
      }
      const char root[7] = {savedDrive, ':', '\\', '*', '.', '*', 0};
      navigatePath.copy(root);
    }
    make_start_pattern();
    Text<128> directory, pattern;
    split_spec(navigatePath.c_str(), directory, pattern);
    SetDlgItemText(dialog, IDC_NAV_FILENAME, pattern.c_str());
    if (!filePattern.copy(pattern.c_str())) filePattern.copy("*.*");
    if (!directory.empty()) directorySpec.copy(directory.c_str());
    take_extension(filePattern.c_str());
  }
  if (navigateNoFiles) EnableWindow(GetDlgItem(dialog, IDC_NAV_FILES), FALSE);
  if (!refresh_lists(dialog)) {
    // The directory kept from the last use is gone: start at the root.
    const char root[4] = {savedDrive, ':', '\\', 0};
    directorySpec.copy(root);
    refresh_lists(dialog);
  }
  if (navigateWholeDirectory) {
    SetFocus(GetDlgItem(dialog, IDC_NAV_OK));
  } else {
    SendDlgItemMessage(dialog, IDC_NAV_FILENAME, EM_SETSEL, 0, -1);
    SetFocus(GetDlgItem(dialog, IDC_NAV_FILENAME));
  }
  return FALSE;
}

void read_filename(HWND dialog, Text<128>& out) {
  GetDlgItemText(dialog, IDC_NAV_FILENAME, out.chars, sizeof out.chars);
}

void on_ok(HWND dialog) {
  if (SendDlgItemMessage(dialog, IDC_NAV_DIRECTORIES, LB_GETCURSEL, 0, 0) != LB_ERR) {
    read_filename(dialog, navigatePath);
    if (has_wildcard(navigatePath.c_str())) {
      apply_pattern(dialog, navigatePath.c_str());
      return;
    }
  }
  Text<128> name;
  if (navigateWholeDirectory) {
    name.copy("*.*");
  } else {
    read_filename(dialog, name);
  }
  Text<128> chosen;
  current_directory(chosen);
  if (!chosen.append(name.c_str())) {
    MessageBeep(0);
    return;
  }
  std::size_t length = chosen.length();
  if (length > 3 && chosen.chars[length - 1] == '\\') chosen.truncate(length - 1);
  navigatePath = chosen;
  if (!name.empty() && SendDlgItemMessage(dialog, IDC_NAV_FILENAME, EM_GETMODIFY, 0, 0)) {
    // Typed by the user: a pattern is listed; a plain name must be chosen from the list.
    if (has_wildcard(navigatePath.c_str())) apply_pattern(dialog, navigatePath.c_str());
    return;
  }
  if (!has_wildcard(navigatePath.c_str()) && std::strchr(last_name(navigatePath.c_str()), '.') != nullptr) {
    DialogBox(hInstance, "PASTE", dialog, PASTEDLG);
    if (pasteAnswer == 2) to_extension_pattern(navigatePath);
  }
  if (is_current_connection(dialog)) {
    Text<128> network;
    network.copy(connectedShare.c_str());
    if (network.append(navigatePath.c_str() + 2)) navigatePath = network;
  }
  close_navigate(dialog);
}

void on_directory_selected(HWND dialog) {
  char selected[128] = "";
  if (DlgDirSelectEx(dialog, selected, sizeof selected - 4, IDC_NAV_DIRECTORIES)) {
    std::strcat(selected, "*.*");
  }
  SetDlgItemText(dialog, IDC_NAV_FILENAME, selected);
  SendDlgItemMessage(dialog, IDC_NAV_FILENAME, EM_SETSEL, 0, -1);
}

void on_file_selected(HWND dialog) {
  char selected[128] = "";
  DlgDirSelectEx(dialog, selected, sizeof selected, IDC_NAV_FILES);
  SetDlgItemText(dialog, IDC_NAV_FILENAME, selected);
  SendDlgItemMessage(dialog, IDC_NAV_FILENAME, EM_SETSEL, 0, -1);
}

}  // namespace

void navigate(HWND owner) { DialogBox(hInstance, "DIRVIEW", owner, VIEWDIR); }

BOOL CALLBACK VIEWDIR(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return init_navigate(dialog);
    case WM_COMMAND: {
      WORD code = HIWORD(wParam);
      switch (LOWORD(wParam)) {
        case IDC_NAV_DIRECTORIES:
          if (code == LBN_SELCHANGE) on_directory_selected(dialog);
          if (code == LBN_DBLCLK) {
            read_filename(dialog, navigatePath);
            if (has_wildcard(navigatePath.c_str())) apply_pattern(dialog, navigatePath.c_str());
          }
          return TRUE;
        case IDC_NAV_FILES:
          if (code == LBN_SELCHANGE) on_file_selected(dialog);
          if (code == LBN_DBLCLK) on_ok(dialog);
          return TRUE;
        case IDC_NAV_OK:
          on_ok(dialog);
          return TRUE;
        case IDC_NAV_CANCEL:
        case IDCANCEL:  // Escape
          navigatePath.clear();
          close_navigate(dialog);
          return TRUE;
        case IDC_NAV_HELP:
          open_help_topic(dialog, HELP_CONTEXT_NAVIGATE);
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

BOOL CALLBACK PASTEDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemText(dialog, IDC_PASTE_QUESTION, navigateQuestion);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_PASTE_FILENAME || LOWORD(wParam) == IDC_PASTE_EXTENSION) {
        pasteAnswer = LOWORD(wParam) == IDC_PASTE_FILENAME ? 1 : 2;
        EndDialog(dialog, pasteAnswer);
      }
      // Escape does nothing: one of the two answers must be chosen.
      return TRUE;
    default:
      return FALSE;
  }
}
