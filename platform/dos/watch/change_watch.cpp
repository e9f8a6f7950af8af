// WatchedName and PollScope: one inotify instance per process, one watch per
// folder, notices matched to the names looked at.
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/dos/watch/watch.h"

namespace dos::watch {

namespace detail {
bool notices_enabled = true;
}  // namespace detail

struct Watcher {
  std::mutex mutex;
  int fd = -1;
  bool tried = false;
  std::map<int, std::vector<WatchedName*>> by_watch;

  // Never destroyed: names held by other static objects outlive any order of
  // destruction at exit.
  static Watcher& get() {
    static Watcher* w = new Watcher;
    return *w;
  }

  // Holding the mutex.
  bool ready() {
    if (!tried) {
      tried = true;
      fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      static std::once_flag once;
      std::call_once(once, [] { pthread_atfork(before_fork, after_fork_parent, after_fork_child); });
    }
    return fd >= 0;
  }

  // A child made by fork shares our notices' queue: it must not read from it.
  // Its names are followed by looking at the files from then on.
  static void before_fork() { get().mutex.lock(); }
  static void after_fork_parent() { get().mutex.unlock(); }
  static void after_fork_child() {
    Watcher& w = get();
    for (auto& [wd, names] : w.by_watch)
      for (WatchedName* n : names) n->dead_ = n->removed_ = true;
    w.by_watch.clear();
    if (w.fd >= 0) ::close(w.fd);
    w.fd = -1;
    w.tried = false;
    w.mutex.unlock();
  }

  void flag_all(int wd, bool dead, bool removed = false) {
    auto it = by_watch.find(wd);
    if (it == by_watch.end()) return;
    for (WatchedName* n : it->second) {
      n->flagged_ = true;
      if (dead) n->dead_ = true;
      if (removed) n->removed_ = true;
    }
  }

  // Holding the mutex: reads every pending notice.
  void poll() {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;  // EAGAIN: nothing (more) pending
      for (char* p = buffer; p < buffer + got;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        p += sizeof(inotify_event) + e->len;
        if (e->mask & IN_Q_OVERFLOW) {
          for (auto& [wd, names] : by_watch) flag_all(wd, false);
          continue;
        }
        if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
          // The folder is gone or moved: its names can no longer be followed.
          // (Only a folder that is gone takes its watch with it.)
          flag_all(e->wd, true, (e->mask & IN_IGNORED) != 0);
          continue;
        }
        auto it = by_watch.find(e->wd);
        if (it == by_watch.end() || e->len == 0) continue;
        for (WatchedName* n : it->second)
          if (std::strcmp(n->name_.c_str(), e->name) == 0) n->flagged_ = true;
      }
      if (static_cast<std::size_t>(got) < sizeof buffer - sizeof(inotify_event) - 256) return;
    }
  }
};

namespace {
thread_local int scope_depth = 0;
thread_local bool scope_polled = false;
}  // namespace

PollScope::PollScope() {
  if (scope_depth++ == 0) scope_polled = false;
}
PollScope::~PollScope() { --scope_depth; }

WatchedName::WatchedName(const std::string& folder, const std::string& name) : name_(name) {
  if (!detail::notices_enabled || name.empty() || name.find('/') != std::string::npos) return;
  Watcher& w = Watcher::get();
  std::lock_guard<std::mutex> lock(w.mutex);
  if (!w.ready()) return;
  constexpr std::uint32_t mask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                 IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_MASK_ADD;
  int wd = inotify_add_watch(w.fd, folder.empty() ? "." : folder.c_str(), mask);
  if (wd < 0) return;
  wd_ = wd;
  w.by_watch[wd].push_back(this);
}

WatchedName::~WatchedName() {
  if (wd_ < 0) return;
  Watcher& w = Watcher::get();
  std::lock_guard<std::mutex> lock(w.mutex);
  auto it = w.by_watch.find(wd_);
  if (it == w.by_watch.end()) return;
  auto& names = it->second;
  for (auto n = names.begin(); n != names.end(); ++n)
    if (*n == this) {
      names.erase(n);
      break;
    }
  if (names.empty()) {
    if (!removed_) inotify_rm_watch(w.fd, wd_);
    w.by_watch.erase(it);
  }
}

bool WatchedName::changed() {
  if (wd_ < 0) return true;
  Watcher& w = Watcher::get();
  std::lock_guard<std::mutex> lock(w.mutex);
  if (scope_depth == 0 || !scope_polled) {
    w.poll();
    if (scope_depth) scope_polled = true;
  }
  if (dead_) return true;
  bool was = flagged_;
  flagged_ = false;
  return was;
}

namespace {
int wait_for_end(void* pidfd) {
  // Holding what this process holds, it keeps none of the output open.
  for (int fd = 0; fd < 3; ++fd) ::close(fd);
  struct pollfd ended = {static_cast<int>(reinterpret_cast<long>(pidfd)), POLLIN, 0};
  while (::poll(&ended, 1, 10000) < 0 && errno == EINTR) {
  }
  ::syscall(SYS_exit_group, 0);
  return 0;
}
alignas(16) char child_stack[16384];
}  // namespace

void hand_off_notices_before_exit() {
  Watcher& w = Watcher::get();
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    if (w.fd < 0 || w.by_watch.empty()) return;
  }
  int self = static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0));
  if (self < 0) return;
  ::clone(wait_for_end, child_stack + sizeof child_stack, CLONE_VM | SIGCHLD, reinterpret_cast<void*>(static_cast<long>(self)));
  ::close(self);
}

}  // namespace dos::watch
