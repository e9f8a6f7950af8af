// vrcheck [--machine FILE] [--images DIR | IMAGE ... | PATH] [--against PATH] [--json]:
// checks a backup set without restoring it and without changing any of it.
// Exit status 0 when the set is whole (and equals its source), 1 when a
// problem or a difference was found, 2 on bad use.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/drive.h"
#include "platform/machine/machine.h"
#include "platform/win/windows.h"
#include "tools/password/password.h"
#include "tools/vrcheck/vrcheck.h"

// Reads the command line, settles which backup set is meant and whether a source is compared with
// it, runs the check and turns the findings into the exit status. Contradictory options are
// refused before anything is started. A machine is started only when a path names one of its
// drives; network paths are then swapped for drive letters, the set is opened, check_set fills it
// and one of the two printers shows it. From the connecting step on, success and failure share one
// clean-up at the end of main.
extern const machine::ShippedFile vrlite_shipped_files[];
extern const std::size_t vrlite_shipped_files_count;

namespace {

using namespace vrcheck;

// The problem and difference names at the end repeat the table in report.cpp, and the exit
// statuses are those main returns, so a change in either place belongs here too.
const char kUsage[] =
    "usage: vrcheck [--machine FILE] [--images DIR | IMAGE ... | PATH] [--against PATH] [--json]\n"
    "\n"
    "Checks a backup set without restoring it: every diskette, every file, every\n"
    "compressed stream decoded to its end, every file cut across diskettes\n"
    "followed to its last fragment. It changes nothing: no image, file, marker,\n"
    "stamp or archive bit.\n"
    "\n"
    "The set, one of:\n"
    "  IMAGE ...        diskette images, in any order: they are read in the order\n"
    "                   of the numbers in their ~BACKUP~ markers\n"
    "  --images DIR     every image (*.img, *.ima) of a folder\n"
    "  PATH             a directory of the machine that a backup went to\n"
    "                   ('C:\\BACKUP'), a diskette drive ('A:'), or a network\n"
    "                   path ('\\\\SERVER\\SHARE\\DIR')\n"
    "\n"
    "Options:\n"
    "  --against PATH   compares each file with the file it backs up below PATH,\n"
    "                   a path of the machine: 'C:\\' for a backup that recreated\n"
    "                   the directory tree, the source directory for a flat one\n"
    "  --machine FILE   the machine whose drives the paths name (without it, the\n"
    "                   default machine)\n"
    "  --json           the report as JSON, for scripts\n"
    "  --help           this text\n"
    "\n"
    "Quote DOS paths on the shell's command line. The password of a network\n"
    "path is asked for at the terminal, or read as a line from standard input.\n"
    "Progress goes to standard error for sets of more than three diskettes.\n"
    "\n"
    "Exit status: 0 the set is whole (with --against: and every file equals its\n"
    "source), 1 a problem or a difference was found, 2 bad use.\n"
    "Problems: missing-diskette repeated-diskette unnumbered-diskette not-fat\n"
    "fat-not-clean marker-damaged chain-open fragment-missing fragment-short\n"
    "fragment-stale stream-not-ended data-after-end unreadable; differences:\n"
    "differs newer-at-source missing-at-source missing-in-set (docs/vrcheck.md).\n";

int bad_use(const std::string& message) {
  std::fprintf(stderr, "vrcheck: %s\n(vrcheck --help tells how to use it)\n", message.c_str());
  return 2;
}

// "C:\..." or "C:", or a network path "\\SERVER\SHARE...".
bool is_machine_path(const std::string& s) {
  // The cast is needed because isalpha is undefined for a negative char, which a byte above 7Fh is
  // where char is signed. A bare C: is enough here, while two backslashes need at least one more
  // character after them.
  if (s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':') return true;
  return s.size() > 2 && s[0] == '\\' && s[1] == '\\';
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A network path connected to a free drive letter for the run.
struct Connection {
  // Zero means nothing was connected; disconnect then does nothing, so main can call it after a
  // failure as well.
  char letter = 0;
};

// Replaces a network path by the path of a drive it is connected to (the
// password asked for). False with a message when it cannot be connected.
bool connect(std::string& path, Connection& connection, std::string& error) {
  // A path that is not a network path, among them the empty one of an option not given, succeeds
  // unchanged, which lets main pass both paths without testing them first.
  if (path.size() < 3 || path[0] != '\\' || path[1] != '\\') return true;
  // For \\SERVER\SHARE\DIR the search from index 2 finds the backslash at 8, and the next one is
  // at 14: the network name is the first 14 characters and rest is DIR. Without a directory
  // share_end is npos, so substr takes the whole path as the name.
  std::size_t server_end = path.find('\\', 2);
  if (server_end == std::string::npos || server_end == 2) {
    error = path + ": a network path is \\\\SERVER\\SHARE or \\\\SERVER\\SHARE\\DIR";
    return false;
  }
  std::size_t share_end = path.find('\\', server_end + 1);
  std::string network_name = upper(path.substr(0, share_end));
  std::string rest = share_end == std::string::npos ? "" : path.substr(share_end + 1);
  char letter = 0;
  // Tries Z down to D and stops at the first letter without a drive; A, B and C are left alone.
  for (char l = 'Z'; l > 'C' && letter == 0; --l)
    if (!dos::detail::drive_for(l)) letter = l;
  if (letter == 0) {
    error = "no drive letter is free for " + network_name;
    return false;
  }
  std::string password = tools::ask_password(network_name);
  // The call gets one buffer with two zero-terminated strings in a row, the network name and then
  // the password. The zeros are pushed by hand because appending a string does not carry its
  // terminator along.
  std::string call = network_name;
  call.push_back('\0');
  call += password;
  call.push_back('\0');
  tools::scrub(password);
  char local[3] = {letter, ':', 0};
  unsigned e = dos::_dos_redirect_device(4, 0, local, call.c_str());
  tools::scrub(call);
  if (e != 0) {
    error = network_name + " cannot be connected: " + dos::error_text(e) + " (error " + std::to_string(e) + ")";
    return false;
  }
  connection.letter = letter;
  // On drive Z, \\SERVER\SHARE\DIR becomes Z:\DIR, and a bare \\SERVER\SHARE becomes the root of
  // Z.
  path = std::string(1, letter) + ":\\" + rest;
  return true;
}

void disconnect(const Connection& connection) {
  if (connection.letter == 0) return;
  char local[3] = {connection.letter, ':', 0};
  dos::_dos_cancel_redirection(local);
}

// The machine, loaded and started: the drives that paths name.
bool start_machine(const Options& options, std::string& error) {
  machine::Machine m;
  const std::vector<machine::ShippedFile> files(vrlite_shipped_files,
                                                vrlite_shipped_files + vrlite_shipped_files_count);
  bool loaded = options.machine_file.empty() ? machine::load_default(m, error, files)
                                             : machine::load(options.machine_file, m, error);
  // Faults of the machine file are for tests of the programs, not for a check.
  m.faults = dos::detail::FaultPlan{};
  if (!loaded || !machine::start(m, error)) return false;
  machine::start_network();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Accepts --name VALUE, where it moves i on past the value, and --name=VALUE. A name that ends
    // the command line without a value gives false and so ends in bad_use further down.
    auto value = [&](const char* name, std::string& out) {
      std::size_t n = std::strlen(name);
      if (a == name) {
        if (i + 1 >= argc) return false;
        out = argv[++i];
        return true;
      }
      if (a.compare(0, n + 1, std::string(name) + "=") == 0) {
        out = a.substr(n + 1);
        return true;
      }
      return false;
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--json") {
      options.json = true;
    } else if (value("--machine", options.machine_file) || value("--images", options.images_folder) ||
               value("--against", options.against)) {
      continue;
    } else if (a.size() > 1 && a[0] == '-') {
      return bad_use("unknown option " + a);
    } else if (is_machine_path(a)) {
      if (!options.set_path.empty()) return bad_use("one PATH at a time: " + options.set_path + " and " + a);
      options.set_path = a;
    } else {
      // Whatever is left is taken as a host file, a lone - included, because the option test asks
      // for more than one character.
      options.images.push_back(a);
    }
  }
  bool images = !options.images_folder.empty() || !options.images.empty();
  if (!images && options.set_path.empty()) return bad_use("no backup set given: IMAGE ..., --images DIR or PATH");
  if (images && !options.set_path.empty()) return bad_use("images and a PATH of the machine together");
  if (!options.against.empty() && !is_machine_path(options.against))
    return bad_use("--against takes a path of the machine (C:\\DATA), not " + options.against);
  // The letter is folded to upper case, so a: is refused like A:. A network path starts with a
  // backslash and passes.
  if (images && !options.against.empty() && std::toupper(static_cast<unsigned char>(options.against[0])) == SET_DRIVE)
    return bad_use(std::string("the images are read through drive ") + SET_DRIVE + ":, which --against cannot name");

  // With TZ set, the C library reads the zone once instead of at every stamp conversion.
  if (!std::getenv("TZ")) setenv("TZ", ":/etc/localtime", 0);
  std::string error;
  // Images without --against need no machine, so none is loaded for them and only the DOS state is
  // reset.
  bool needs_machine = !options.set_path.empty() || !options.against.empty();
  if (needs_machine && !start_machine(options, error)) {
    std::fprintf(stderr, "vrcheck: %s\n", error.c_str());
    return 2;
  }
  if (!needs_machine) dos::detail::reset_state(SET_DRIVE, "");
  SetErrorMode(SEM_FAILCRITICALERRORS);  // a missing diskette is a finding, not a question

  Set set;
  Connection set_connection, against_connection;
  // Stays at 2 until a check has run, so the failures below need not set it.
  int status = 2;
  std::string set_path = options.set_path;
  std::string against = options.against;
  bool ready = connect(set_path, set_connection, error) && connect(against, against_connection, error);
  if (ready) {
    ready = images ? open_images(options, set, error) : open_directory(set_path, set, error);
    // A network path is shown as given, not as the drive it is connected to.
    if (ready && set_connection.letter != 0) set.described = options.set_path;
  }
  if (ready && !against.empty()) {
    char full[128];
    dos::find_t probe;
    if (dos::full_path(against.c_str(), full, sizeof full) != 0) {
      error = options.against + " is not a path of the machine";
      ready = false;
    } else {
      set.against_root = full;
      // The root has to end in a backslash because names are appended to it directly: C:\DATA
      // gains one, while the root of a drive already has it.
      if (set.against_root.back() != '\\') set.against_root += '\\';
      // Probes the source before the check begins. The codes for no more files and file not found
      // are accepted, since an empty directory can still be compared with; another error ends the
      // run with status 2.
      unsigned found = dos::_dos_findfirst((set.against_root + "*.*").c_str(),
                                           dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_SUBDIR, &probe);
      if (found != 0 && found != dos::ERROR_NO_MORE_FILES && found != dos::ERROR_FILE_NOT_FOUND) {
        error = options.against + ": " + dos::error_text(found);
        ready = false;
      }
    }
  }
  if (!ready) {
    std::fprintf(stderr, "vrcheck: %s\n", error.c_str());
  } else {
    check_set(set, true);
    if (options.json) {
      print_json(set);
    } else {
      print_text(set);
    }
    status = set.findings.empty() ? 0 : 1;
  }
  // This comes before the two disconnects so that what is open on a connected drive is closed
  // before its letter is given up.
  dos::detail::reset_state(SET_DRIVE, "");  // closes what is still open
  disconnect(set_connection);
  disconnect(against_connection);
  std::fflush(nullptr);
  return status;
}
