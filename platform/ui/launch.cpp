// The launcher: the machine's start-up before a program's WinMain. Reads its
// own options, loads and starts the machine, puts the program's shipped files
// into the program directory, finds an earlier instance of the program on the
// same machine and runs WinMain under the chosen front end. SIGTERM and
// SIGINT end the program as the end of a Windows session would.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/dos/dos.h"
#include "platform/dos/watch/watch.h"
#include "platform/machine/machine.h"
#include "platform/shell/shell.h"
#include "platform/ui/child_programs.h"
#include "platform/ui/instance.h"
#include "platform/ui/launch_signals.h"
#include "platform/ui/launch_options.h"
#include "platform/ui/program_start.h"
#include "platform/ui/ui.h"
#include "platform/win/frontend.h"

namespace ui {
namespace {

constexpr int exit_usage = 2;

int fail(const machine::Program& program, const std::string& message) {
  std::cerr << program.name << ": " << message << "\n";
  return exit_usage;
}

// Copies each shipped file into the program directory when it is not there.
void put_shipped_files(const machine::Program& program, const std::string& start) {
  for (std::size_t i = 0; i < program.file_count; ++i) {
    const machine::ShippedFile& file = program.files[i];
    std::string path = start;
    if (path.empty() || path.back() != '\\') path += '\\';
    path += file.name;
    if (dos::FILE* existing = dos::fopen(path.c_str(), "rb")) {
      dos::fclose(existing);
      continue;
    }
    dos::FILE* out = dos::fopen(path.c_str(), "wb");
    bool written = out != nullptr && dos::fwrite(file.data, 1, file.size, out) == file.size;
    if (out != nullptr && dos::fclose(out) != 0) written = false;
    if (!written) std::cerr << program.name << ": cannot write " << path << "\n";
  }
}

bool read_host_file(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return static_cast<bool>(in) || in.eof();
}

// A non-null previous-instance handle for WinMain; only its being non-null counts.
HINSTANCE previous_instance_handle() { return reinterpret_cast<HINSTANCE>(std::uintptr_t{1}); }

}  // namespace

int launch(int argc, char** argv, const machine::Program& program) {
  detail::LaunchOptions options;
  std::string error;
  if (!detail::parse_launch_options(argc, argv, options, error)) {
    std::cerr << program.name << ": " << error << "\n" << detail::launch_usage(program.name);
    return exit_usage;
  }
  if (options.help) {
    std::cout << detail::launch_usage(program.name);
    return 0;
  }
  // With TZ unset the C library looks at /etc/localtime again at every local
  // time conversion (one file stamp set or read each); named, the same zone
  // is read once. Set before any thread starts: setenv is not thread-safe.
  if (!std::getenv("TZ")) setenv("TZ", ":/etc/localtime", 0);
  // Before any thread starts, so that every thread leaves the signals to it.
  detail::SessionSignals signals;
  signals.start(program.name);

  std::string script;
  if (options.front == detail::LaunchOptions::Front::script && !read_host_file(options.script, script)) {
    return fail(program, "cannot read the script " + options.script);
  }

  machine::Machine m;
  // A default machine made now holds the program in its program directory.
  std::vector<machine::ShippedFile> files;
  if (!program.start) files.assign(program.files, program.files + program.file_count);
  bool loaded =
      options.machine.empty() ? machine::load_default(m, error, files) : machine::load(options.machine, m, error);
  if (!loaded) return fail(program, error);
  if (program.start) m.start = program.start;
  if (!options.start.empty()) m.start = options.start;
  if (!machine::start(m, error)) return fail(program, error);
  machine::start_network();

  detail::InstanceLock lock;
  std::string folder = detail::run_folder_of(m.run_folder, m.file, m.folder);
  detail::InstanceLock::Result instance = lock.acquire(folder, program.name, error);
  if (instance == detail::InstanceLock::Result::failed) {
    // Without a lock the program still runs; it just cannot find other instances.
    std::cerr << program.name << ": " << error << "\n";
  } else if (instance == detail::InstanceLock::Result::first && !lock.serve(error)) {
    std::cerr << program.name << ": " << error << "\n";
  }

  put_shipped_files(program, m.start);
  shell::install_help();
  // Programs this one starts (Program Manager's items) run on the same machine
  // under the same kind of front end.
  detail::ChildLaunch children;
  children.machine_file = m.file;
  children.script = options.front == detail::LaunchOptions::Front::script;
  children.open_browser = options.open_browser;
  children.scripts = options.child_scripts;
  detail::set_child_launch(children);
  shell::install_program_manager();
  shell::set_program_starter(detail::start_child);

  HINSTANCE handle = win::frontend::begin_program(program.resources, m.screen_width, m.screen_height, m.memory);
  int code = 0;
  if (instance == detail::InstanceLock::Result::later) {
    detail::RemoteInstance remote(lock.socket_path());
    remote.address();  // now, while the first surely runs
    win::frontend::set_instance_link(&remote);
    detail::set_program_start(handle, previous_instance_handle());
    if (options.front == detail::LaunchOptions::Front::script) {
      code = run_script(program, script, std::cerr);
    } else {
      // Usually the program hands over to the first instance and ends without
      // a window; one that goes on gets a page of its own.
      WebOptions web;
      web.port = 0;  // the first holds the chosen port
      web.open_browser = options.open_browser;
      web.announce_at_once = false;
      code = run_web(program, web);
    }
    win::frontend::set_instance_link(nullptr);
    std::string address = remote.address();
    if (!address.empty()) {
      std::cout << program.name << " is already running on this machine: " << address << std::endl;
    } else {
      std::cout << program.name << " is already running on this machine" << std::endl;
    }
  } else {
    detail::set_program_start(handle, nullptr);
    if (options.front == detail::LaunchOptions::Front::script) {
      code = run_script(program, script, std::cerr);
    } else {
      WebOptions web;
      web.port = options.port;
      web.open_browser = options.open_browser;
      code = run_web(program, web);
    }
  }
  win::frontend::end_program();
  lock.stop();
  // The machine's session lasts while a program started from this one runs.
  detail::wait_children(std::cerr);
  // The process ends with the launch: the kernel's release of the change
  // notices, which waits for the other processors, is left to a child that
  // ends after it.
  dos::watch::hand_off_notices_before_exit();
  return code;
}

}  // namespace ui
