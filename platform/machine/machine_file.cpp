// Reading a machine file: the computer's drives, diskettes, directories,
// memory, screen, network servers and the faults of a test run. Paths in the
// file are relative to the file's folder.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/dos/fat/fat.h"
#include "platform/dos/share/share.h"
#include "platform/machine/ini.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_internal.h"

namespace machine {

namespace fs = std::filesystem;
using namespace detail;

namespace {

// Builds a Machine from the text of a machine file. load reads the file, parse_machine goes
// through its key lines section by section, and the small parsers turn single values into numbers,
// letters and paths. A bad line ends the parse at once with a message naming file and line. Lines
// that name diskette drives are collected and checked after the last line, since [drives] may come
// later in the file. Finally load lays the state file over the result and hands it out.
std::string absolute_from(const std::string& folder, const std::string& path) {
  fs::path p(path);
  if (p.is_absolute()) return p.lexically_normal().string();
  return (fs::path(folder) / p).lexically_normal().string();
}

// "4M", "640K", "1048576".
bool parse_size(const std::string& text, std::uint32_t& out) {
  char* end = nullptr;
  // strtoull stops at the first character that is no digit, and what follows must be a known unit
  // in either case: "640K" gives 640 and "K", then 640 << 10 = 655360. If end has not moved, there
  // was no number.
  unsigned long long n = std::strtoull(text.c_str(), &end, 10);
  if (end == text.c_str()) return false;
  std::string unit = upper(std::string(end));
  if (unit == "K" || unit == "KB") n <<= 10;
  else if (unit == "M" || unit == "MB") n <<= 20;
  else if (!unit.empty()) return false;
  // Checked after the shift, while n is still 64 bits wide: "4096M" becomes 4294967296, one more
  // than 32 bits can hold, and is refused.
  if (n == 0 || n > 0xFFFFFFFFull) return false;
  out = static_cast<std::uint32_t>(n);
  return true;
}

bool parse_number(const std::string& text, long& out) {
  char* end = nullptr;
  long n = std::strtol(text.c_str(), &end, 10);
  // The whole text must be a number above zero. Refusing 0 keeps it free to mean "no fault", which
  // is how start reads the fault counts.
  if (end == text.c_str() || *end || n <= 0) return false;
  out = n;
  return true;
}

// "A:300000" -> 'A', 300000.
bool parse_drive_count(const std::string& text, char& letter, long& count) {
  if (text.size() < 3 || !std::isalpha(static_cast<unsigned char>(text[0])) || text[1] != ':') return false;
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return parse_number(text.substr(2), count);
}

// "1993-03-05 21:07" or "1993-03-05 21:07:30", nothing after it.
bool parse_clock(const std::string& text, dos::detail::ClockSetting& out) {
  int used = 0;
  out.second = 0;
  const char* t = text.c_str();
  // %n stores the characters used so far and does not count in the result, so five fields give 5.
  // For "1993-03-05 21:07:30" used is 16, where the ':' stands; the second scan reads 30 and adds
  // 3, which reaches the end at 19. Whether the moment exists is left to valid_clock.
  if (std::sscanf(t, "%4d-%2d-%2d %2d:%2d%n", &out.year, &out.month, &out.day, &out.hour, &out.minute, &used) < 5)
    return false;
  if (t[used] == ':') {
    int more = 0;
    if (std::sscanf(t + used, ":%2d%n", &out.second, &more) < 1) return false;
    used += more;
  }
  return t[used] == '\0';
}

bool is_dos_directory(const std::string& s) {
  // Only the drive and the root backslash are checked; "C:" alone does not pass.
  return s.size() >= 3 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':' && s[2] == '\\';
}

bool single_letter(const std::string& key, char& letter) {
  if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0]))) return false;
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
  return true;
}

}  // namespace

std::string state_file_of(const std::string& machine_file) {
  fs::path p(machine_file);
  // The extension is replaced, not added to: /m/pc.ini gives /m/pc.state.
  return (p.parent_path() / (p.stem().string() + ".state")).string();
}

