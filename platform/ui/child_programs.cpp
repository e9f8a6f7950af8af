// Starting the machine's programs in processes of their own, and waiting for
// them when the program that started them ends.
#include "platform/ui/child_programs.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <mutex>
#include <string_view>
#include <vector>

// Starts listed programs from the folder of the running executable and collects their exit codes.
// set_child_launch stores the options, start_child turns them into a command line and records the
// new process, and wait_children empties that record. One mutex guards both the options and the
// list, and is not held while a process is started or waited for.
extern char** environ;

namespace ui::detail {
namespace {

std::mutex children_mutex;
ChildLaunch launch_settings;
struct Child {
  pid_t pid;
  std::string program;
};
std::vector<Child> children;

// An empty result means the link could not be read; start_child then gives up.
std::string own_folder() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.parent_path().string();
}

}  // namespace

// The programs the build made for the machine, named by the build.
#ifndef VR_MACHINE_PROGRAMS
#define VR_MACHINE_PROGRAMS ""
#endif

bool is_machine_program(const std::string& program) {
  const std::string_view all = VR_MACHINE_PROGRAMS;
  for (std::size_t at = 0; at <= all.size();) {
    // Compares whole entries: in "app,setup", "app" matches and "set" does not. After the last
    // entry, at passes the size and the loop ends.
    std::size_t comma = all.find(',', at);
    if (comma == std::string_view::npos) comma = all.size();
    if (!program.empty() && all.substr(at, comma - at) == program) return true;
    at = comma + 1;
  }
  return false;
}

void set_child_launch(const ChildLaunch& launch) {
  std::lock_guard lock(children_mutex);
  launch_settings = launch;
}

bool start_child(const std::string& program, const std::string& start_directory) {
  if (!is_machine_program(program)) return false;
  std::string folder = own_folder();
  if (folder.empty()) return false;
  std::string exe = folder + "/" + program;
  if (::access(exe.c_str(), X_OK) != 0) return false;
  ChildLaunch settings;
  {
    std::lock_guard lock(children_mutex);
    settings = launch_settings;
  }
  std::vector<std::string> args = {exe};
  if (!settings.machine_file.empty()) args.insert(args.end(), {"--machine", settings.machine_file});
  args.insert(args.end(), {"--start", start_directory});
  if (settings.script) {
    // Unattended: a program with no script of its own would wait for a person forever.
    auto it = settings.scripts.find(program);
    if (it == settings.scripts.end()) {
      std::cerr << program << ": no script for it (--child-script " << program << "=FILE); not started\n";
      return false;
    }
    args.insert(args.end(), {"--script", it->second});
  } else {
    args.insert(args.end(), {"--ui", "web"});
    if (!settings.open_browser) args.push_back("--no-browser");
  }
  std::vector<char*> argv;
  // The pointers refer into the strings of args, which must not change from here until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  std::lock_guard lock(children_mutex);
  children.push_back(Child{pid, program});
  return true;
}

int wait_children(std::ostream& log) {
  std::vector<Child> waiting;
  {
    std::lock_guard lock(children_mutex);
    // Taking the whole list leaves a child started during the wait for the next call.
    waiting.swap(children);
  }
  int result = 0;
  for (const Child& c : waiting) {
    int status = 0;
    if (waitpid(c.pid, &status, 0) < 0) continue;
    // A child ended by a signal counts as 128 plus its number, so signal 9 gives 137.
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    log << c.program << " ended with exit code " << code << std::endl;
    // The last failure wins: codes 3, 0 and 5 give 5.
    if (code != 0) result = code;
  }
  return result;
}

}  // namespace ui::detail
