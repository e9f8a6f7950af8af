// Program Manager: its groups and items, kept in the machine's Windows
// directory (PROGMAN.INI and one group file a group), the five commands it
// takes over dynamic data exchange, and its window. Internal to
// platform/shell; the tests use it directly.
#pragma once

#include <string>
#include <vector>

#include "platform/win/wintypes.h"

namespace shell::detail {

inline constexpr const char* progman_class = "Progman";
inline constexpr const char* progman_title = "Program Manager";
inline constexpr const char* group_class = "PMGroup";
inline constexpr int max_groups = 40;
inline constexpr int max_items = 50;       // items of one group
inline constexpr int max_name = 64;        // group names, item titles
inline constexpr int max_command = 127;    // command lines and icon paths

struct ProgramItem {
  std::string command;  // "C:\APP\APP.EXE"
  std::string title;
  std::string icon;     // icon path, "" for the program's own
  int icon_index = 0;
};

struct ProgramGroup {
  std::string name;
  std::string file;     // the group file, "C:\WINDOWS\VORLANE.GRP"
  int show = 1;         // SW_SHOWNORMAL, SW_SHOWMINIMIZED (2), SW_SHOWMAXIMIZED (3)
  std::vector<ProgramItem> items;
};

struct ProgmanState {
  std::vector<ProgramGroup> groups;  // in their order of creation
  int current = -1;                  // the group additem adds to, -1 for none
  RECT window{0, 0, 0, 0};           // PROGMAN.INI [Settings] Window, empty when unset
  int window_show = 1;
};

// Reads PROGMAN.INI and the group files of the Windows directory.
ProgmanState load_progman();
// Writes PROGMAN.INI's [Groups] and every group file; false when a file
// could not be written.
bool save_progman(const ProgmanState& state);

// A group file of the Windows directory for a new group of that name.
std::string new_group_file(const ProgmanState& state, const std::string& name);

// Runs an execute string ("[creategroup(Vorlane)][additem(...)]"): every
// command is checked first; a string with a malformed or unknown command, or
// one that cannot be carried out, changes nothing and answers false.
bool run_commands(ProgmanState& state, const std::string& text, std::string* why = nullptr);

// The running Program Manager of this program run: its window (null when it
// is not running), and the execute strings its DDE server received, in order.
HWND progman_window();
const std::vector<std::string>& received_commands();
// Creates Program Manager's window (or brings it forward); null on failure.
HWND start_progman(int show);
// Program Manager's closing ends the program run's message loop.
void set_quit_on_close(bool quit);
// Forgets the window and the received strings (a new program on this thread).
void reset_progman();
// The group window of a group, by name (null when none).
HWND group_window(const std::string& name);
// Starts the item as a double click would.
bool open_item(const std::string& group, int index);

}  // namespace shell::detail
