// The computer the programs run on: its drives, diskettes, Windows directory,
// program directory, memory and screen, read from a machine file (INI) or the
// embedded default machine, and the diskette actions of the drive tray.
//
// Machine file (paths relative to the file):
//   [machine]   start = C:\APP   windows = C:\WINDOWS   memory = 4M   screen = 640x480   run = run
//               clock = 1993-03-05 21:07   (the system clock runs on from there; default: the host's)
//               path = C:\DOS;C:\WINDOWS   (the DOS environment's PATH)
//   [drives]    A = diskette 1.44M | C = folder c | E = image hd.img
//   [diskettes] folder = floppies   A = floppies/DISK1.IMG   protect = A
//   [network]   SERVER = [USER@]127.0.0.1:1445   (the user name given to that server; default: the login name)
//   [faults]    write = 17 | open | create | read = n   full = A:300000   eject = A:40
// Which medium is in a diskette drive is kept in a state file beside the
// machine file (NAME.state), which wins over [diskettes] once it exists.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/drive.h"
#include "platform/machine/shipped_file.h"

namespace machine {

struct DriveSpec {
  char letter = 0;
  enum class Kind { diskette, folder, image } kind = Kind::folder;
  std::string capacity;   // diskette: "360K", "720K", "1.2M", "1.44M", "2.88M" (largest format it takes)
  std::string host_path;  // folder or image, absolute
  int line = 0;           // of the machine file, for messages (0: none)
};

// The default machine's program directory, also the start directory of a
// machine file that names none.
extern const char kDefaultStart[];

struct Machine {
  std::string file;        // absolute path of the machine file ("" for none)
  std::string folder;      // the folder paths are relative to
  std::string run_folder;  // locks and sockets of running programs
  std::string start = kDefaultStart;
  int start_line = 0;      // of the machine file's start key (0: none)
  std::string windows = "C:\\WINDOWS";
  std::string path;  // the DOS environment's PATH, "" when unset
  std::uint32_t memory = 4u << 20;
  int screen_width = 640;
  int screen_height = 480;
  std::vector<DriveSpec> drives;
  std::string diskette_folder;             // absolute
  std::map<char, std::string> media;       // drive letter -> image (absolute), from the state file or [diskettes]
  std::map<char, bool> protect;            // write-protect per drive
  std::map<std::string, std::string> network;  // server name (upper case) -> [user@]host:port
  bool clock_set = false;                  // [machine] clock: the system clock's moment at start
  dos::detail::ClockSetting clock;
  dos::detail::FaultPlan faults;
};

// Reads a machine file; false with a message naming the file and line on error.
bool load(const std::string& path, Machine& out, std::string& error);
// The embedded default machine, created on first use under $XDG_DATA_HOME/vorlane
// (else ~/.local/share/vorlane): C: with the program directory (kDefaultStart)
// and C:\WINDOWS, D: the home folder, A: a 1.44M diskette drive holding a
// fresh blank image. A machine made now gets `files` (the files that ship
// beside its programs) in its program directory, as if installed there.
bool load_default(Machine& out, std::string& error, const std::vector<ShippedFile>& files = {});

// Mounts the machine's drives into the DOS layer, applies the fault plan and
// sets the current drive and directory to the start directory.
bool start(const Machine& machine, std::string& error);
const Machine& current();

// Loads the machine's network driver: from now on the redirector connects
// shares of SMB servers, those of [network] by their names and any other by
// its host name. Without it the redirector answers 1, as DOS without a
// network (vrdos starts it only for NET commands, since it has to start the
// one of its builds that carries the network).
void start_network();

// Diskette actions; each is kept in the state file. 0 or a DOS error number.
int insert(char drive, const std::string& image);  // image: absolute, or relative to the machine file
int eject(char drive);
int protect(char drive, bool on);
// Makes a new blank image of the given format ("360K" ... "2.88M", or 360/720/1200/1440/2880)
// in the diskette folder and inserts it; its path in *created.
int insert_blank(char drive, const std::string& format, std::string* created);

// FORMAT: a blank image of the given format in the drive; the medium in the
// drive is overwritten, or a new image is made in the diskette folder when the
// drive is empty (as insert_blank). 19 when write-protected, 87 for a format the
// drive does not take.
int format(char drive, const std::string& format, std::string* created);

struct DisketteStatus {
  char letter = 0;
  std::string capacity;
  std::string image;  // relative to the diskette folder when inside it, else absolute; "" when empty
  bool write_protected = false;
};
std::vector<DisketteStatus> diskettes();
std::vector<std::string> images();  // image files of the diskette folder (names)

}  // namespace machine
