// COPY src [dst] and XCOPY src [dst] [/S] [/E] [/H]: files copied with their
// date and time, into directories, with wildcards; XCOPY walks a tree and
// makes the directories it needs.
#include <algorithm>
#include <cstring>
#include <memory>

#include "tools/vrdos/vrdos.h"

namespace vrdos {

namespace {

constexpr unsigned kBlock = 61440;

unsigned char* buffer() {
  static std::unique_ptr<unsigned char[]> b(new unsigned char[kBlock]);
  return b.get();
}

// The room a command has on its target drive: asked of the drive once, then
// lowered by every file the command writes, so that a copy that fits by a wide
// margin costs no query of the drive. A file that would not fit by that
// reckoning asks the drive again, counting the clusters of a file of that name
// that the copy would replace. A drive that cannot say has room: the write
// then tells.
class Room {
 public:
  bool fits(const std::string& to, std::uint32_t size) {
    char drive = drive_of(to);
    if (!known_ || drive != drive_) {
      if (!ask(drive)) return true;
      if (clusters(size) <= free_) return true;
    } else if (clusters(size) <= free_) {
      return true;
    } else if (!ask(drive)) {
      return true;
    }
    std::uint64_t free = free_;
    dos::stat_t old;
    if (dos::_stat(to.c_str(), &old) == 0 && !(old.attributes & dos::_A_SUBDIR)) free += clusters(old.size);
    return clusters(size) <= free;
  }
  // A file of `size` bytes was written.
  void took(std::uint32_t size) {
    if (known_) free_ -= std::min(free_, clusters(size));
  }

 private:
  bool ask(char drive) {
    known_ = false;
    dos::diskfree_t df;
    if (dos::_dos_getdiskfree(static_cast<unsigned>(drive - 'A' + 1), &df) != 0) return false;
    cluster_ = static_cast<std::uint64_t>(df.sectors_per_cluster) * df.bytes_per_sector;
    if (cluster_ == 0) return false;
    drive_ = drive;
    free_ = df.avail_clusters;
    known_ = true;
    return true;
  }
  std::uint64_t clusters(std::uint64_t bytes) const { return (bytes + cluster_ - 1) / cluster_; }

