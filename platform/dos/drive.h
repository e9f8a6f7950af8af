// The drive interface under the DOS layer, and the machine's table of drives.
//
// The DOS services (paths, handles, finds, wildcards, text mode, the verify
// flag, critical errors, fault injection) are written once over this small
// interface; host folders (hostdir/), FAT images (fat/) and network shares
// implement it. A drive sees paths already split and checked by the services:
// a list of components, each a DOS name in upper case ("REPORT.DOC", "~BACKUP~.001"),
// which the drive looks up case-insensitively by name or, for host folders, by
// the generated short alias. The empty list is the root.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

namespace dos::detail {

using Components = std::vector<std::string>;

enum class DriveKind { removable, fixed, remote };

// One directory entry as DOS reports it.
struct Entry {
  std::string name;          // "NAME.EXT" (or the alias), upper case; "." and ".." in subdirectories
  std::uint8_t attributes = 0;
  std::uint32_t size = 0;
  std::uint16_t date = 0;    // DOS date word
  std::uint16_t time = 0;    // DOS time word
};

// Space of a drive as INT 21h 36h reports it.
struct Space {
  std::uint32_t total_clusters = 0;
  std::uint32_t free_clusters = 0;
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t bytes_per_sector = 0;
};

// An open file of a drive. Offsets are absolute; the services keep the position.
// Every method returns 0 or a DOS error number (dos::Error): besides those
// named below, ERROR_NOT_READY when the medium was taken out, ERROR_GEN_FAILURE
// when the file's entry or chain is gone or damaged, ERROR_READ_FAULT and
// ERROR_WRITE_FAULT when the medium cannot be read or written.
class DriveFile {
 public:
  virtual ~DriveFile() = default;
  virtual int read(std::uint32_t offset, void* buffer, std::uint32_t count, std::uint32_t* done) = 0;
  // Writes what fits; *done < count with result 0 means the medium is full.
  // ERROR_ACCESS_DENIED on a handle opened for reading, ERROR_WRITE_PROTECT
  // on a write-protected medium.
  virtual int write(std::uint32_t offset, const void* buffer, std::uint32_t count, std::uint32_t* done) = 0;
  virtual std::uint32_t size() const = 0;
  // ERROR_HANDLE_DISK_FULL when the medium cannot hold the longer file.
  virtual int truncate(std::uint32_t size) = 0;
  virtual int get_stamp(std::uint16_t* date, std::uint16_t* time) = 0;
  // Kept as the last-write stamp when the file is closed (later writes do not change it).
  virtual int set_stamp(std::uint16_t date, std::uint16_t time) = 0;
  virtual int flush() = 0;  // to stable storage
  virtual int close() = 0;  // also flushes the directory entry; the object is then discarded
};

// One drive. Every method returns 0 or a DOS error number (dos::Error):
// besides those named below, ERROR_NOT_READY when no medium is in,
// ERROR_NOT_DOS_DISK when the medium holds no file system the drive reads,
// ERROR_WRITE_PROTECT for a change on a write-protected medium, and
// ERROR_GEN_FAILURE, ERROR_READ_FAULT or ERROR_WRITE_FAULT for a damaged or
// failing medium.
class Drive {
 public:
  virtual ~Drive() = default;
  virtual DriveKind kind() const = 0;
  // Called before every DOS call on this drive: 0 when a readable medium is in,
  // ERROR_NOT_READY when none is, ERROR_NOT_DOS_DISK when the medium cannot be
  // read as a FAT file system.
  virtual int check_ready() = 0;
  // Every entry of a directory: "." and ".." first in subdirectories, the volume
  // label (attribute 0x08) in the root when there is one. ERROR_PATH_NOT_FOUND
  // when it is not a directory.
  virtual int list(const Components& directory, std::vector<Entry>& out) = 0;
  // ERROR_FILE_NOT_FOUND when the last component is missing,
  // ERROR_PATH_NOT_FOUND when a directory on the way is.
  virtual int stat(const Components& path, Entry& out) = 0;
  // access: 0 read, 1 write, 2 read and write (else ERROR_INVALID_ACCESS).
  // ERROR_ACCESS_DENIED on a directory, or writing a read-only file.
  virtual int open(const Components& path, unsigned access, std::unique_ptr<DriveFile>& out) = 0;
  // Creates a file (or truncates an existing one, ERROR_ACCESS_DENIED if it is
  // read-only or a directory) open for writing, with the given attributes plus
  // archive. ERROR_ACCESS_DENIED also when the directory is full;
  // ERROR_PATH_NOT_FOUND for a name this drive cannot hold.
  virtual int create(const Components& path, std::uint8_t attributes, std::unique_ptr<DriveFile>& out) = 0;
  // Creates a file only where no entry has the name yet (ERROR_FILE_EXISTS
  // when a file or directory does), as create otherwise. By default the entry
  // is looked at (stat), then made; a drive that can make the file and refuse
  // an existing name in one step does.
  virtual int create_new(const Components& path, std::uint8_t attributes, std::unique_ptr<DriveFile>& out);
  // A hint for a caller that makes the file when it is missing: true when the
  // drive believes, without looking at the medium, that no entry has this
  // name, so that create_new (which checks) may be tried before any open.
  virtual bool expects_missing(const Components&) { return false; }
  // ERROR_ACCESS_DENIED for read-only files and directories,
  // ERROR_SHARING_VIOLATION where the drive refuses to delete an open file.
  virtual int remove(const Components& path) = 0;
  // Files and directories, within the drive. ERROR_ACCESS_DENIED when the
  // target exists or a directory would move below itself.
  virtual int rename(const Components& from, const Components& to) = 0;
  virtual int make_directory(const Components& path) = 0;    // ERROR_ACCESS_DENIED when the name exists
  virtual int remove_directory(const Components& path) = 0;  // ERROR_ACCESS_DENIED when not empty
  virtual int set_attributes(const Components& path, std::uint8_t attributes) = 0;
  // What _dos_setfileattr asks of the drive: the bits 0x27 of `attributes` for
  // a file or a directory, which keeps its directory bit; the directory bit
  // asked for a file is ERROR_ACCESS_DENIED. By default the entry is looked
  // at (stat), then set; a drive that can do both with one look-up does.
  virtual int change_attributes(const Components& path, unsigned attributes);
  virtual int set_stamp(const Components& path, std::uint16_t date, std::uint16_t time) = 0;
  virtual int space(Space& out) = 0;
  virtual bool write_protected() const { return false; }
};

inline int Drive::change_attributes(const Components& path, unsigned attributes) {
  Entry e;
  if (int s = stat(path, e)) return s;
  bool dir = e.attributes & _A_SUBDIR;
  if ((attributes & _A_SUBDIR) && !dir) return ERROR_ACCESS_DENIED;
  unsigned value = (attributes & 0x27) | (dir ? _A_SUBDIR : 0);
  return set_attributes(path, static_cast<std::uint8_t>(value));
}

inline int Drive::create_new(const Components& path, std::uint8_t attributes, std::unique_ptr<DriveFile>& out) {
  Entry e;
  int s = stat(path, e);
  if (s == 0) return ERROR_FILE_EXISTS;
  if (s != ERROR_FILE_NOT_FOUND) return s;
  return create(path, attributes, out);
}

// The machine's drives, by letter ('A'..'Z'). The services look drives up here;
// the machine (platform/machine) fills the table at start.
void mount(char letter, std::shared_ptr<Drive> drive);
void unmount(char letter);
std::shared_ptr<Drive> drive_for(char letter);  // null when there is none
void unmount_all();

// The network under the redirector (_dos_redirect_device): connects the
// network name "\\SERVER\SHARE" with the password, which is valid only for the
// call, and gives the drive of the share, or a DOS error number (53, 67, 86,
// 5 ...). The drive's kind is remote; it disconnects when it goes. Without a
// network every redirection fails with 1, as DOS without a network driver.
using NetworkConnect =
    std::function<int(const std::string& network_name, const char* password, std::shared_ptr<Drive>& out)>;
void set_network(NetworkConnect connect);

// Critical errors: when critical errors are not suppressed (SetErrorMode) and a
// drive is not ready (or write-protected), the services ask this handler, which
// the windowing layer sets to the system's Retry/Cancel box. Without a handler
// the call fails at once.
enum class CriticalAnswer { retry, fail };
using CriticalErrorHandler = std::function<CriticalAnswer(char drive_letter, int error, bool writing)>;
void set_critical_error_handler(CriticalErrorHandler handler);

// Fault injection for tests, counting DOS calls of the run from the moment the
// plan is set. Each fault fires once; 0 means never.
struct FaultPlan {
  long fail_open = 0;    // the n-th open fails (error 5 ... as a real open would: 31)
  long fail_create = 0;  // the n-th create fails
  long fail_read = 0;    // the n-th read fails (error 30)
  long fail_write = 0;   // the n-th write fails (error 29)
  char full_drive = 0;   // the medium in this drive is full once full_after more bytes are written
  std::uint64_t full_after = 0;
  char eject_drive = 0;  // the medium in this drive is taken out before the eject_before-th DOS call
  long eject_before = 0;
};
void set_fault_plan(const FaultPlan& plan);
void clear_fault_plan();

// How a "take the medium out" fault takes it out: the machine routes it through
// its diskette drive, so that its state (and the state file) sees the change.
// Without a handler the drive is unmounted.
void set_eject_handler(std::function<void(char drive_letter)> handler);

// The Windows directory ("C:\WINDOWS") and the program's directory, for
// GetWindowsDirectory, GetSystemDirectory (WINDOWS\SYSTEM) and OpenFile's search.
void set_directories(const std::string& windows, const std::string& program);
std::string program_directory();  // as set ("C:\\DIR"); "C:\\" before it is

// The machine's clock behind the system date and time (_dos_getdate,
// _dos_gettime). By default it is the host's local time; set_clock makes it
// run on from the given local moment instead (the machine file's clock key,
// tests that need a known present); clear_clock goes back to the host's time.
// The stamps the drives give the files they write stay the host's. set_clock
// refuses (false) a moment that valid_clock refuses.
struct ClockSetting {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};
// True for a real date and time of the years DOS dates hold (1980-2107).
bool valid_clock(const ClockSetting& moment);
bool set_clock(const ClockSetting& moment);
void clear_clock();
// The DOS environment's PATH ("C:\\DOS;C:\\WINDOWS"; "" leaves it unset), for
// getenv and the last step of OpenFile's search.
void set_search_path(const std::string& path);

// Resets the program-visible DOS state (current drive and directories, open
// handles, searches, verify flag, error mode) as at the start of a program.
void reset_state(char current_drive, const std::string& current_directory);

}  // namespace dos::detail
