// DIR [path] [/A] [/S]: the volume line, "Directory of", one line per entry
// with size or <DIR>, date and time, the file count and the bytes free.
#include <cstring>

#include "tools/vrdos/vrdos.h"

namespace vrdos {

namespace {

// list_one fills a fresh one for its directory and then adds it to the caller's, which runs on
// across the whole tree.
struct Totals {
  std::uint64_t files = 0, bytes = 0;
};

// The name is split at its first dot: README.TXT gives README and TXT, and a name without a dot
// leaves the second column blank. "." and ".." stay whole, since a split would leave them an empty
// base.
std::string entry_line(const dos::find_t& f) {
  std::string name = f.name, base = name, ext;
  std::size_t dot = name.find('.');
  if (dot != std::string::npos && name != "." && name != "..") {
    base = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
  char line[128];
  // The directory mark is 14 characters wide, like the %14s field of a file size, so the dates
  // line up. Empty means a file: its size is formatted in line and copied out before line is used
  // again.
  std::string size = (f.attrib & dos::_A_SUBDIR) ? " <DIR>        " : "";
  if (size.empty()) std::snprintf(line, sizeof line, "%14s", commas(f.size).c_str()), size = line;
  std::snprintf(line, sizeof line, "%-8s %-3s%s %s  %s\n", base.c_str(), ext.c_str(), size.c_str(),
                date_text(f.wr_date).c_str(), time_text(f.wr_time).c_str());
  return line;
}

void summary(const Totals& t) {
  say("%9llu file(s) %14s bytes\n", static_cast<unsigned long long>(t.files), commas(t.bytes).c_str());
}

// Lists one directory; 0, or a DOS error.
int list_one(const std::string& dir, const std::string& pattern, unsigned mask, Totals& total, bool& any) {
  std::vector<dos::find_t> entries;
  if (int r = find_all(dir, pattern, mask, entries)) return r;
  if (entries.empty()) return 0;
  any = true;
  say(" Directory of %s\n\n", dir.c_str());
  Totals here;
  for (const dos::find_t& f : entries) {
    std::string line = entry_line(f);
    say_raw(line.data(), line.size());
    ++here.files;
    // A subdirectory counts as a file but adds no bytes: files of 100 and 200 bytes and one
    // subdirectory give 3 files, 300 bytes.
    if (!(f.attrib & dos::_A_SUBDIR)) here.bytes += f.size;
  }
  summary(here);
  total.files += here.files;
  total.bytes += here.bytes;
  return 0;
}

// Lists the directory itself, then descends. The second search asks for "*.*" because a pattern
// such as *.TXT need not match the subdirectories to be walked.
int list_tree(const std::string& dir, const std::string& pattern, unsigned mask, Totals& total, bool& any) {
  if (int r = list_one(dir, pattern, mask, total, any)) return r;
  std::vector<dos::find_t> subdirs;
  if (int r = find_all(dir, "*.*", mask | dos::_A_SUBDIR, subdirs)) return r;
  for (const dos::find_t& f : subdirs) {
    // Following "." or ".." would walk the same directories again without end.
    if (!(f.attrib & dos::_A_SUBDIR) || !std::strcmp(f.name, ".") || !std::strcmp(f.name, "..")) continue;
    if (any) say("\n");
    if (int r = list_tree(join(dir, f.name), pattern, mask, total, any)) return r;
  }
  return 0;
}

}  // namespace

int cmd_dir(const Args& a) {
  bool all = false, tree = false;
  std::string path;
  for (const std::string& w : a) {
    if (w == "/A" || w == "/a") all = true;
    else if (w == "/S" || w == "/s") tree = true;
    else if (is_switch(w)) return complain("Invalid switch - " + w);
    else if (path.empty()) path = w;
    else return complain("Too many parameters - " + w);
  }
  Spec spec;
  if (int r = split_spec(path, spec)) return report(r, path, false);
  // "DIR NAME" lists NAME.* as DOS does.
  if (!spec.named_directory && spec.pattern.find('.') == std::string::npos) spec.pattern += ".*";
  unsigned mask = dos::_A_SUBDIR | (all ? dos::_A_HIDDEN | dos::_A_SYSTEM : 0);
  char letter = spec.dir[0];
  dos::find_t label;
  std::string root = std::string(1, letter) + ":\\*.*";
  unsigned r = dos::_dos_findfirst(root.c_str(), dos::_A_VOLID, &label);
  // These two codes only mean that the drive has no label; another error ends the command before a
  // line is printed.
  if (r && r != dos::ERROR_NO_MORE_FILES && r != dos::ERROR_FILE_NOT_FOUND) return report(static_cast<int>(r), spec.dir, false);
  if (r == 0) {
    std::string name = label.name;
    if (name.size() > 8 && name[8] == '.') name.erase(8, 1);  // a label reads as 11 characters, no point
    say(" Volume in drive %c is %s\n", letter, name.c_str());
  } else {
    say(" Volume in drive %c has no label\n", letter);
  }
  Totals total;
  bool any = false;
  int e = tree ? list_tree(spec.dir, spec.pattern, mask, total, any) : list_one(spec.dir, spec.pattern, mask, total, any);
  if (e) return report(e, spec.dir, false);
  // list_one prints its heading only when it has entries, so a plain DIR prints it here. The
  // result of complain is dropped, as the pattern decides the exit status.
  if (!any) {
    if (!tree) say(" Directory of %s\n\n", spec.dir.c_str());
    complain("File not found");
    // An empty directory is no failure; a name that matches nothing is.
    return spec.pattern == "*.*" ? 0 : 1;
  }
  if (tree) {
    say("\n     Total files listed:\n");
    summary(total);
  }
  dos::diskfree_t df;
  // Drives are numbered from 1, so 'C' gives 3. When the query fails, the line is left out and DIR
  // still succeeds.
  if (dos::_dos_getdiskfree(static_cast<unsigned>(letter - 'A' + 1), &df) == 0) {
    std::uint64_t free = static_cast<std::uint64_t>(df.avail_clusters) * df.sectors_per_cluster * df.bytes_per_sector;
    say("%18s%14s bytes free\n", "", commas(free).c_str());
  }
  return 0;
}

}  // namespace vrdos
