// DEL, MD, RD, CD, ATTRIB and TYPE.
#include <cstring>

#include "tools/vrdos/vrdos.h"

namespace vrdos {

namespace {

// The one path argument of a command (switches refused).
int one_path(const Args& a, std::string& path, bool required) {
  // An empty path afterwards means that none was given; with required false the caller handles
  // that case itself, as CD does.
  path.clear();
  for (const std::string& w : a) {
    if (is_switch(w)) return complain("Invalid switch - " + w);
    if (!path.empty()) return complain("Too many parameters - " + w);
    path = w;
  }
  if (required && path.empty()) return complain("Required parameter missing");
  return 0;
}

}  // namespace

int cmd_del(const Args& a) {
  std::string path;
  if (int r = one_path(a, path, true)) return r;
  Spec spec;
  if (int r = split_spec(path, spec)) return report(r, path, true);
  std::vector<dos::find_t> files;
  if (int r = find_all(spec.dir, spec.pattern, 0, files)) return report(r, path, true);
  if (files.empty()) return complain("File not found - " + path);
  int status = 0;
  for (const dos::find_t& f : files) {
    std::string target = join(spec.dir, f.name);
    // A file that cannot be deleted does not stop the others. The status comes from the last
    // failure, so a later success does not hide it.
    if (dos::remove(target.c_str()) != 0) status = report(dos::_doserrno, target, true);
  }
  return status;
}

int cmd_md(const Args& a) {
  std::string path;
  if (int r = one_path(a, path, true)) return r;
  if (dos::_mkdir(path.c_str()) == 0) return 0;
  // The code is fetched right after the failed call, before another DOS call can replace it.
  // Trouble with the drive keeps its own message; other causes share the general one below.
  int e = dos::_doserrno;
  if (e == dos::ERROR_NOT_READY || e == dos::ERROR_WRITE_PROTECT || e == dos::ERROR_INVALID_DRIVE)
    return report(e, path, true);
  return complain("Unable to create directory");
}

int cmd_rd(const Args& a) {
  std::string path;
  if (int r = one_path(a, path, true)) return r;
  if (dos::_rmdir(path.c_str()) == 0) return 0;
  int e = dos::_doserrno;
  // As in cmd_md, with one addition: removing a current directory is also reported by its own
  // error.
  if (e == dos::ERROR_NOT_READY || e == dos::ERROR_WRITE_PROTECT || e == dos::ERROR_INVALID_DRIVE ||
      e == dos::ERROR_CURRENT_DIRECTORY)
    return report(e, path, true);
  return complain("Invalid path, not directory,\nor directory not empty");
}

int cmd_cd(const Args& a) {
  std::string path;
  if (int r = one_path(a, path, false)) return r;
  // No path, or a bare drive, shows the current directory instead of changing it. Drive number 0
  // stands for the current drive, and "C:" gives 3.
  if (path.empty() || (path.size() == 2 && path[1] == ':')) {
    char buf[128];
    int drive = path.empty() ? 0 : std::toupper(static_cast<unsigned char>(path[0])) - 'A' + 1;
    if (!dos::_getdcwd(drive, buf, sizeof buf)) return report(dos::_doserrno, path, false);
    say("%s\n", buf);
    return 0;
  }
  if (dos::_chdir(path.c_str()) == 0) return 0;
  int e = dos::_doserrno;
  if (e == dos::ERROR_NOT_READY || e == dos::ERROR_INVALID_DRIVE || e == dos::ERROR_NOT_DOS_DISK)
    return report(e, path, false);
  return complain("Invalid directory");
}

int cmd_attrib(const Args& a) {
  // Bits to turn on and bits to turn off, gathered from all the words first. If both stay 0, the
  // command lists attributes instead of changing them.
  unsigned set = 0, clear = 0;
  std::string path;
  for (const std::string& w : a) {
    if (w.size() == 2 && (w[0] == '+' || w[0] == '-')) {
      unsigned bit = 0;
      switch (std::toupper(static_cast<unsigned char>(w[1]))) {
        case 'R': bit = dos::_A_RDONLY; break;
        case 'H': bit = dos::_A_HIDDEN; break;
        case 'S': bit = dos::_A_SYSTEM; break;
        case 'A': bit = dos::_A_ARCH; break;
        default: return complain("Invalid switch - " + w);
      }
      (w[0] == '+' ? set : clear) |= bit;
      continue;
    }
    if (is_switch(w)) return complain("Invalid switch - " + w);
    if (!path.empty()) return complain("Too many parameters - " + w);
    path = w;
  }
  if (path.empty()) path = "*.*";
  Spec spec;
  if (int r = split_spec(path, spec)) return report(r, path, false);
  std::vector<dos::find_t> entries;
  // "DOS" by name means the directory entry itself; "DOS\", "C:" and *.* take the other branch and
  // search inside the directory.
  if (spec.named_directory && path != "*.*" && path.back() != '\\' && !(path.size() == 2 && path[1] == ':')) {
    // ATTRIB on a directory by name acts on the directory itself.
    std::string dir = spec.dir;
    std::size_t cut = dir.find_last_of('\\');
    if (cut != std::string::npos && dir.size() > 3) {
      // A parent that is the root must keep its backslash: C:\DOS has cut 2 and gives C:\, while
      // C:\DOS\BIN has cut 6 and gives C:\DOS.
      std::string parent = cut == 2 ? dir.substr(0, 3) : dir.substr(0, cut);
      if (int r = find_all(parent, dir.substr(cut + 1), dos::_A_SUBDIR | dos::_A_HIDDEN | dos::_A_SYSTEM, entries))
        return report(r, path, false);
      // The entry was found in the parent, so the join below must start from there to give the
      // directory's own path.
      spec.dir = parent;
    }
  } else if (int r = find_all(spec.dir, spec.pattern, dos::_A_HIDDEN | dos::_A_SYSTEM, entries)) {
    return report(r, path, false);
  }
  if (entries.empty()) return complain("File not found - " + path);
  int status = 0;
  for (const dos::find_t& f : entries) {
    std::string target = join(spec.dir, f.name);
    unsigned attributes = static_cast<unsigned char>(f.attrib);
    if (set || clear) {
      // The mask 0x27 keeps read-only, hidden, system and archive, and drops the directory bit.
      // With -R +H, 0x21 becomes 0x22. A bit both cleared and set ends up set, because set is
      // applied last.
      unsigned value = ((attributes & ~clear) | set) & 0x27;
      // As in DEL, a failure is noted and the remaining entries are still handled.
      if (unsigned r = dos::_dos_setfileattr(target.c_str(), value)) status = report(static_cast<int>(r), target, true);
      continue;
    }
    say("%c  %c%c%c     %s\n", (attributes & dos::_A_ARCH) ? 'A' : ' ', (attributes & dos::_A_SYSTEM) ? 'S' : ' ',
        (attributes & dos::_A_HIDDEN) ? 'H' : ' ', (attributes & dos::_A_RDONLY) ? 'R' : ' ', target.c_str());
  }
  return status;
}

int cmd_type(const Args& a) {
  std::string path;
  if (int r = one_path(a, path, true)) return r;
  if (has_wildcards(path)) return complain("Invalid filename or file not found");
  int h = -1;
  if (unsigned r = dos::_dos_open(path.c_str(), dos::O_ACCESS_READ, &h)) return report(static_cast<int>(r), path, false);
  char buf[8192];
  for (;;) {
    unsigned got = 0;
    if (unsigned r = dos::_dos_read(h, buf, sizeof buf, &got)) {
      dos::_dos_close(h);
      return report(static_cast<int>(r), path, false);
    }
    if (!got) break;
    // The search is bounded by got, as the buffer has no terminating zero. If the third byte is
    // Ctrl-Z, two bytes are printed and reading stops, even with more file to come.
    const char* z = static_cast<const char*>(std::memchr(buf, 0x1A, got));  // Ctrl-Z ends a text
    say_raw(buf, z ? static_cast<std::size_t>(z - buf) : got);
    if (z) break;
  }
  dos::_dos_close(h);
  return 0;
}

}  // namespace vrdos
