// Directory listings in list boxes: LB_DIR, DlgDirList and DlgDirSelect.
//
// Entries as Windows 3.x shows them: file names in lower case, directories
// as "[name]" (".." included, "." not), drives as "[-a-]". Directories are
// listed whatever the pattern, so that a listing of "*.TXT" can still be left.
// DlgDirSelect gives names back in the upper case of DOS.
#include <cctype>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/win/internal.h"

namespace win::detail {

namespace {

bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Adds the entries of one search that `take` accepts; returns false when the
// directory is not there.
template <typename Take>
bool add_found(HWND list, const std::string& pattern, unsigned mask, Take take, int* last) {
  dos::find_t f{};
  unsigned rc = dos::_dos_findfirst(pattern.c_str(), mask, &f);
  if (rc == dos::ERROR_NO_MORE_FILES || rc == dos::ERROR_FILE_NOT_FOUND) return true;
  if (rc != 0) return false;
  do {
    std::string name = f.name;
    auto attributes = static_cast<unsigned char>(f.attrib);
    if ((attributes & dos::_A_VOLID) || name == "." || !take(attributes)) continue;
    name = (attributes & dos::_A_SUBDIR) ? "[" + lower(name) + "]" : lower(name);
    *last = static_cast<int>(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())));
  } while (dos::_dos_findnext(&f) == 0);
  return true;
}

}  // namespace

int dir_list(HWND list, UINT attributes, const char* path_spec) {
  std::string s = path_spec && *path_spec ? path_spec : "*.*";
  int last = 0;  // an empty listing is no error
  unsigned hidden = attributes & (DDL_HIDDEN | DDL_SYSTEM);
  unsigned file_bits = attributes & (DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE);
  bool exclusive = (attributes & DDL_EXCLUSIVE) != 0;
  // Files: every ordinary one (hidden and system ones when asked for); with
  // DDL_EXCLUSIVE only those that have one of the attributes asked for.
  auto take_file = [&](unsigned a) {
    if (a & dos::_A_SUBDIR) return false;
    return exclusive ? (a & file_bits) != 0 : true;
  };
  if ((!exclusive || file_bits) && !add_found(list, s, hidden, take_file, &last)) return static_cast<int>(LB_ERR);
  if (attributes & DDL_DIRECTORY) {
    std::size_t cut = s.find_last_of("\\:");
    std::string all = (cut == std::string::npos ? std::string() : s.substr(0, cut + 1)) + "*.*";
    auto take_dir = [](unsigned a) { return (a & dos::_A_SUBDIR) != 0; };
    if (!add_found(list, all, hidden | dos::_A_SUBDIR, take_dir, &last)) return static_cast<int>(LB_ERR);
  }
  if (attributes & DDL_DRIVES) {
    for (unsigned d = 1; d <= 26; ++d) {
      bool remote = false;
      if (dos::probe_drive(d, &remote) != 0) continue;
      char name[6] = {'[', '-', static_cast<char>('a' + d - 1), '-', ']', 0};
      last = static_cast<int>(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name)));
    }
  }
  return last;
}

}  // namespace win::detail

using namespace win::detail;

int DlgDirList(HWND dialog, LPSTR path_spec, int id_list, int id_static, UINT attributes) {
  std::string s = path_spec && *path_spec ? path_spec : "*.*";
  std::string directory, pattern = s;
  std::size_t cut = s.find_last_of("\\:");
  if (cut != std::string::npos) {
    directory = s.substr(0, cut + 1);
    pattern = s.substr(cut + 1);
  }
  // A path naming a directory lists that directory's "*.*".
  if (!has_wildcard(s)) {
    unsigned attr = 0;
    if (dos::_dos_getfileattr(s.c_str(), &attr) == 0 && (attr & dos::_A_SUBDIR)) {
      directory = s;
      if (directory.back() != '\\' && directory.back() != ':') directory += '\\';
      pattern = "*.*";
    }
  }
  if (pattern.empty()) pattern = "*.*";
  if (!directory.empty()) {
    if (directory.size() >= 2 && directory[1] == ':') {
      int drive = std::toupper(static_cast<unsigned char>(directory[0])) - 'A' + 1;
      if (dos::_chdrive(drive) != 0) return 0;
    }
    std::string dir = directory;
    if (dir.size() > 1 && dir.back() == '\\' && !(dir.size() == 3 && dir[1] == ':')) dir.pop_back();
    if (!(dir.size() == 2 && dir[1] == ':') && dos::_chdir(dir.c_str()) != 0) return 0;
  }
  if (path_spec) std::memmove(path_spec, pattern.c_str(), pattern.size() + 1);
  if (id_list) {
    HWND list = GetDlgItem(dialog, id_list);
    if (!list) return 0;
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    if (SendMessage(list, LB_DIR, attributes, reinterpret_cast<LPARAM>(pattern.c_str())) == LB_ERR) return 0;
  }
  if (id_static) {
    char cwd[144] = "";
    if (dos::_getcwd(cwd, sizeof cwd)) {
      std::string shown = lower(cwd);
      SetDlgItemText(dialog, id_static, shown.c_str());
    }
  }
  return TRUE;
}

BOOL DlgDirSelectEx(HWND dialog, LPSTR buffer, int size, int id_list) {
  if (!buffer || size <= 0) return FALSE;
  HWND list = GetDlgItem(dialog, id_list);
  if (!list) return FALSE;
  int index = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
  if (index < 0) return FALSE;
  int len = static_cast<int>(SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0));
  if (len < 0) return FALSE;
  std::string item(static_cast<std::size_t>(len) + 1, '\0');
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item.data()));
  item.resize(static_cast<std::size_t>(len));
  std::string out;
  BOOL special = FALSE;
  if (item.size() == 5 && item[0] == '[' && item[1] == '-' && item[3] == '-' && item[4] == ']') {
    out = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(item[2])))) + ":";
    special = TRUE;
  } else if (item.size() >= 2 && item.front() == '[' && item.back() == ']') {
    out = upper(item.substr(1, item.size() - 2)) + "\\";
    special = TRUE;
  } else {
    out = upper(item);
  }
  copy_text(out, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer));
  return special;
}

BOOL DlgDirSelect(HWND dialog, LPSTR buffer, int id_list) { return DlgDirSelectEx(dialog, buffer, 128, id_list); }
