// SharedCounter: a table of counters mapped by every process of this user,
// in /tmp/vorlane-UID, one slot per file found
// by hashing its device and inode number. Slot 0 serves every file that finds
// no slot of its own; sharing a slot only makes a look say "maybe changed"
// more often, never less.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/dos/watch/watch.h"

namespace dos::watch {

namespace detail {
bool counters_enabled = true;
extern bool notices_enabled;

void set_enabled(bool notices, bool counters) {
  notices_enabled = notices;
  counters_enabled = counters;
}
}  // namespace detail

namespace {

constexpr std::size_t kSlots = 512;  // of two 64-bit words: the key and the counter
constexpr std::size_t kTableBytes = kSlots * 16;
constexpr int kProbes = 32;

// A folder only we may use: made with mode 0700, or found so and ours.
bool own_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

std::uint64_t* map_table() {
  // One place for every process of the user, whatever its environment: a
  // process that looked elsewhere would miss the others' writes.
  std::string folder = "/tmp/vorlane-" + std::to_string(::getuid());
  if (!own_folder(folder)) return nullptr;
  std::string path = folder + "/counters";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  struct stat st {};
  void* p = MAP_FAILED;
  // Growing the file to its size is the same for every process that races here.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
      (st.st_size >= static_cast<off_t>(kTableBytes) || ::ftruncate(fd, kTableBytes) == 0))
    p = ::mmap(nullptr, kTableBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  return p == MAP_FAILED ? nullptr : static_cast<std::uint64_t*>(p);
}

std::uint64_t* table() {
  static std::once_flag once;
  static std::uint64_t* t = nullptr;
  std::call_once(once, [] { t = map_table(); });
  return t;
}

std::atomic_ref<std::uint64_t> word(std::uint64_t* p) { return std::atomic_ref<std::uint64_t>(*p); }

}  // namespace

SharedCounter::SharedCounter(dev_t device, ino_t inode) {
  if (!detail::counters_enabled) return;
  std::uint64_t* t = table();
  if (!t) return;
  std::uint64_t key = (static_cast<std::uint64_t>(device) * 0x9E3779B97F4A7C15ull) ^ static_cast<std::uint64_t>(inode);
  key ^= key >> 29;
  if (key == 0) key = 1;
  std::uint64_t* counter = t + 1;  // slot 0
  std::size_t start = 1 + static_cast<std::size_t>(key % (kSlots - 1));
  for (int i = 0; i < kProbes; ++i) {
    std::size_t s = 1 + (start - 1 + static_cast<std::size_t>(i)) % (kSlots - 1);
    std::uint64_t expected = 0;
    auto k = word(t + 2 * s);
    if (k.load(std::memory_order_acquire) == key ||
        k.compare_exchange_strong(expected, key, std::memory_order_acq_rel) || expected == key) {
      counter = t + 2 * s + 1;
      break;
    }
  }
  slot_ = counter;
  seen_ = word(slot_).load(std::memory_order_acquire);
}

bool SharedCounter::changed() {
  if (!slot_) return true;
  std::uint64_t now = word(slot_).load(std::memory_order_acquire);
  if (now == seen_) return false;
  seen_ = now;
  return true;
}

void SharedCounter::bump() {
  if (!slot_) return;
  std::uint64_t before = word(slot_).fetch_add(1, std::memory_order_acq_rel);
  // Another process wrote since our last look: leave it for the next look to see.
  if (before == seen_) seen_ = before + 1;
}

}  // namespace dos::watch
