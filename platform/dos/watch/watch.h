// Noticing that a file changed without a system call per look.
//
// `WatchedName` follows one name in one host folder through the kernel's
// change notices (inotify on the folder): writes, attribute and stamp
// changes, and the name made, removed or renamed over. A look reads whatever
// notices are pending (one non-blocking read), so a change made by any program
// before the look is seen by it.
//
// Writes through a shared mapping are reported to nobody, so processes of ours
// that write into a mapped file also bump a `SharedCounter` of that file: a
// counter in a small table that every process of this user maps, which the
// others compare at their next look (a plain memory read).
//
// Both say "maybe changed"; the caller then looks at the file itself. Where
// the host cannot provide them (no inotify instances left, no table), valid()
// is false and the caller looks at the file at every call instead.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dos::watch {

class WatchedName {
 public:
  WatchedName(const std::string& folder, const std::string& name);
  ~WatchedName();
  WatchedName(const WatchedName&) = delete;
  WatchedName& operator=(const WatchedName&) = delete;

  bool valid() const { return wd_ >= 0; }
  // True when the file may have changed since the previous call that returned
  // true (and at the first call): a notice named it, notices were lost, or
  // the folder itself went away (from then on always true).
  bool changed();

 private:
  friend struct Watcher;
  int wd_ = -1;
  std::string name_;
  bool flagged_ = true;
  bool dead_ = false;     // no longer followed: always reads as changed
  bool removed_ = false;  // the kernel dropped the watch itself
};

// Follows the entries of one host folder through the same notices: a name
// made, removed or renamed there, the folder itself removed or moved, and
// lost notices. A caller that changes the folder itself says so (expect), so
// that its own changes are no news; anything else is.
class WatchedFolder {
 public:
  explicit WatchedFolder(const std::string& folder);
  // The directory open as `dir_fd` (O_PATH will do), whatever its path is
  // now: the very directory a caller reached, not whatever its path names.
  explicit WatchedFolder(int dir_fd);
  ~WatchedFolder();
  WatchedFolder(const WatchedFolder&) = delete;
  WatchedFolder& operator=(const WatchedFolder&) = delete;

  bool valid() const { return wd_ >= 0; }
  // The caller has just made, removed or renamed `name` in the folder, and
  // the call succeeded: the one notice it gave is expected.
  void expect(const std::string& name);
  // True when the folder's entries may have changed since the watch began
  // other than as expected; once true, always true (and always without a
  // valid watch). Reads the pending notices (see PollScope).
  bool changed();

 private:
  friend struct Watcher;
  void follow(const char* path, std::uint32_t follow_flag);
  int wd_ = -1;
  bool changed_ = false;
  std::vector<std::string> expected_;  // names of notices still to come, in no order
};

// Within a scope, the first look of any WatchedName reads the pending notices
// and the other looks use what it read: one system call for several names
// looked at by one DOS call.
//
// With `as_read`, the looks within the scope read nothing: they use what the
// last read found, for a call whose look an earlier call's stands for (the
// notices of a moment before, as if whatever came since came after it).
class PollScope {
 public:
  explicit PollScope(bool as_read = false);
  ~PollScope();
  PollScope(const PollScope&) = delete;
  PollScope& operator=(const PollScope&) = delete;

 private:
  bool as_read_;
  bool outer_polled_;
};

class SharedCounter {
 public:
  // The counter of the file with this device and inode number.
  SharedCounter(dev_t device, ino_t inode);
  SharedCounter(const SharedCounter&) = delete;
  SharedCounter& operator=(const SharedCounter&) = delete;

  bool valid() const { return slot_ != nullptr; }
  // True when another process bumped the counter since our previous look or bump.
  bool changed();
  // After writing into the file through a mapping.
  void bump();

 private:
  std::uint64_t* slot_ = nullptr;
  std::uint64_t seen_ = 0;
};

// For a program about to end: the kernel lets a process that followed names
// end only once every processor has passed a quiescent point, some
// milliseconds later, and those who wait for it (a shell, a script) wait as
// long. This hands the notices to a child process that ends after this one,
// so that this one ends at once. Does nothing when no name is followed.
void hand_off_notices_before_exit();

namespace detail {
// For tests of the fallbacks: whether WatchedName and SharedCounter objects
// made from now on may be valid.
void set_enabled(bool notices, bool counters);
}  // namespace detail

}  // namespace dos::watch
