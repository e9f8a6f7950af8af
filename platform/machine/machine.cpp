// Starting a machine (mounting its drives into the DOS layer, setting the
// current drive and directory) and the diskette actions of the drive tray,
// each kept in the state file, which other processes may change too: a
// diskette drive looks at the state file's stamp at every DOS call.
//
// The stamp is taken with one stat per call. (A folder watch would need no
// call when nothing happens, but releasing it at exit waits for the kernel to
// retire the watch, which costs a short program more than all its stats.)
#include <algorithm>
#include <filesystem>
#include <map>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/fat/fat.h"
#include "platform/dos/hostdir/hostdir.h"
#include "platform/dos/watch/watch.h"
#include "platform/machine/diskette_drive.h"
#include "platform/machine/ini.h"
#include "platform/machine/machine_internal.h"

namespace machine {

namespace fs = std::filesystem;
using detail::DisketteDrive;

namespace {

// Keeps the one running machine of the process and turns its settings into mounted DOS drives.
// start fills the shared Running object, which the diskette actions then read and change. insert,
// eject and protect first call refresh_state to take in what other processes wrote, then change
// the machine's maps and the drive object, and end in save_state. The diskette drives get
// refresh_state as their before_call hook too. The file stamp ties this together: while it equals
// the remembered one, the state file is not read again.
struct FileStamp {
  bool exists = false;
  struct timespec mtime {};
  ino_t inode = 0;
  off_t size = 0;
  // The inode is compared as well because write_file_atomic replaces the file by a rename: a new
  // file of the same size and time can still be told apart by it.
  bool operator==(const FileStamp& o) const {
    return exists == o.exists && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
           inode == o.inode && size == o.size;
  }
};

FileStamp stamp_of(const std::string& path) {
  FileStamp s;
  struct stat st;
  // An empty path or a failed stat gives the default stamp, so two absent files compare equal.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.mtime = st.st_mtim;
  s.inode = st.st_ino;
  s.size = st.st_size;
  return s;
}

// machine holds the settings as data and diskettes the live drive objects by letter; apply_media
// brings the drives into line with the data. The drives are shared pointers because the same
// objects are also handed to mount.
struct Running {
  Machine machine;
  std::map<char, std::shared_ptr<DisketteDrive>> diskettes;
  std::string state_path;
  // The state file as this process last noticed or wrote it.
  FileStamp state_stamp;
  int state_folder_fd = -1;  // the state file's folder, held open for a short lookup
  std::string state_name;
  // Notices of changes to the state file: without them, its stat at every call.
  std::unique_ptr<dos::watch::WatchedName> state_watch;
};

// Holds the state file's folder open (the lookup at every call is then one name long).
void open_state_folder(Running& r) {
  if (r.state_folder_fd >= 0) ::close(r.state_folder_fd);
  r.state_folder_fd = -1;
  if (r.state_path.empty()) return;
  fs::path p(r.state_path);
  std::string folder = p.parent_path().empty() ? "." : p.parent_path().string();
  // O_PATH gives a handle that serves only for lookups, which is all fstatat needs, and asks for
  // no read permission on the folder. If the open fails, the descriptor stays negative and
  // state_stamp_of goes by the full path.
  r.state_folder_fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  r.state_name = p.filename().string();
  r.state_watch = std::make_unique<dos::watch::WatchedName>(folder, r.state_name);
}

FileStamp state_stamp_of(const Running& r) {
  if (r.state_folder_fd < 0 || r.state_path.empty()) return stamp_of(r.state_path);
  FileStamp s;
  struct stat st;
  if (::fstatat(r.state_folder_fd, r.state_name.c_str(), &st, 0) != 0) return s;
  s.exists = true;
  s.mtime = st.st_mtim;
  s.inode = st.st_ino;
  s.size = st.st_size;
  return s;
}

Running& running() {
  static Running r;
  return r;
}

// Puts the machine's media into the drives where they differ.
void apply_media() {
  Running& r = running();
  // Drives already in step are left alone, since setting a medium drops the open files and cached
  // state of the old one. A letter missing from media means an empty drive, one missing from
  // protect an unprotected drive.
  for (auto& [letter, drive] : r.diskettes) {
    auto m = r.machine.media.find(letter);
    std::string image = m == r.machine.media.end() ? "" : m->second;
    bool protect = r.machine.protect.count(letter) && r.machine.protect.at(letter);
    if (image != drive->image() || protect != drive->protect()) drive->set_medium(image, protect);
  }
}

// Another process (vrdos, the drive tray of another program) changed the state file.
void refresh_state() {
  Running& r = running();
  if (r.state_path.empty()) return;
  // The tests run from cheap to dear: the watch's notice, then one stat, and only then reading the
  // file.
  if (r.state_watch && !r.state_watch->changed()) return;
  FileStamp now = state_stamp_of(r);
  if (now == r.state_stamp) return;
  // The stamp is stored before the file is read, so a write that lands during the read still shows
  // as a difference at the next comparison.
  r.state_stamp = now;
  // When the state file has been deleted, the drives keep their media.
  if (!now.exists) return;
  // The file is applied to a copy and only media and protect are taken over, so the rest of the
  // running machine stays as it was started.
  Machine copy = r.machine;
  apply_state_file(copy);
  r.machine.media = copy.media;
  r.machine.protect = copy.protect;
  apply_media();
}

int save_state() {
  Running& r = running();
  if (r.state_path.empty()) return 0;
  if (!detail::write_file_atomic(r.state_path, state_text(r.machine))) return dos::ERROR_ACCESS_DENIED;
  // Without the new stamp the next refresh_state would take this process's own write for a change
  // from outside and read it back.
  r.state_stamp = state_stamp_of(r);
  return 0;
}

DisketteDrive* diskette(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  auto it = running().diskettes.find(letter);
  return it == running().diskettes.end() ? nullptr : it->second.get();
}

// Chooses the error for a letter without a diskette drive: ERROR_BAD_UNIT when the machine has
// another kind of drive there, ERROR_INVALID_DRIVE when it has none.
int not_a_diskette(char letter) {
  return find_drive(running().machine, static_cast<char>(std::toupper(static_cast<unsigned char>(letter))))
             ? dos::ERROR_BAD_UNIT
             : dos::ERROR_INVALID_DRIVE;
}

std::string resolve_image(const std::string& image) {
  fs::path p(image);
  if (p.is_absolute()) return p.lexically_normal().string();
  return (fs::path(running().machine.folder) / p).lexically_normal().string();
}

// Makes the directories of a DOS path one by one (those already there are fine).
void make_dos_directories(const std::string& path) {
  // For "C:\APP\DATA" part starts as "C:" and i just past the first backslash, so the loop makes
  // "C:\APP" and then "C:\APP\DATA". Empty pieces are skipped, so "C:\" alone makes nothing.
  std::string part = path.substr(0, 2);
  std::size_t i = 3;
  while (i <= path.size()) {
    std::size_t j = path.find('\\', i);
    if (j == std::string::npos) j = path.size();
    if (j > i) {
      part += "\\" + path.substr(i, j - i);
      dos::_mkdir(part.c_str());
    }
    i = j + 1;
  }
}

}  // namespace

bool start(const Machine& machine, std::string& error) {
  Running& r = running();
  dos::detail::reset_state('C', "");
  dos::detail::clear_fault_plan();
  dos::detail::unmount_all();
  dos::detail::set_network(nullptr);  // until start_network
  // The descriptor is a plain int, so assigning a fresh Running would lose it without closing it.
  if (r.state_folder_fd >= 0) ::close(r.state_folder_fd);
  r = Running{};
  r.machine = machine;
  // A machine without a file gets no state path, so its diskette changes last only as long as the
  // process.
  if (!machine.file.empty()) r.state_path = state_file_of(machine.file);
  open_state_folder(r);
  // "FILE:LINE: " of a line of the machine file, "" for none.
  auto at_line = [&machine](int line) {
    return machine.file.empty() || line == 0 ? std::string() : machine.file + ":" + std::to_string(line) + ": ";
  };
  for (const DriveSpec& d : machine.drives) {
    std::string where = at_line(d.line) + d.letter + ": ";
    switch (d.kind) {
      case DriveSpec::Kind::folder: {
        std::error_code ec;
        if (!fs::is_directory(d.host_path, ec)) {
          error = where + "the folder " + d.host_path + " does not exist";
          return false;
        }
        dos::detail::mount(d.letter, dos::hostdir::open_folder(d.host_path));
        break;
      }
      case DriveSpec::Kind::image: {
        std::shared_ptr<dos::detail::Drive> volume;
        int e = dos::fat::open_volume(d.host_path, dos::detail::DriveKind::fixed, false, volume);
        if (e) {
          error = where + "the image " + d.host_path +
                  (e == dos::ERROR_FILE_NOT_FOUND ? " does not exist (mkfs.fat -C FILE KILOBYTES makes one)"
                   : e == dos::ERROR_NOT_DOS_DISK ? " holds no FAT12 or FAT16 file system"
                                                  : " cannot be opened");
          return false;
        }
        dos::detail::mount(d.letter, volume);
        break;
      }
      case DriveSpec::Kind::diskette: {
        dos::fat::Format f = dos::fat::Format::f1440K;
        dos::fat::parse_format(d.capacity, f);
        auto drive = std::make_shared<DisketteDrive>(d.letter, f);
        drive->before_call = refresh_state;
        r.diskettes[d.letter] = drive;
        dos::detail::mount(d.letter, drive);
        break;
      }
    }
  }
  // The media in machine are taken as given, so the state file is stamped here without being read.
  r.state_stamp = state_stamp_of(r);
  apply_media();
  const DriveSpec* start_drive = find_drive(machine, machine.start[0]);
  if (!start_drive) {
    error = at_line(machine.start_line) + "the start directory " + machine.start + " is on no drive of [drives]";
    return false;
  }
  dos::detail::set_directories(machine.windows, machine.start);
  dos::detail::set_search_path(machine.path);
  // An ejection that the DOS layer triggers goes through eject, so it reaches the state file like
  // one from the drive tray.
  dos::detail::set_eject_handler([](char letter) { eject(letter); });
  // The drive is set without a directory first, because the start directory may not exist until
  // the loop below has made it. The second reset_state then enters it.
  dos::detail::reset_state(machine.start[0], "");
  for (const std::string& dir : {machine.start, machine.windows}) {
    const DriveSpec* d = find_drive(machine, dir[0]);
    // Missing directories are made only on folder drives; disk images and diskettes are left as
    // they are.
    if (d && d->kind == DriveSpec::Kind::folder) make_dos_directories(dir);
  }
  dos::detail::reset_state(machine.start[0], machine.start);
  if (machine.clock_set) {
    dos::detail::set_clock(machine.clock);
  } else {
    dos::detail::clear_clock();
  }
  const dos::detail::FaultPlan& f = machine.faults;
  // Set last, so that the plan is not in force while the directories above are made.
  if (f.fail_open || f.fail_create || f.fail_read || f.fail_write || f.full_drive || f.eject_drive)
    dos::detail::set_fault_plan(f);
  return true;
}

const Machine& current() { return running().machine; }

int insert(char drive, const std::string& image) {
  DisketteDrive* d = diskette(drive);
  if (!d) return not_a_diskette(drive);
  std::string path = resolve_image(image);
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return dos::ERROR_FILE_NOT_FOUND;
  // This must come before the map is changed: save_state writes text made from the whole machine,
  // so a change another process made to a different drive would otherwise be overwritten. The
  // image was checked earlier, so a missing one leaves the drive untouched.
  refresh_state();
  Machine& m = running().machine;
  m.media[d->letter()] = path;
  d->set_medium(path, d->protect());
  return save_state();
}

int eject(char drive) {
  DisketteDrive* d = diskette(drive);
  if (!d) return not_a_diskette(drive);
  refresh_state();
  running().machine.media.erase(d->letter());
  // An empty name means no medium. The protection belongs to the drive and outlasts the medium.
  d->set_medium("", d->protect());
  return save_state();
}

int protect(char drive, bool on) {
  DisketteDrive* d = diskette(drive);
  if (!d) return not_a_diskette(drive);
  refresh_state();
  running().machine.protect[d->letter()] = on;
  d->set_medium(d->image(), on);
  return save_state();
}

namespace {
bool format_fits(DisketteDrive* d, const std::string& format, dos::fat::Format& f) {
  // parse_format has to run first because it fills f. A smaller format fits a larger drive, so
  // 720K passes in a 1.44M drive but 1.44M is refused in a 720K one.
  return dos::fat::parse_format(format, f) && dos::fat::format_bytes(f) <= dos::fat::format_bytes(d->capacity());
}
}  // namespace

int insert_blank(char drive, const std::string& format, std::string* created) {
  DisketteDrive* d = diskette(drive);
  if (!d) return not_a_diskette(drive);
  dos::fat::Format f;
  if (!format_fits(d, format, f)) return dos::ERROR_INVALID_PARAMETER;
  const std::string& folder = running().machine.diskette_folder;
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::string path;
  // Takes the first free number: with DISK1.IMG and DISK2.IMG present, the new image is DISK3.IMG.
  for (int n = 1;; ++n) {
    path = (fs::path(folder) / ("DISK" + std::to_string(n) + ".IMG")).string();
    if (!fs::exists(path, ec)) break;
  }
  if (int r = dos::fat::create_blank_image(path, f)) return r;
  // Set before insert runs, so the caller learns the path of the new image even if inserting it
  // fails.
  if (created) *created = path;
  return insert(drive, path);
}

int format(char drive, const std::string& format, std::string* created) {
  DisketteDrive* d = diskette(drive);
  if (!d) return not_a_diskette(drive);
  refresh_state();
  // Asked only after refresh_state, since another process may have inserted or ejected a medium
  // meanwhile.
  if (d->image().empty()) return insert_blank(drive, format, created);
  dos::fat::Format f;
  if (!format_fits(d, format, f)) return dos::ERROR_INVALID_PARAMETER;
  if (d->protect()) return dos::ERROR_WRITE_PROTECT;
  std::string image = d->image();
  d->set_medium("", false);  // the old medium's open files and cached state go first
  std::error_code ec;
  if (!fs::exists(image, ec)) fs::create_directories(fs::path(image).parent_path(), ec);  // a medium named, not made yet
  int r = dos::fat::create_blank_image(image, f);
  // The image goes back in whether or not it could be made. The drive then agrees with the media
  // map again, which was never changed here, so there is nothing to save.
  d->set_medium(image, false);
  if (created) *created = image;
  return r;
}

std::vector<DisketteStatus> diskettes() {
  refresh_state();
  std::vector<DisketteStatus> out;
  const Machine& m = running().machine;
  for (const DriveSpec& spec : m.drives) {
    if (spec.kind != DriveSpec::Kind::diskette) continue;
    DisketteStatus s;
    s.letter = spec.letter;
    s.capacity = spec.capacity;
    auto it = m.media.find(spec.letter);
    if (it != m.media.end()) {
      fs::path rel = fs::path(it->second).lexically_relative(m.diskette_folder);
      // With the folder /m/floppies, /m/floppies/DISK1.IMG is shown as DISK1.IMG. /m/other/X.IMG
      // would become ../other/X.IMG, and the leading ".." makes it show as the full path.
      s.image = !rel.empty() && rel.native().rfind("..", 0) != 0 ? rel.string() : it->second;
    }
    auto p = m.protect.find(spec.letter);
    s.write_protected = p != m.protect.end() && p->second;
    out.push_back(s);
  }
  return out;
}

std::vector<std::string> images() {
  std::vector<std::string> out;
  std::error_code ec;
  // A folder that is missing or cannot be opened gives an empty list through ec. Directory order
  // is unspecified, hence the sort at the end.
  for (const auto& e : fs::directory_iterator(running().machine.diskette_folder, ec)) {
    if (!e.is_regular_file(ec)) continue;
    std::string ext = detail::lower(e.path().extension().string());
    if (ext == ".img" || ext == ".ima") out.push_back(e.path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace machine