// m.folder must be set beforehand, since relative paths are resolved against it. m is filled line
// by line, so after a failure it holds the keys read so far. A repeated key overwrites the earlier
// one, but a repeated drive letter is an error.
bool parse_machine(const std::string& text, const std::string& file, Machine& m, std::string& error) {
  std::vector<IniLine> lines;
  std::string where;
  if (!parse_ini(text, lines, &where)) {
    error = file + ":" + where;
    return false;
  }
  // Returns false itself, so a failing check can set the message and leave in one statement.
  auto bad = [&](const IniLine& l, const std::string& what) {
    error = file + ":" + std::to_string(l.number) + ": " + what;
    return false;
  };
  bool diskette_folder_set = false;
  // Checked once every drive is known: the lines that name diskette drives.
  struct Named {
    char letter;
    // Points into lines, which must not change before the loop over diskette_lines has ended.
    const IniLine* line;
    std::string image;  // "" for protect
  };
  std::vector<Named> diskette_lines;
  for (const IniLine& l : lines) {
    std::string key = lower(l.key);
    if (l.section == "machine") {
      if (key == "start" || key == "windows") {
        // Stored in upper case without closing backslashes: "c:\data\" becomes "C:\DATA". The
        // trimming stops at three characters so that the root "C:\" keeps its backslash.
        std::string v = upper(l.value);
        while (v.size() > 3 && v.back() == '\\') v.pop_back();
        if (!is_dos_directory(v) || v.size() > 66) return bad(l, key + " must be a DOS directory such as C:\\DATA");
        (key == "start" ? m.start : m.windows) = v;
        if (key == "start") m.start_line = l.number;
      } else if (key == "memory") {
        if (!parse_size(l.value, m.memory)) return bad(l, "memory must be a size such as 4M or 640K");
      } else if (key == "screen") {
        int w = 0, h = 0;
        char x = 0, extra = 0;
        // The fourth field is there to catch trailing text: "640x480" fills three fields and
        // passes, "640x480x8" fills four and is refused.
        if (std::sscanf(l.value.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X'))
          return bad(l, "screen must be WIDTHxHEIGHT such as 640x480");
        if (w < 320 || h < 200 || w > 4096 || h > 4096)
          return bad(l, "screen " + l.value + " is out of range: the width is 320 to 4096 pixels, the height 200 to 4096");
        m.screen_width = w;
        m.screen_height = h;
      } else if (key == "clock") {
        dos::detail::ClockSetting c;
        if (!parse_clock(l.value, c) || !dos::detail::valid_clock(c))
          return bad(l, "clock must be a moment of 1980-2107 such as 1993-03-05 21:07 or 1993-03-05 21:07:30");
        m.clock_set = true;
        m.clock = c;
      } else if (key == "run") {
        m.run_folder = absolute_from(m.folder, l.value);
      } else if (key == "path") {
        // The DOS environment's PATH: directories separated by semicolons.
        std::string v = upper(l.value);
        std::size_t at = 0;
        // Each piece between semicolons is checked, but the list is stored whole. Empty pieces, as
        // in "C:\DOS;;D:\", are skipped, and a bare drive such as "C:" is accepted.
        while (at <= v.size()) {
          std::size_t end = v.find(';', at);
          if (end == std::string::npos) end = v.size();
          std::string dir = v.substr(at, end - at);
          if (!dir.empty() && (!is_dos_directory(dir) && !(dir.size() == 2 && dir[1] == ':')))
            return bad(l, "path must list DOS directories such as C:\\DOS;C:\\WINDOWS");
          at = end + 1;
        }
        if (v.size() > 127) return bad(l, "path is longer than 127 characters");
        m.path = v;
      } else {
        return bad(l, "unknown key \"" + l.key + "\" in [machine]");
      }
    } else if (l.section == "drives") {
      DriveSpec d;
      d.line = l.number;
      if (!single_letter(l.key, d.letter)) return bad(l, "a drive is named by its letter, not \"" + l.key + "\"");
      for (const DriveSpec& other : m.drives)
        if (other.letter == d.letter) return bad(l, std::string("drive ") + d.letter + ": is defined twice");
      // The value is split at its first blank, so "folder my disk" gives the kind folder and the
      // path "my disk". parse_ini has trimmed the value, so something always follows that blank
      // and find_first_not_of finds it.
      std::size_t sp = l.value.find_first_of(" \t");
      std::string kind = lower(l.value.substr(0, sp));
      std::string arg = sp == std::string::npos ? "" : l.value.substr(l.value.find_first_not_of(" \t", sp));
      if (kind == "diskette") {
        d.kind = DriveSpec::Kind::diskette;
        dos::fat::Format f;
        if (arg.empty()) arg = "1.44M";
        if (!dos::fat::parse_format(arg, f)) return bad(l, "unknown diskette format \"" + arg + "\" (360K, 720K, 1.2M, 1.44M, 2.88M)");
        // Kept in format_name's spelling, not as typed; start parses it again to build the drive.
        d.capacity = dos::fat::format_name(f);
      } else if (kind == "folder" || kind == "image") {
        d.kind = kind == "folder" ? DriveSpec::Kind::folder : DriveSpec::Kind::image;
        if (arg.empty()) return bad(l, kind + " needs a path");
        d.host_path = absolute_from(m.folder, arg);
      } else {
        return bad(l, "unknown kind of drive \"" + kind + "\" (diskette, folder, image)");
      }
      m.drives.push_back(d);
    } else if (l.section == "diskettes") {
      char letter = 0;
      if (key == "folder") {
        m.diskette_folder = absolute_from(m.folder, l.value);
        diskette_folder_set = true;
      } else if (key == "protect") {
        // Drive letters, with or without colons, blanks or commas between them.
        for (char c : l.value) {
          if (std::isalpha(static_cast<unsigned char>(c)))
            diskette_lines.push_back({static_cast<char>(std::toupper(static_cast<unsigned char>(c))), &l, ""});
          else if (c != ':' && c != ',' && c != ' ' && c != '\t')
            return bad(l, "protect lists diskette drives by their letters, such as A or A B");
        }
      } else if (single_letter(l.key, letter)) {
        // An empty value leaves the drive without a medium. It must not be queued, because an
        // empty image name marks a protect line below.
        if (!l.value.empty()) diskette_lines.push_back({letter, &l, absolute_from(m.folder, l.value)});
      } else {
        return bad(l, "unknown key \"" + l.key + "\" in [diskettes]");
      }
    } else if (l.section == "network") {
      dos::share::Server server;
      // Parsed only to check it; the map keeps the text as written, under the upper-case server
      // name.
      if (!dos::share::parse_server(l.value, server)) return bad(l, "a server is found at [USER@]HOST:PORT");
      m.network[upper(l.key)] = l.value;
    } else if (l.section == "faults") {
      long n = 0;
      char letter = 0;
      if (key == "open" || key == "create" || key == "read" || key == "write") {
        if (!parse_number(l.value, n)) return bad(l, key + " must be a count of calls");
        (key == "open" ? m.faults.fail_open : key == "create" ? m.faults.fail_create
                        : key == "read" ? m.faults.fail_read : m.faults.fail_write) = n;
      } else if (key == "full") {
        if (!parse_drive_count(l.value, letter, n)) return bad(l, "full must be DRIVE:BYTES such as A:300000");
        m.faults.full_drive = letter;
        m.faults.full_after = static_cast<std::uint64_t>(n);
      } else if (key == "eject") {
        if (!parse_drive_count(l.value, letter, n)) return bad(l, "eject must be DRIVE:CALL such as A:40");
        m.faults.eject_drive = letter;
        m.faults.eject_before = n;
      } else {
        return bad(l, "unknown key \"" + l.key + "\" in [faults]");
      }
    } else {
      return bad(l, "unknown section [" + l.section + "]");
    }
  }
  // Without a folder key, diskette images are looked for and made beside the machine file.
  if (!diskette_folder_set) m.diskette_folder = m.folder;
  for (const Named& n : diskette_lines) {
    // A null d means the letter is on no drive at all, which the message tells apart from a drive
    // of another kind.
    const DriveSpec* d = find_drive(m, n.letter);
    if (!d || d->kind != DriveSpec::Kind::diskette) {
      const std::string what = n.image.empty() ? "protect names " : "[diskettes] " + std::string(1, n.letter) + " names ";
      return bad(*n.line, what + n.letter + ":, which is " + (d ? "not a diskette drive" : "no drive of [drives]"));
    }
    if (n.image.empty()) m.protect[n.letter] = true;
    else m.media[n.letter] = n.image;
  }
  return true;
}

// Letters are compared as they stand, so callers pass upper case, as parse_machine stores them.
// The pointer leads into m.drives and holds only while that vector is unchanged.
const DriveSpec* find_drive(const Machine& m, char letter) {
  for (const DriveSpec& d : m.drives)
    if (d.letter == letter) return &d;
  return nullptr;
}

bool load(const std::string& path, Machine& out, std::string& error) {
  std::error_code ec;
  fs::path abs = fs::absolute(path, ec);
  std::string text;
  if (ec || !read_file(abs.string(), text)) {
    error = path + ": cannot read the machine file";
    return false;
  }
  Machine m;
  m.file = abs.lexically_normal().string();
  m.folder = fs::path(m.file).parent_path().string();
  if (!parse_machine(text, m.file, m, error)) return false;
  // Runs after the parse so that the media of the state file win over those of [diskettes].
  apply_state_file(m);
  // out is assigned only here, so a failed load leaves the caller's machine as it was.
  out = std::move(m);
  return true;
}

}  // namespace machine
