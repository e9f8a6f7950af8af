// The execute strings Program Manager takes: one or more bracketed commands,
// "[name(arg, arg, ...)]", an argument in double quotes when it holds commas
// or blanks to keep. The commands:
//
//   creategroup(name[, file])   makes the group or activates it; it becomes
//                               the group additem adds to (the file is ours
//                               to choose: a given one is not used)
//   deletegroup(name)           removes the group and its file
//   showgroup(name, command)    1 normal, 2 minimised, 3 maximised (4-8 as
//                               ShowWindow's commands map to these)
//   additem(command[, title[, icon[, index[, x, y]]]])
//   exitprogman(save)           ends the conversation; groups are always saved
//
// The whole string is checked before anything is done; a malformed string,
// an unknown command or one that cannot be carried out changes nothing.
#include <cctype>
#include <cstdlib>

#include "platform/dos/dos.h"
#include "platform/shell/progman/progman.h"

namespace shell::detail {
namespace {

struct Command {
  std::string name;  // lower case
  std::vector<std::string> args;
};

// Splits the text in one pass, with i as the only cursor, and checks form alone; names and
// argument counts are left to apply. On failure out may already hold the commands before the bad
// one, so the caller must not use it then.
bool parse(const std::string& text, std::vector<Command>& out, std::string& why) {
  std::size_t i = 0, n = text.size();
  auto blanks = [&] {
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  };
  blanks();
  if (i == n) {
    why = "no command";
    return false;
  }
  while (i < n) {
    if (text[i] != '[') {
      why = "a command starts with [";
      return false;
    }
    ++i;
    blanks();
    Command c;
    while (i < n && std::isalpha(static_cast<unsigned char>(text[i])))
      c.name += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i++])));
    if (c.name.empty()) {
      why = "a command has a name";
      return false;
    }
    blanks();
    // The brackets are optional: "[name]" gives no arguments, while "[name()]" gives one empty
    // argument.
    if (i < n && text[i] == '(') {
      ++i;
      for (;;) {
        blanks();
        std::string arg;
        // A quoted argument keeps its commas, brackets and outer blanks. There is no escape, so it
        // cannot hold a quote itself.
        if (i < n && text[i] == '"') {
          ++i;
          while (i < n && text[i] != '"') arg += text[i++];
          if (i == n) {
            why = "a quote is not closed";
            return false;
          }
          ++i;
          blanks();
        } else {
          while (i < n && text[i] != ',' && text[i] != ')' && text[i] != ']' && text[i] != '[') arg += text[i++];
          while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\t')) arg.pop_back();
        }
        // Checked for both kinds of argument, so a line break inside quotes is refused too. The
        // unsigned cast lets bytes from 0x80 up pass where char is signed.
        for (char ch : arg) {
          if (static_cast<unsigned char>(ch) < 0x20) {
            why = "an argument holds a control character";
            return false;
          }
        }
        c.args.push_back(arg);
        if (i < n && text[i] == ',') {
          ++i;
          continue;
        }
        if (i < n && text[i] == ')') {
          ++i;
          break;
        }
        // Reached when an unquoted argument runs into a bracket or the end of the text, or when
        // something other than a comma or ")" follows a closing quote.
        why = "the arguments of " + c.name + " are not closed";
        return false;
      }
      blanks();
    }
    if (i >= n || text[i] != ']') {
      why = "a command ends with ]";
      return false;
    }
    ++i;
    blanks();
    out.push_back(c);
  }
  return true;
}

// Takes digits only, so no sign or blanks. At most six of them keeps atoi far from overflow. out
// is written before the range test, so after a false it may hold a value out of range.
bool number(const std::string& s, int low, int high, int& out) {
  if (s.empty() || s.size() > 6) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  out = std::atoi(s.c_str());
  return out >= low && out <= high;
}

// A name of blanks alone is refused as well.
bool good_name(const std::string& s) {
  return !s.empty() && s.size() <= static_cast<std::size_t>(max_name) && s.find_first_not_of(' ') != std::string::npos;
}

// Compares without regard to case and returns the index of the first match, or -1. An index is
// good only until a group before it is erased.
int find_group(const ProgmanState& state, const std::string& name) {
  for (std::size_t g = 0; g < state.groups.size(); ++g) {
    const std::string& other = state.groups[g].name;
    if (other.size() != name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < name.size() && same; ++k)
      same = std::tolower(static_cast<unsigned char>(other[k])) == std::tolower(static_cast<unsigned char>(name[k]));
    if (same) return static_cast<int>(g);
  }
  return -1;
}

