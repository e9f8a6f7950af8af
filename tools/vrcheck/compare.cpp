// --against: each file of the set beside the file it backs up, byte for byte
// while the set's file is read (a compressed file's stream holds no
// checksum, so only its decoded bytes can show a change), then judged by the
// stamps as Restore judges them: it copies a file back only when the backup
// copy is strictly newer than the file there, or when there is none. And the
// source's files that the set lacks.
#include "tools/vrcheck/compare.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/dos.h"
#include "vrlite/restore/restore.h"

namespace vrcheck {

namespace {

constexpr unsigned FILE_MASK = dos::_A_RDONLY | dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_ARCH;
constexpr unsigned DIRECTORY_MASK = dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_SUBDIR;

std::uint32_t stamp(unsigned date, unsigned time) { return static_cast<std::uint32_t>(date) << 16 | time; }

struct Found {
  std::string name;
  bool directory;
};
std::vector<Found> list(const std::string& directory) {
  std::vector<Found> out;
  dos::find_t f;
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  for (unsigned r = dos::_dos_findfirst((directory + "*.*").c_str(), FILE_MASK | DIRECTORY_MASK, &f); r == 0;
       r = dos::_dos_findnext(&f)) {
    if (f.name[0] == '.' || (f.attrib & dos::_A_VOLID)) continue;
    out.push_back({f.name, (f.attrib & dos::_A_SUBDIR) != 0});
  }
  SetErrorMode(previous);
  return out;
}

// Every file below a source directory that the set lacks altogether.
void all_missing(Set& set, const std::string& directory, int depth) {
  for (const Found& f : list(directory)) {
    if (!f.directory) {
      add_finding(set, Problem::missing_in_set, directory + f.name, -1, "the set holds no copy of it");
    } else if (depth < 32) {
      all_missing(set, directory + f.name + "\\", depth + 1);
    }
  }
}

// One directory of the set (rel, "\\DATA\\") beside the source's: the
// source's files it lacks, where it holds files of its own (a directory that
// only leads to others, such as the root of a backup that recreated the
// tree, says nothing of the source's other files), then its subdirectories.
void compare_directory(Set& set, const std::set<std::string>& paths, const std::string& rel, int depth) {
  std::string source = set.against_root + rel.substr(1);
  bool holds_files = set.directories.count(rel) != 0;
  for (const Found& f : list(source)) {
    if (!holds_files) break;
    std::string path = rel + f.name;
    if (!f.directory) {
      if (!paths.count(path)) add_finding(set, Problem::missing_in_set, source + f.name, -1, "the set holds no copy of it");
    } else if (!set.all_directories.count(path + "\\") && depth < 32) {
      all_missing(set, source + f.name + "\\", depth + 1);
    }
  }
  for (const std::string& below : set.all_directories) {
    // The set's directories one level below rel.
    if (below.size() <= rel.size() || below.compare(0, rel.size(), rel) != 0) continue;
    if (below.find('\\', rel.size()) != below.size() - 1) continue;
    if (depth < 32) compare_directory(set, paths, below, depth + 1);
  }
}

}  // namespace

Comparer::Comparer(Set& set, SetFile& file) : set_(set), file_(static_cast<std::size_t>(&file - set.files.data())) {
  if (set.against_root.empty()) return;
  active_ = true;
  file.target = set.against_root + file.path.substr(1);
  dos::stat_t info{};
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  exists_ = dos::_stat(file.target.c_str(), &info) == 0 && (info.attributes & dos::_A_SUBDIR) == 0;
  if (exists_) {
    date_ = info.date;
    time_ = info.time;
    size_ = info.size;
    handle_ = dos::_open(file.target.c_str(), dos::_O_RDONLY | dos::_O_BINARY);
  }
  SetErrorMode(previous);
}

Comparer::~Comparer() {
  if (handle_ != -1) dos::_close(handle_);
}

void Comparer::sink(const char* bytes, unsigned count, void* param) { static_cast<Comparer*>(param)->feed(bytes, count); }

void Comparer::feed(const char* bytes, unsigned count) {
  if (!active_ || handle_ == -1 || differ_) {
    offset_ += count;
    return;
  }
  buffer_.resize(std::max<std::size_t>(buffer_.size(), count));
  int got = dos::_read(handle_, buffer_.data(), count);
  std::size_t same = 0;
  std::size_t have = got > 0 ? static_cast<std::size_t>(got) : 0;
  while (same < have && buffer_[same] == bytes[same]) ++same;
  if (same < count) {
    differ_ = true;
    first_difference_ = offset_ + same;
  }
  offset_ += count;
}

void Comparer::finish() {
  if (!active_) return;
  SetFile& file = set_.files[file_];
  if (!file.ok) return;  // a damaged copy is not judged: its own problem is told
  file.compared = true;
  if (!exists_) {
    file.against = Problem::missing_at_source;
    file.restore = true;
    add_finding(set_, Problem::missing_at_source, file.path, file.diskettes.front(),
                file.target + " does not exist; Restore would put the backup copy there");
    return;
  }
  if (handle_ == -1) {
    file.against = Problem::differs;
    add_finding(set_, Problem::differs, file.path, file.diskettes.front(), file.target + " cannot be read");
    return;
  }
  if (!differ_) {
    char extra;
    if (dos::_read(handle_, &extra, 1) == 1) {
      differ_ = true;
      first_difference_ = offset_;
    }
  }
  std::uint32_t copy = stamp(file.date, file.time);
  std::uint32_t source = stamp(date_, time_);
  file.restore = restore_takes(copy, file.target.c_str()) != 0;
  if (!differ_) {
    file.equal = true;
    return;
  }
  file.against = source > copy ? Problem::newer_at_source : Problem::differs;
  std::string detail = file.target + (file.against == Problem::newer_at_source ? " is newer and" : "");
  if (first_difference_ >= std::min<std::uint64_t>(size_, offset_)) {
    detail += " holds " + with_commas(size_) + " bytes, the copy " + with_commas(offset_);
  } else {
    detail += " differs from byte " + with_commas(first_difference_) + " on";
  }
  detail += file.restore ? "; Restore would copy the backup over it" : "; Restore would leave it as it is";
  add_finding(set_, file.against, file.path, file.diskettes.front(), detail);
}

void find_missing_in_set(Set& set) {
  std::set<std::string> paths;
  for (const SetFile& f : set.files) paths.insert(f.path);
  compare_directory(set, paths, "\\", 0);
}

}  // namespace vrcheck
