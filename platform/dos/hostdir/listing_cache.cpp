// The short-name listings of host directories, and a cache of them.
//
// Mapping names needs the whole directory, so each lookup would otherwise read
// it again. A cached listing is used while the directory's stat (inode, size,
// modification and change times) is unchanged. Host file systems stamp with a
// coarse clock, so a listing read within a moment of the directory's last
// change could miss a change made in the same tick; such a listing is not
// trusted and is read again next time. The drive drops the listing of every
// directory it changes itself.
#include <dirent.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/dos/hostdir/host_state.h"
#include "platform/dos/hostdir/hostdir.h"

namespace dos::hostdir::detail {
namespace {

constexpr long long trust_after_ns = 50'000'000;  // 50 ms after the directory's last change
constexpr std::size_t max_items = 256;

long long ns_of(const struct timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

bool same(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         ns_of(a.st_mtim) == ns_of(b.st_mtim) && ns_of(a.st_ctim) == ns_of(b.st_ctim);
}

}  // namespace

bool read_listing(const std::string& dir, Listing* out, int* error) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) {
    *error = dos_error(errno, dos::ERROR_PATH_NOT_FOUND);
    if (*error == dos::ERROR_FILE_NOT_FOUND) *error = dos::ERROR_PATH_NOT_FOUND;
    return false;
  }
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    names.emplace_back(n);
  }
  closedir(d);
  out->clear();
  out->reserve(names.size());
  for (auto& [host, dos_name] : dos_names(names)) out->emplace_back(std::move(dos_name), std::move(host));
  std::sort(out->begin(), out->end());
  return true;
}

std::shared_ptr<const Listing> ListingCache::get(const std::string& dir, const struct stat& st, int* error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = items_.find(dir);
    if (it != items_.end() && same(it->second.st, st)) return it->second.listing;
  }
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  auto listing = std::make_shared<Listing>();
  if (!read_listing(dir, listing.get(), error)) return nullptr;

  std::lock_guard<std::mutex> lock(mutex_);
  bool settled = ns_of(now) - std::max(ns_of(st.st_mtim), ns_of(st.st_ctim)) > trust_after_ns;
  if (settled) {
    if (items_.size() >= max_items) items_.clear();
    Item& item = items_[dir];
    item.st = st;
    item.listing = listing;
  } else {
    items_.erase(dir);
  }
  return listing;
}

void ListingCache::invalidate(const std::string& dir) {
  std::lock_guard<std::mutex> lock(mutex_);
  items_.erase(dir);
}

}  // namespace dos::hostdir::detail
