// vrdos [--machine FILE] COMMAND [&& COMMAND ...]: runs DOS commands on the
// drives of a machine (the default machine when no file is given), stopping
// at the first that fails; the exit status is 0 when all succeeded.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/winfile.h"
#include "platform/dos/drive.h"
#include "platform/dos/fat/fat.h"
#include "platform/dos/watch/watch.h"
#include "platform/machine/machine.h"
#include "tools/vrdos/vrdos.h"

// The files that ship beside vrlite (embedded by the build).
extern const machine::ShippedFile vrlite_shipped_files[];
extern const std::size_t vrlite_shipped_files_count;

namespace {

using namespace vrdos;

const char kUsage[] =
    "usage: vrdos [--machine FILE] COMMAND [&& COMMAND ...]\n"
    "commands: DIR [path] [/A] [/S]   COPY src [dst]   XCOPY src [dst] [/S] [/E] [/H]\n"
    "          DEL path   MD path   RD path   CD [path]   D:\n"
    "          ATTRIB [+R|-R|+H|-H|+S|-S|+A|-A] [path]   TYPE path\n"
    "          FORMAT A: [/F:360|720|1200|1440|2880]   INSERT A: image   EJECT A:\n"
    "          PROTECT A: ON|OFF   FREE [d:]\n"
    "          NET USE d: \\\\SERVER\\SHARE [/PASSWORD:pw]   NET USE d: /DELETE   NET USE\n"
    "          (without /PASSWORD the password is read from the terminal or standard input;\n"
    "           connections last for the run)\n";

// Words of the command line; double quotes group words with blanks.
std::vector<std::string> words(int argc, char** argv, int first) {
  std::vector<std::string> out;
  for (int i = first; i < argc; ++i) {
    std::string cur;
    bool quoted = false, any = false;
    for (const char* p = argv[i];; ++p) {
      char c = *p;
      if (c == '"') {
        quoted = !quoted;
        any = true;
        continue;
      }
      if (c == 0 || (!quoted && std::isspace(static_cast<unsigned char>(c)))) {
        if (any || !cur.empty()) out.push_back(cur);
        cur.clear();
        any = false;
        if (c == 0) break;
        continue;
      }
      cur.push_back(c);
    }
  }
  return out;
}

int run(const std::vector<std::string>& command) {
  std::string name = command[0];
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Args args(command.begin() + 1, command.end());
  if (name.size() == 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])) && args.empty()) {
    if (dos::_chdrive(name[0] - 'A' + 1) != 0) return complain("Invalid drive specification");
    return 0;
  }
  struct Entry {
    const char* name;
    int (*run)(const Args&);
  };
  static const Entry table[] = {
      {"DIR", cmd_dir},       {"COPY", cmd_copy},     {"XCOPY", cmd_xcopy},   {"DEL", cmd_del},
      {"ERASE", cmd_del},     {"MD", cmd_md},         {"MKDIR", cmd_md},      {"RD", cmd_rd},
      {"RMDIR", cmd_rd},      {"CD", cmd_cd},         {"CHDIR", cmd_cd},      {"ATTRIB", cmd_attrib},
      {"TYPE", cmd_type},     {"FORMAT", cmd_format}, {"INSERT", cmd_insert}, {"EJECT", cmd_eject},
      {"PROTECT", cmd_protect}, {"FREE", cmd_free},       {"NET", cmd_net},
  };
  for (const Entry& e : table)
    if (name == e.name) return e.run(args);
  return complain("Bad command or file name - " + command[0]);
}

}  // namespace

int main(int argc, char** argv) {
  std::string machine_file;
  int i = 1;
  for (; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--machine") && i + 1 < argc) {
      machine_file = argv[++i];
    } else if (!std::strncmp(argv[i], "--machine=", 10)) {
      machine_file = argv[i] + 10;
    } else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      break;
    }
  }
  // With TZ set, the C library reads the zone once instead of at every stamp conversion.
  if (!std::getenv("TZ")) setenv("TZ", ":/etc/localtime", 0);
  std::vector<std::string> all = words(argc, argv, i);
  if (all.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
#ifdef VRDOS_NETWORK
  scrub_password_arguments(argc, argv);
#else
  // This build is linked statically and cannot load the network client: a
  // line with NET runs in the build that carries it, beside this one.
  if (is_net_command(all)) {
    std::string self(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    std::string twin = n > 0 ? self.substr(0, self.rfind('/', static_cast<std::size_t>(n))) + "/vrdos-net" : "";
    if (!twin.empty()) ::execv(twin.c_str(), argv);
    std::fprintf(stderr, "vrdos: NET needs %s, which cannot be started\n", twin.empty() ? "vrdos-net" : twin.c_str());
    return 2;
  }
#endif
  machine::Machine m;
  std::string error;
  // A default machine made now holds vrlite in its program directory, as the
  // launcher would have left it.
  const std::vector<machine::ShippedFile> files(vrlite_shipped_files, vrlite_shipped_files + vrlite_shipped_files_count);
  bool loaded =
      machine_file.empty() ? machine::load_default(m, error, files) : machine::load(machine_file, m, error);
  if (!loaded || !machine::start(m, error)) {
    std::fprintf(stderr, "vrdos: %s\n", error.c_str());
    return 2;
  }
  SetErrorMode(SEM_FAILCRITICALERRORS);  // a missing diskette is an error message, not a question
#ifdef VRDOS_NETWORK
  machine::start_network();
#endif
  int status = 0;
  std::vector<std::string> command;
  for (std::size_t k = 0; k <= all.size(); ++k) {
    if (k == all.size() || all[k] == "&&") {
      if (command.empty()) {
        status = complain("Syntax error");
        break;
      }
      status = run(command);
      for (std::string& w : command) scrub(w);
      command.clear();
      if (status) break;
      continue;
    }
    command.push_back(all[k]);
  }
  for (std::string& w : all) scrub(w);
  dos::detail::reset_state('C', "");  // closes what is still open
  end_connections();  // the sessions end with the run
  flush_output();
  std::fflush(nullptr);
  // Every drive wrote its changes through at each call and every file is
  // closed: tearing down the drives and their caches one by one would only
  // spend time the system spends anyway at exit. Images written get their
  // modification time (writes through a mapping leave it alone) and their
  // mappings go; the kernel's release of the change notices, which waits for
  // the other processors, is left to a child that ends after us.
  dos::fat::release_images();
  dos::watch::hand_off_notices_before_exit();
  std::_Exit(status);
}