// Gives an item without a title its name: "C:\TOOLS\EDIT.EXE" becomes "EDIT". The cut is at the
// first dot of the last path part.
std::string file_part(const std::string& path) {
  std::size_t at = path.find_last_of("\\/:");
  std::string name = at == std::string::npos ? path : path.substr(at + 1);
  std::size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Carries out one command on s, which run_commands passes as a working copy: a false return may
// therefore follow changes by earlier commands, which are dropped with the copy. Nothing on disk
// is deleted here; the files of deleted groups are gathered in removed_files.
bool apply(ProgmanState& s, const Command& c, std::vector<std::string>& removed_files, std::string& why) {
  const std::vector<std::string>& a = c.args;
  auto count = [&](std::size_t low, std::size_t high) {
    if (a.size() >= low && a.size() <= high) return true;
    why = c.name + " takes " + std::to_string(low) + (low == high ? "" : " to " + std::to_string(high)) + " arguments";
    return false;
  };
  if (c.name == "creategroup") {
    if (!count(1, 2)) return false;
    if (!good_name(a[0])) return why = "a group name has 1 to 64 characters", false;
    // An existing group is not made twice: it is shown as normal and becomes current, its items
    // kept.
    int g = find_group(s, a[0]);
    if (g < 0) {
      if (s.groups.size() >= static_cast<std::size_t>(max_groups)) return why = "too many groups", false;
      ProgramGroup group;
      group.name = a[0];
      group.file = new_group_file(s, a[0]);
      s.groups.push_back(group);
      g = static_cast<int>(s.groups.size()) - 1;
    }
    s.groups[g].show = 1;
    s.current = g;
    return true;
  }
  if (c.name == "deletegroup") {
    if (!count(1, 1)) return false;
    int g = find_group(s, a[0]);
    if (g < 0) return why = "no group " + a[0], false;
    removed_files.push_back(s.groups[g].file);
    s.groups.erase(s.groups.begin() + g);
    // current is an index, so it must follow the erase: with current 2, deleting group 0 makes it
    // 1. Deleting the current group leaves none, and additem is refused until the next
    // creategroup.
    if (s.current == g) s.current = -1;
    else if (s.current > g) --s.current;
    return true;
  }
  if (c.name == "showgroup") {
    if (!count(2, 2)) return false;
    int g = find_group(s, a[0]);
    int command = 0;
    if (g < 0) return why = "no group " + a[0], false;
    if (!number(a[1], 1, 8, command)) return why = "showgroup takes a show command of 1 to 8", false;
    // Indexed by the show command; entry 0 is only a filler, as number has refused 0. Command 7,
    // for one, is kept as 2, minimised.
    static const int shown_as[9] = {0, 1, 2, 3, 1, 1, 2, 2, 1};
    s.groups[g].show = shown_as[command];
    return true;
  }
  if (c.name == "additem") {
    if (!count(1, 8)) return false;
    // current is part of the state, so the group may also come from an earlier execute string.
    if (s.current < 0) return why = "additem comes after creategroup", false;
    ProgramGroup& group = s.groups[s.current];
    if (group.items.size() >= static_cast<std::size_t>(max_items)) return why = "the group is full", false;
    ProgramItem item;
    item.command = a[0];
    if (item.command.empty() || item.command.size() > static_cast<std::size_t>(max_command))
      return why = "a command line has 1 to 127 characters", false;
    item.title = a.size() > 1 && !a[1].empty() ? a[1] : file_part(a[0]);
    if (item.title.size() > static_cast<std::size_t>(max_name)) return why = "a title has at most 64 characters", false;
    item.icon = a.size() > 2 ? a[2] : "";
    if (item.icon.size() > static_cast<std::size_t>(max_command)) return why = "an icon path has at most 127 characters", false;
    // An index left out or empty keeps the item's default. A refused number may already be in
    // item, but item is then never added.
    if (a.size() > 3 && !a[3].empty() && !number(a[3], 0, 999, item.icon_index))
      return why = "an icon index is a number of 0 to 999", false;
    // Arguments from the fifth on are checked and then dropped: the item stores no position.
    for (std::size_t k = 4; k < a.size(); ++k) {
      int ignored = 0;
      if (!a[k].empty() && !number(a[k], 0, 32767, ignored)) return why = "a position is a number", false;
    }
    group.items.push_back(item);
    return true;
  }
  if (c.name == "exitprogman") {
    if (!count(0, 1)) return false;
    int save = 0;
    if (!a.empty() && !number(a[0], 0, 1, save)) return why = "exitprogman takes 0 or 1", false;
    return true;
  }
  why = "unknown command " + c.name;
  return false;
}

}  // namespace

// Parses the whole text, then applies the commands in order to a copy of the state, stopping at
// the first that fails. Only when all have passed does the copy replace the state, and only then
// are the files of deleted groups removed and the groups saved. why may be null.
bool run_commands(ProgmanState& state, const std::string& text, std::string* why) {
  std::vector<Command> commands;
  std::string reason;
  ProgmanState changed = state;
  std::vector<std::string> removed;
  bool ok = parse(text, commands, reason);
  // Each command sees the work of those before it, so "[creategroup(Tools)][additem(EDIT.EXE)]"
  // puts the item into the group just made.
  for (std::size_t i = 0; ok && i < commands.size(); ++i) ok = apply(changed, commands[i], removed, reason);
  if (!ok) {
    if (why) *why = reason;
    return false;
  }
  state = changed;
  for (const std::string& file : removed) dos::remove(file.c_str());
  if (!save_progman(state)) {
    if (why) *why = "the groups could not be saved";
    return false;
  }
  return true;
}

}  // namespace shell::detail
