// Where Program Manager keeps its groups: PROGMAN.INI in the Windows directory
// ([Settings] Window, [Groups] GroupN = the group files) and one group file a
// group, a text file of our own:
//
//   [Group]            Name = Accessories   Show = 1
//   [Item]             Command = C:\APP\APP.EXE   Title = The App
//                      Icon = C:\APP\APP.EXE      Index = 0
//   [Item] ...         one section an item, in their order
//
// A group file that cannot be read, or that holds no group name, is passed
// over; values are cut to the lengths Program Manager takes.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/shell/progman/progman.h"
#include "platform/win/windows.h"

namespace shell::detail {
namespace {

const char* const ini = "PROGMAN.INI";

std::string windows_directory() {
  char dir[144] = "";
  GetWindowsDirectory(dir, sizeof dir);
  std::string d = dir;
  if (!d.empty() && d.back() != '\\') d += '\\';
  return d;
}

std::string trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r\n");
  std::size_t b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool read_group(const std::string& path, ProgramGroup& out) {
  dos::FILE* f = dos::fopen(path.c_str(), "rt");
  if (!f) return false;
  out = ProgramGroup{};
  out.file = path;
  std::string section;
  char buffer[512];
  while (dos::fgets(buffer, sizeof buffer, f)) {
    std::string line = trimmed(buffer);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      for (char& c : section) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (section == "item" && out.items.size() < static_cast<std::size_t>(max_items)) out.items.emplace_back();
      continue;
    }
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = trimmed(line.substr(0, eq));
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = trimmed(line.substr(eq + 1));
    if (section == "group") {
      if (key == "name") out.name = value.substr(0, max_name);
      if (key == "show") out.show = std::atoi(value.c_str());
    } else if (section == "item" && !out.items.empty()) {
      ProgramItem& item = out.items.back();
      if (key == "command") item.command = value.substr(0, max_command);
      if (key == "title") item.title = value.substr(0, max_name);
      if (key == "icon") item.icon = value.substr(0, max_command);
      if (key == "index") item.icon_index = std::atoi(value.c_str());
    }
  }
  dos::fclose(f);
  if (out.show < 1 || out.show > 3) out.show = 1;
  return !out.name.empty();
}

bool write_group(const ProgramGroup& g) {
  dos::FILE* f = dos::fopen(g.file.c_str(), "wt");
  if (!f) return false;
  dos::fprintf(f, "[Group]\nName=%s\nShow=%d\n", g.name.c_str(), g.show);
  for (const ProgramItem& item : g.items) {
    dos::fprintf(f, "[Item]\nCommand=%s\nTitle=%s\nIcon=%s\nIndex=%d\n", item.command.c_str(), item.title.c_str(),
                 item.icon.c_str(), item.icon_index);
  }
  return dos::fclose(f) == 0;
}

}  // namespace

ProgmanState load_progman() {
  ProgmanState state;
  char window[64];
  GetPrivateProfileString("Settings", "Window", "", window, sizeof window, ini);
  int l = 0, t = 0, r = 0, b = 0, show = 1;
  if (std::sscanf(window, "%d %d %d %d %d", &l, &t, &r, &b, &show) >= 4 && r > l && b > t) {
    state.window = RECT{l, t, r, b};
    state.window_show = show;
  }
  char keys[2048];
  GetPrivateProfileString("Groups", nullptr, "", keys, sizeof keys, ini);
  for (const char* k = keys; *k && state.groups.size() < static_cast<std::size_t>(max_groups); k += std::strlen(k) + 1) {
    char file[160];
    GetPrivateProfileString("Groups", k, "", file, sizeof file, ini);
    ProgramGroup g;
    if (file[0] && read_group(file, g)) state.groups.push_back(g);
  }
  return state;
}

bool save_progman(const ProgmanState& state) {
  bool ok = WritePrivateProfileString("Groups", nullptr, nullptr, ini) != FALSE;
  int n = 0;
  for (const ProgramGroup& g : state.groups) {
    std::string key = "Group" + std::to_string(++n);
    ok = WritePrivateProfileString("Groups", key.c_str(), g.file.c_str(), ini) && ok;
    ok = write_group(g) && ok;
  }
  return ok;
}

// A group file name for a new group: the letters and digits of its name (at
// most 8), made unique among the groups by a number.
std::string new_group_file(const ProgmanState& state, const std::string& name) {
  std::string base;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) && base.size() < 8)
      base += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (base.empty()) base = "GROUP";
  std::string dir = windows_directory();
  for (int n = 0;; ++n) {
    std::string stem = base;
    if (n > 0) {
      std::string digits = std::to_string(n);
      stem = base.substr(0, 8 - digits.size()) + digits;
    }
    std::string path = dir + stem + ".GRP";
    bool taken = false;
    for (const ProgramGroup& g : state.groups) taken = taken || g.file == path;
    dos::stat_t st;
    if (!taken && dos::_stat(path.c_str(), &st) != 0) return path;
  }
}

}  // namespace shell::detail
