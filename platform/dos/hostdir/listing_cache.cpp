// The short-name listings of host directories, and a cache of them.
//
// Mapping names needs the whole directory, so each lookup would otherwise read
// it again. A cached listing is used while the directory's stat (inode, size,
// modification and change times) is unchanged. Host file systems stamp with a
// coarse clock, so a change made by a host program within the same tick as
// the listing was read (or as one of our own changes) leaves the stat as it
// was. Such a "racy" listing only serves to find names: a name it lacks, a
// name whose entry has gone, and every full listing make the drive read the
// directory again; once the directory has been quiet for a moment it is read
// once more and trusted. The drive's own changes are applied to the cached
// listing directly, so that writing many files into a directory does not
// read it again, nor look at it, for each of them.
//
// Where the host gives change notices, a directory is followed from just
// before it is read: as long as no notice but those of the drive's own
// changes comes, the listing is exact and not racy, whatever the stamps say,
// so that a name it lacks is missing without a second read. The stat still
// has to show the same directory (device and inode): the notices do not tell
// of a directory on the way being replaced.
#include <dirent.h>
#include <fcntl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/dos/dos_name.h"
#include "platform/dos/hostdir/host_state.h"
#include "platform/dos/hostdir/hostdir.h"

namespace dos::hostdir::detail {
namespace {

constexpr long long quiet_ns = 50'000'000;  // 50 ms: far more than any clock tick
constexpr std::size_t max_items = 256;

long long ns_of(const struct timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

long long now_ns() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return ns_of(now);
}

bool same(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         ns_of(a.st_mtim) == ns_of(b.st_mtim) && ns_of(a.st_ctim) == ns_of(b.st_ctim);
}

// Whether the directory has been quiet since long enough before `when`.
bool settled(const struct stat& st, long long when) {
  return when - std::max(ns_of(st.st_mtim), ns_of(st.st_ctim)) > quiet_ns;
}

// Whether the drive's entry `host` is known as a regular file from now on:
// with `regular` false, whatever the drive put under this name is no longer
// known as one.
template <class Item>
void set_regular(Item& item, const std::string& host, bool regular) {
  if (!item.regular || (item.regular->count(host) != 0) == regular) return;
  std::unordered_set<std::string>* names = nullptr;
  if (item.regular.use_count() == 1) {
    // Nobody else holds the set (as for listings in note_added): it changes where it is.
    names = const_cast<std::unordered_set<std::string>*>(item.regular.get());
  } else {
    auto copy = std::make_shared<std::unordered_set<std::string>>(*item.regular);
    names = copy.get();
    item.regular = std::move(copy);
  }
  if (regular)
    names->insert(host);
  else
    names->erase(host);
}

// Whether every entry of the listing is shown under its own host name.
bool own_names_only(const Listing& listing) {
  return std::all_of(listing.begin(), listing.end(), [](const auto& item) { return item.first == item.second; });
}

Listing map_names(std::vector<std::string> names) {
  Listing out;
  out.reserve(names.size());
  // Most directories hold valid 8.3 names only, no two of them the same in
  // upper case: each is then shown as itself in upper case, which is what
  // the full mapping gives them, without its sets of names taken.
  bool own_names = true;
  for (std::string& host : names) {
    if (!is_valid_83(host)) {
      own_names = false;
      break;
    }
    std::string dos_name = host;
    for (char& c : dos_name) c = dos::detail::upper_char(c);
    out.emplace_back(std::move(dos_name), std::move(host));
  }
  if (own_names) {
    std::sort(out.begin(), out.end());
    auto same = [](const auto& a, const auto& b) { return a.first == b.first; };
    if (std::adjacent_find(out.begin(), out.end(), same) == out.end()) return out;
  }
  // Anything else is mapped in full (the order of the names does not matter to it).
  for (std::size_t i = 0; i < out.size(); ++i) names[i] = std::move(out[i].second);
  out.clear();
  for (auto& [host, dos_name] : dos_names(names)) out.emplace_back(std::move(dos_name), std::move(host));
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

bool read_listing(const std::string& dir, Listing* out, int* error, std::unordered_set<std::string>* regular) {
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
    if (regular && e->d_type == DT_REG) regular->emplace(n);
  }
  closedir(d);
  *out = map_names(std::move(names));
  return true;
}

void ListingCache::store(const std::string& dir, const struct stat& st, bool racy,
                         std::shared_ptr<const Listing> listing,
                         std::shared_ptr<const std::unordered_set<std::string>> regular,
                         std::unique_ptr<dos::watch::WatchedFolder> watch) {
  if (items_.size() >= max_items && items_.find(dir) == items_.end()) items_.clear();
  Item& item = items_[dir];
  item.st = st;
  item.watch = watch && watch->valid() ? std::move(watch) : nullptr;
  item.racy = item.watch ? false : racy;
  item.own_until = 0;
  item.own_names = own_names_only(*listing);
  item.listing = std::move(listing);
  item.regular = std::move(regular);
}

bool ListingCache::known_regular(const std::string& dir, const struct stat& st, const std::string& host) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = items_.find(dir);
  // A racy listing may have missed a change of the last moment: it knows no kinds.
  return it != items_.end() && current(it->second, st) && !it->second.racy && it->second.regular &&
         it->second.regular->count(host);
}

std::shared_ptr<const Listing> ListingCache::get(const std::string& dir, const struct stat& st, int* error, bool fresh,
                                                 bool* racy) {
  if (racy) *racy = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = items_.find(dir);
    if (it != items_.end() && current(it->second, st)) {
      const Item& item = it->second;
      if (!item.racy) return item.listing;
      if (!fresh && !settled(st, now_ns())) {
        if (racy) *racy = true;
        return item.listing;
      }
    }
  }
  long long when = now_ns();
  auto watch = std::make_unique<dos::watch::WatchedFolder>(dir);
  auto listing = std::make_shared<Listing>();
  auto regular = std::make_shared<std::unordered_set<std::string>>();
  if (!read_listing(dir, listing.get(), error, regular.get())) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  store(dir, st, !settled(st, when), listing, std::move(regular), std::move(watch));
  return listing;
}

