// Starting a browser on the page's address.
#include "platform/ui/web/open_browser.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace ui::web {
namespace {

bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string all = path;
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find(':', start);
    std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

bool spawn_quietly(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The browser starts with no signal blocked (the launcher blocks the ones it reads itself).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  // Reap it whenever it ends; a browser may outlive the program.
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
  return true;
}

// The write end of the pipe the watcher waits on, per folder.
std::mutex watch_mutex;
std::map<std::string, int> watchers;

// Forks a process that waits until the pipe's write end closes (this process
// removed the files itself, or ended however it ended) and then removes file
// and folder. The child of a process with threads may only make
// async-signal-safe calls: the paths are ready before the fork.
void watch_until_gone(const std::string& folder, const std::string& file) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
  std::vector<char> folder_path(folder.begin(), folder.end()), file_path(file.begin(), file.end());
  folder_path.push_back('\0');
  file_path.push_back('\0');
  pid_t pid = ::fork();
  if (pid == 0) {
    // Out of the program's session, so that Ctrl+C at its terminal leaves it be;
    // holding nothing of the program's (its lock, its sockets).
    ::setsid();
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignore, nullptr);
    ::sigaction(SIGHUP, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int keep = pipe_fds[0];
    for (int fd = 0; fd < keep; ++fd) ::close(fd);
    ::syscall(SYS_close_range, keep + 1, ~0U, 0);
    char c;
    for (;;) {
      ssize_t n = ::read(keep, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    ::unlink(file_path.data());
    ::rmdir(folder_path.data());
    ::_exit(0);
  }
  ::close(pipe_fds[0]);
  if (pid < 0) {
    ::close(pipe_fds[1]);
    return;
  }
  // Reap it when it ends (at the program's end or after it).
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
  std::lock_guard lock(watch_mutex);
  watchers[folder] = pipe_fds[1];
}

}  // namespace

std::string open_in_browser(const std::string& address) {
  std::string templ = (std::filesystem::temp_directory_path() / "vorlane-page-XXXXXX").string();
  std::vector<char> buffer(templ.begin(), templ.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) return "";
  std::string folder = buffer.data();
  std::string file = folder + "/open.html";
  {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return folder;
    std::string html = "<!DOCTYPE html><meta charset=\"utf-8\"><meta http-equiv=\"refresh\" content=\"0;url=" +
                       address + "\"><title>Opening</title><a href=\"" + address + "\">Open</a>\n";
    (void)!::write(fd, html.data(), html.size());
    ::close(fd);
  }
  watch_until_gone(folder, file);
  std::string url = "file://" + file;
  if (on_path("xdg-open") && spawn_quietly({"xdg-open", url})) return folder;
  for (const char* browser : {"chromium", "chromium-browser"}) {
    if (on_path(browser) && spawn_quietly({browser, url})) return folder;
  }
  return folder;
}

void remove_browser_files(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::lock_guard lock(watch_mutex);
  if (auto it = watchers.find(folder); it != watchers.end()) {
    ::close(it->second);  // the watcher ends
    watchers.erase(it);
  }
}

}  // namespace ui::web