  bool known_ = false;
  char drive_ = 0;
  std::uint64_t cluster_ = 0;
  std::uint64_t free_ = 0;
};

// Copies one file, giving the copy the stamp of the source's entry; with a
// target handle the file is added to its end instead.
// check_self false: the caller knows the two are different files.
// A copy that cannot fit is refused before anything is written: the target
// (and a file it would replace) stays as it was.
int copy_file(const std::string& from, const std::string& to, const dos::find_t& entry, Room& room,
              int* target = nullptr, bool check_self = true) {
  if (check_self && !target && full(from) == full(to)) return complain("File cannot be copied onto itself");
  if (!target && !room.fits(to, entry.size)) return complain("Insufficient disk space");
  int in = -1, out = -1;
  if (unsigned r = dos::_dos_open(from.c_str(), dos::O_ACCESS_READ, &in)) return report(static_cast<int>(r), from, false);
  if (target) {
    out = *target;
  } else if (unsigned r = dos::_dos_creat(to.c_str(), 0, &out)) {
    dos::_dos_close(in);
    return report(static_cast<int>(r), to, true);
  }
  // The stamp first: a file's stamp then goes to the diskette with its first write.
  if (!target) dos::_dos_setftime(out, entry.wr_date, entry.wr_time);
  unsigned char* b = buffer();
  for (;;) {
    unsigned got = 0, put = 0;
    if (unsigned r = dos::_dos_read(in, b, kBlock, &got)) {
      dos::_dos_close(in);
      if (!target) dos::_dos_close(out), dos::remove(to.c_str());
      return report(static_cast<int>(r), from, false);
    }
    if (got == 0) break;
    unsigned r = dos::_dos_write(out, b, got, &put);
    if (r || put < got) {
      dos::_dos_close(in);
      if (!target) dos::_dos_close(out), dos::remove(to.c_str());
      return r ? report(static_cast<int>(r), to, true) : complain("Insufficient disk space");
    }
    if (got < kBlock) break;
  }
  dos::_dos_close(in);
  if (!target) {
    if (unsigned r = dos::_dos_close(out)) return report(static_cast<int>(r), to, true);
  }
  room.took(entry.size);
  return 0;
}

// The target of one source name: into a directory, or the name given.
std::string target_for(const std::string& dst, bool dst_is_dir, const char* name) {
  return dst_is_dir ? join(dst, name) : dst;
}

// Makes a directory and its missing parents.
int make_tree(const std::string& dir) {
  if (is_directory(dir)) return 0;
  std::size_t cut = dir.find_last_of('\\');
  if (cut != std::string::npos && cut > 2) {
    if (int r = make_tree(dir.substr(0, cut))) return r;
  }
  if (dos::_mkdir(dir.c_str()) != 0) {
    int error = dos::_doserrno;
    if (!is_directory(dir)) return error;
  }
  return 0;
}

// make_tree for a target directory of XCOPY, with its message.
int make_target(const std::string& dir) {
  int r = make_tree(dir);
  if (r == dos::ERROR_ACCESS_DENIED) return complain("Unable to create directory - " + dir);
  return r ? report(r, dir, true) : 0;
}

struct XcopyOptions {
  bool subdirs = false, empty_too = false, hidden = false;
  std::string pattern;
  long copied = 0;
  Room room;
};

int xcopy_dir(const std::string& from, const std::string& to, XcopyOptions& o) {
  unsigned file_mask = o.hidden ? dos::_A_HIDDEN | dos::_A_SYSTEM : 0;
  // With every name wanted, one search finds both the files and the subdirectories.
  bool one_search = o.subdirs && o.pattern == "*.*";
  std::vector<dos::find_t> files;
  if (int r = find_all(from, o.pattern, file_mask | (one_search ? dos::_A_SUBDIR : 0), files))
    return report(r, from, false);
  // The same name in the same directory is the only way onto itself.
  bool same_directory = full(from) == full(to);
  bool made = false;
  if (o.empty_too) {
    if (int r = make_target(to)) return r;
    made = true;
  }
  for (const dos::find_t& f : files) {
    if (f.attrib & dos::_A_SUBDIR) continue;
    if (!made) {
      if (int r = make_target(to)) return r;
      made = true;
    }
    std::string src = join(from, f.name);
    say("%s\n", src.c_str());
    if (int r = copy_file(src, join(to, f.name), f, o.room, nullptr, same_directory)) return r;
    ++o.copied;
  }
  if (!o.subdirs) return 0;
  std::vector<dos::find_t> dirs;
  if (one_search) dirs.swap(files);
  else if (int r = find_all(from, "*.*", dos::_A_SUBDIR | file_mask, dirs)) return report(r, from, false);
  for (const dos::find_t& d : dirs) {
    if (!(d.attrib & dos::_A_SUBDIR) || !std::strcmp(d.name, ".") || !std::strcmp(d.name, "..")) continue;
    if (int r = xcopy_dir(join(from, d.name), join(to, d.name), o)) return r;
  }
  return 0;
}

}  // namespace

int cmd_copy(const Args& a) {
  std::vector<std::string> paths;
  for (const std::string& w : a) {
    if (w == "/B" || w == "/b" || w == "/V" || w == "/v" || w == "/Y" || w == "/y") continue;
    if (is_switch(w)) return complain("Invalid switch - " + w);
    paths.push_back(w);
  }
  if (paths.empty()) return complain("Required parameter missing");
  if (paths.size() > 2) return complain("Too many parameters - " + paths[2]);
  Spec src;
  if (int r = split_spec(paths[0], src)) return report(r, paths[0], false);
  if (paths.size() > 1 && check_drive(paths[1])) return 1;
  std::vector<dos::find_t> files;
  if (int r = find_all(src.dir, src.pattern, 0, files)) return report(r, paths[0], false);
  if (files.empty()) return complain("File not found - " + paths[0]);
  std::string dst = paths.size() > 1 ? paths[1] : ".";
  bool into_dir = dst.size() == 2 && dst[1] == ':';
  if (!into_dir && (dst.back() == '\\' || is_directory(dst))) into_dir = true;
  if (into_dir && !is_directory(dst)) return report(dos::ERROR_PATH_NOT_FOUND, dst, true);
  std::string dst_full = full(into_dir && dst.size() == 2 ? dst + "." : dst);
  bool many = files.size() > 1 || has_wildcards(paths[0]) || src.named_directory;
  int concat = -1;
  if (!into_dir && files.size() > 1) {  // several files into one: DOS joins them
    if (unsigned r = dos::_dos_creat(dst_full.c_str(), 0, &concat)) return report(static_cast<int>(r), dst, true);
  }
  long copied = 0;
  Room room;
  for (const dos::find_t& f : files) {
    std::string from = join(src.dir, f.name);
    if (many) say("%s\n", from.c_str());
    int r = copy_file(from, target_for(dst_full, into_dir, f.name), f, room, concat >= 0 ? &concat : nullptr);
    if (r) {
      if (concat >= 0) dos::_dos_close(concat);
      say("%9ld file(s) copied\n", copied);
      return r;
    }
    ++copied;
  }
  if (concat >= 0) {
    if (unsigned r = dos::_dos_close(concat)) return report(static_cast<int>(r), dst, true);
    copied = 1;
  }
  say("%9ld file(s) copied\n", copied);
  return 0;
}

int cmd_xcopy(const Args& a) {
  XcopyOptions o;
  std::vector<std::string> paths;
  for (const std::string& w : a) {
    std::string u = w;
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u == "/S") o.subdirs = true;
    else if (u == "/E") o.subdirs = o.empty_too = true;
    else if (u == "/H") o.hidden = true;
    else if (u == "/Y" || u == "/V") continue;
    else if (is_switch(w)) return complain("Invalid switch - " + w);
    else paths.push_back(w);
  }
  if (paths.empty()) return complain("Required parameter missing");
  if (paths.size() > 2) return complain("Too many parameters - " + paths[2]);
  Spec src;
  if (int r = split_spec(paths[0], src)) return report(r, paths[0], false);
  if (paths.size() > 1 && check_drive(paths[1])) return 1;
  if (!is_directory(src.dir)) return report(dos::ERROR_PATH_NOT_FOUND, paths[0], false);
  o.pattern = src.pattern;
  std::string dst = paths.size() > 1 ? paths[1] : ".";
  std::string dst_full = full(dst.size() == 2 && dst[1] == ':' ? dst + "." : dst);
  std::string inside = join(src.dir, "");
  if (src.dir == dst_full || (o.subdirs && dst_full.compare(0, inside.size(), inside) == 0))
    return complain("Cannot perform a cyclic copy");
  say("Reading source file(s)...\n");
  int r = xcopy_dir(src.dir, dst_full, o);
  say("%9ld File(s) copied\n", o.copied);
  return r;
}

}  // namespace vrdos
