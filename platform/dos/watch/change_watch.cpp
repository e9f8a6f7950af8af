// WatchedName, WatchedFolder and PollScope: one inotify instance per process,
// one watch per folder, notices matched to the names looked at and to the
// folders followed.
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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
  std::map<int, std::vector<WatchedFolder*>> folders;
  // A watch about to be followed once more: kept while its pending notices
  // are read, even when they leave it without followers; `kept_gone` when
  // they said its folder is gone or moved (`kept_removed`: the watch with it).
  int keeping = -1;
  bool kept_gone = false, kept_removed = false;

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
    for (auto& [wd, list] : w.folders)
      for (WatchedFolder* f : list) drop(f);
    w.folders.clear();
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

  // A folder whose entries may have changed: it stays so, without a watch.
  static void drop(WatchedFolder* f) {
    f->changed_ = true;
    f->expected_.clear();
    f->wd_ = -1;
  }

  // Holding the mutex: the watch goes once nothing follows it any more
  // (unless the kernel has dropped it already).
  void release(int wd, bool removed) {
    if (!removed && wd != keeping && by_watch.count(wd) == 0 && folders.count(wd) == 0) inotify_rm_watch(fd, wd);
  }

  // A name or folder no longer follows the watch `wd` (which the kernel may
  // have dropped already: `removed`).
  template <class Follower>
  void unfollow(std::map<int, std::vector<Follower*>>& followers, int wd, Follower* who, bool removed) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = followers.find(wd);
    if (it == followers.end()) return;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), who), list.end());
    if (!list.empty()) return;
    followers.erase(it);
    release(wd, removed);
  }

  void drop_folders(int wd, bool removed) {
    auto it = folders.find(wd);
    if (it == folders.end()) return;
    for (WatchedFolder* f : it->second) drop(f);
    folders.erase(it);
    release(wd, removed);
  }

  // A name of a followed folder was made, removed or renamed: news to every
  // follower that did not expect it.
  void note_entry(int wd, const char* name) {
    auto it = folders.find(wd);
    if (it == folders.end()) return;
    auto& list = it->second;
    for (std::size_t i = 0; i < list.size();) {
      WatchedFolder* f = list[i];
      auto e = std::find(f->expected_.begin(), f->expected_.end(), name);
      if (e != f->expected_.end()) {
        *e = std::move(f->expected_.back());
        f->expected_.pop_back();
        ++i;
        continue;
      }
      drop(f);
      list[i] = list.back();
      list.pop_back();
    }
    if (list.empty()) {
      folders.erase(it);
      release(wd, false);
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
          std::vector<int> followed;
          for (auto& [wd, list] : folders) followed.push_back(wd);
          for (int wd : followed) drop_folders(wd, false);
          continue;
        }
        if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
          // The folder is gone or moved: its names can no longer be followed.
          // (Only a folder that is gone takes its watch with it.)
          if (e->wd == keeping) {
            kept_gone = true;
            kept_removed = kept_removed || (e->mask & IN_IGNORED) != 0;
          }
          flag_all(e->wd, true, (e->mask & IN_IGNORED) != 0);
          drop_folders(e->wd, (e->mask & IN_IGNORED) != 0);
          continue;
        }
        if (e->len != 0 && (e->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))) note_entry(e->wd, e->name);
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

PollScope::PollScope(bool as_read) : as_read_(as_read), outer_polled_(scope_polled) {
  if (scope_depth++ == 0) scope_polled = false;
  if (as_read) scope_polled = true;
}
PollScope::~PollScope() {
  --scope_depth;
  if (as_read_) scope_polled = scope_depth ? outer_polled_ : false;
}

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
  if (wd_ >= 0) Watcher::get().unfollow(Watcher::get().by_watch, wd_, this, removed_);
}

WatchedFolder::WatchedFolder(const std::string& folder) {
  if (folder.empty()) {
    changed_ = true;
    return;
  }
  follow(folder.c_str(), IN_DONT_FOLLOW);
}

WatchedFolder::WatchedFolder(int dir_fd) {
  // The descriptor's entry in /proc is a link to the directory itself, which
  // the kernel follows to the directory open there even after it has moved.
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", dir_fd);
  follow(path, 0);
}

void WatchedFolder::follow(const char* path, std::uint32_t follow_flag) {
  if (!detail::notices_enabled) {
    changed_ = true;
    return;
  }
  Watcher& w = Watcher::get();
  std::lock_guard<std::mutex> lock(w.mutex);
  constexpr std::uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                 IN_ONLYDIR | IN_MASK_ADD;
  int wd = w.ready() ? inotify_add_watch(w.fd, path, mask | follow_flag) : -1;
  if (wd < 0) {
    changed_ = true;
    return;
  }
  // A directory followed already may have notices pending from before this
  // follower began: they are read first, so that they are news to the
  // followers of then only.
  if (w.folders.count(wd) || w.by_watch.count(wd)) {
    w.keeping = wd;
    w.kept_gone = w.kept_removed = false;
    w.poll();
    w.keeping = -1;
    if (w.kept_gone) {
      changed_ = true;
      w.release(wd, w.kept_removed);
      return;
    }
  }
  wd_ = wd;
  w.folders[wd].push_back(this);
}

WatchedFolder::~WatchedFolder() {
  if (wd_ >= 0) Watcher::get().unfollow(Watcher::get().folders, wd_, this, false);
}

void WatchedFolder::expect(const std::string& name) {
  Watcher& w = Watcher::get();
  std::lock_guard<std::mutex> lock(w.mutex);
  if (wd_ >= 0) expected_.push_back(name);
}

bool WatchedFolder::changed() {
  Watcher& w = Watcher::get();
  std::lock_guard<std::mutex> lock(w.mutex);
  if (wd_ < 0) return true;
  if (scope_depth == 0 || !scope_polled) {
    w.poll();
    if (scope_depth) scope_polled = true;
  }
  return changed_;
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
// The two descriptors the child keeps: the notices, and the end to wait for.
struct HandOff {
  int notices;
  int pidfd;
};
HandOff hand_off;

// Closes the descriptors from `first` to `last` (inclusive) but the two kept.
void close_others(unsigned first, unsigned last) {
  if (first > last) return;
  if (::syscall(SYS_close_range, first, last, 0) == 0) return;
  for (unsigned fd = first; fd <= last && fd < 4096; ++fd) ::close(static_cast<int>(fd));
}

int wait_for_end(void*) {
  // It keeps nothing else this process holds open: no output that a reader
  // waits to see closed, no lock that the next program would wait for.
  const unsigned a = static_cast<unsigned>(std::min(hand_off.notices, hand_off.pidfd));
  const unsigned b = static_cast<unsigned>(std::max(hand_off.notices, hand_off.pidfd));
  if (a > 0) close_others(0, a - 1);
  close_others(a + 1, b - 1);
  close_others(b + 1, ~0u);
  struct pollfd ended = {hand_off.pidfd, POLLIN, 0};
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
    if (w.fd < 0 || (w.by_watch.empty() && w.folders.empty())) return;
  }
  int self = static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0));
  if (self < 0) return;
  hand_off = HandOff{w.fd, self};
  ::clone(wait_for_end, child_stack + sizeof child_stack, CLONE_VM | SIGCHLD, nullptr);
  ::close(self);
}

}  // namespace dos::watch