// After a change of our own: the updated listing stays racy until the
// directory has been quiet, and keeps the directory's stat from before the
// change, without looking at the directory again. The next caller's look at
// the directory shows a newer stat; current() takes it as ours when its
// stamps are no later than the moment our change was done. A host change of
// that moment can hide behind ours, as it can behind any stat within a clock
// tick, so the listing stays racy: it only serves to find names, every full
// listing and every name it lacks read the directory again, and once the
// directory is quiet it is read once more before it is trusted.
//
// A followed directory needs none of that: its notice of the change is
// expected, and the listing stays exact.
void ListingCache::note_own_change(Item& item, std::shared_ptr<const Listing> listing, const std::string& name) {
  item.listing = std::move(listing);
  if (item.watch) {
    item.watch->expect(name);
    return;
  }
  item.racy = true;
  item.own_until = now_ns();
}

bool ListingCache::current(Item& item, const struct stat& st) {
  if (item.watch) {
    if (!item.watch->changed() && item.st.st_dev == st.st_dev && item.st.st_ino == st.st_ino) {
      item.st = st;
      return true;
    }
    item.watch.reset();
    return false;
  }
  if (same(item.st, st)) return true;
  if (item.own_until == 0 || item.st.st_dev != st.st_dev || item.st.st_ino != st.st_ino ||
      std::max(ns_of(st.st_mtim), ns_of(st.st_ctim)) > item.own_until)
    return false;
  item.st = st;
  item.own_until = 0;
  item.racy = true;
  return true;
}

std::shared_ptr<const Listing> ListingCache::followed(const std::string& dir, dev_t device, ino_t inode,
                                                      const std::string& host, bool* regular) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = items_.find(dir);
  if (it == items_.end()) return nullptr;
  Item& item = it->second;
  // What current() asks of a followed listing, with the device and inode
  // standing for the look at the directory.
  if (!item.watch || item.racy || item.st.st_dev != device || item.st.st_ino != inode) return nullptr;
  if (item.watch->changed()) {
    item.watch.reset();
    return nullptr;
  }
  if (regular) *regular = item.regular && item.regular->count(host);
  return item.listing;
}

std::shared_ptr<const Listing> ListingCache::peek(const std::string& dir) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = items_.find(dir);
  return it == items_.end() ? nullptr : it->second.listing;
}

void ListingCache::note_added(const std::string& dir, const std::string& name, bool regular_file) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = items_.find(dir);
  if (it == items_.end()) return;
  // A valid name that no entry showed takes no alias from anyone: it only
  // joins the listing.
  const Listing& shown = *it->second.listing;
  auto at = std::lower_bound(shown.begin(), shown.end(), name,
                             [](const auto& item, const std::string& k) { return item.first < k; });
  if (at != shown.end() && at->first == name) {
    items_.erase(it);
    return;
  }
  std::shared_ptr<const Listing> listing;
  if (it->second.listing.use_count() == 1) {
    // Nobody else holds this listing (they only ever read one they hold):
    // the name goes in where it is, instead of into a copy of every entry.
    auto& own = const_cast<Listing&>(shown);
    own.emplace(own.begin() + (at - shown.begin()), name, name);
    listing = std::move(it->second.listing);
  } else {
    auto copy = std::make_shared<Listing>(shown);
    copy->emplace(copy->begin() + (at - shown.begin()), name, name);
    listing = std::move(copy);
  }
  set_regular(it->second, name, regular_file);
  note_own_change(it->second, std::move(listing), name);
}

void ListingCache::note_new_directory(const std::string& dir, const struct stat& st) {
  std::lock_guard<std::mutex> lock(mutex_);
  store(dir, st, true, std::make_shared<Listing>(), std::make_shared<std::unordered_set<std::string>>());
}

void ListingCache::note_removed(const std::string& dir, const std::string& host) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = items_.find(dir);
  if (it == items_.end()) return;
  // A name set free can give another entry its own name or a smaller alias
  // back; where every entry is shown under its own host name, none was kept
  // from its name or given an alias, and the rest stays as it is.
  const Listing& shown = *it->second.listing;
  bool own_names = it->second.own_names;
  std::shared_ptr<const Listing> listing;
  if (own_names && it->second.listing.use_count() == 1) {
    // Nobody else holds it (see note_added): the name leaves it where it is.
    auto& own = const_cast<Listing&>(shown);
    auto at = std::lower_bound(own.begin(), own.end(), host,
                               [](const auto& item, const std::string& k) { return item.first < k; });
    if (at != own.end() && at->second == host) own.erase(at);
    listing = std::move(it->second.listing);
  } else if (own_names) {
    auto copy = std::make_shared<Listing>();
    copy->reserve(shown.size());
    for (const auto& item : shown)
      if (item.second != host) copy->push_back(item);
    listing = std::move(copy);
  } else {
    std::vector<std::string> names;
    for (const auto& [dos_name, h] : shown)
      if (h != host) names.push_back(h);
    auto mapped = std::make_shared<Listing>(map_names(std::move(names)));
    it->second.own_names = own_names_only(*mapped);
    listing = std::move(mapped);
  }
  set_regular(it->second, host, false);
  note_own_change(it->second, std::move(listing), host);
}

void ListingCache::invalidate(const std::string& dir) {
  std::lock_guard<std::mutex> lock(mutex_);
  items_.erase(dir);
}

}  // namespace dos::hostdir::detail
