// The diskettes of a set: each image opened read-only and checked by the FAT
// driver, its marker read as Restore reads it, and the set put in the order
// of the diskettes' numbers, with the numbers that are missing, repeated or
// not there at all.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/dos/dos.h"
#include "platform/dos/fat/fat.h"
#include "platform/machine/machine.h"
#include "tools/vrcheck/vrcheck.h"

namespace vrcheck {

namespace fs = std::filesystem;

namespace {

// Reads no more of a marker than this: a real one is a few dozen bytes.
constexpr unsigned MARKER_TEXT_LIMIT = 4096;

bool image_name(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".img" || ext == ".ima";
}

// The marker text as Restore's table gives it back: what of the marker
// Restore reads.
std::string entries_text(const SplitTable& table) {
  std::string text = NEW_MARKER_CONTENT;
  for (const SplitEntry& e : table.slot) {
    if (e.name[0] == 0) break;
    text += std::string(e.name) + "," + std::to_string(e.firstDisk) + "," + std::to_string(e.nextDisk) + ",";
  }
  return text;
}

// Bytes as the report shows them: printable ASCII, others as \xNN.
std::string printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Reads the marker and the free space of the diskette in drive `letter`.
void read_identity(Diskette& d, char letter) {
  char name[13] = "";
  if (find_marker_name(letter, name)) {
    d.has_marker = true;
    d.marker = name;
    d.number = disk_number_of_name(name);
    read_split_table(letter);
    d.table = splitTable;
    d.marker_unreadable = splitTableUnreadable != 0;
    std::string path = std::string(1, letter) + ":\\" + name;
    int handle = dos::_open(path.c_str(), dos::_O_RDONLY | dos::_O_BINARY);
    if (handle != -1) {
      d.marker_size = static_cast<std::uint32_t>(std::max(0L, dos::_filelength(handle)));
      std::string text(std::min(d.marker_size, MARKER_TEXT_LIMIT), '\0');
      int got = text.empty() ? 0 : dos::_read(handle, text.data(), static_cast<unsigned>(text.size()));
      text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
      d.marker_text = text;
      dos::_close(handle);
    }
  }
  dos::diskfree_t free{};
  if (dos::_dos_getdiskfree(static_cast<unsigned>(letter - 'A' + 1), &free) == 0) {
    d.free_clusters = free.avail_clusters;
    d.cluster_bytes = free.sectors_per_cluster * free.bytes_per_sector;
  }
}

bool same_bytes(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  return std::equal(std::istreambuf_iterator<char>(x), {}, std::istreambuf_iterator<char>(y));
}

// Opens one image: its consistency check, then the drive (read-only) and
// its identity. An image without a volume stays in the set, unusable.
Diskette open_image(Set& set, const std::string& path) {
  Diskette d;
  std::error_code ec;
  d.image = fs::absolute(path, ec).lexically_normal().string();
  if (ec) d.image = path;
  d.shown = fs::path(path).filename().string();
  int index = static_cast<int>(set.diskettes.size());
  std::vector<std::string> findings;
  int rc = dos::fat::check_image(path, findings);
  if (rc == 0) rc = dos::fat::open_volume(path, dos::detail::DriveKind::removable, true, d.drive);
  if (rc != 0) {
    d.used = false;
    d.drive.reset();
    add_finding(set, Problem::not_fat, "", index,
                rc == dos::ERROR_NOT_DOS_DISK ? "the image holds no FAT12 or FAT16 volume"
                                              : std::string("the image cannot be read: ") + dos::error_text(rc));
    return d;
  }
  if (!findings.empty()) {
    std::string detail;
    for (const std::string& f : findings) detail += (detail.empty() ? "" : "; ") + f;
    add_finding(set, Problem::fat_not_clean, "", index, detail);
  }
  dos::detail::mount(SET_DRIVE, d.drive);
  read_identity(d, SET_DRIVE);
  return d;
}

// The marker holds more than the entries Restore reads from it (a third
// entry, or bytes past the 160 it reads), or does not begin with its comma.
void check_marker(Set& set, int index) {
  const Diskette& d = set.diskettes[static_cast<std::size_t>(index)];
  if (!d.has_marker || !d.used) return;
  if (d.marker_unreadable) {
    add_finding(set, Problem::marker_damaged, "", index,
                d.marker + " cannot be read: Restore stops at this diskette, not knowing which of its files are fragments");
    return;
  }
  if (d.marker_text.empty() || d.marker_text[0] != NEW_MARKER_CONTENT[0]) {
    add_finding(set, Problem::marker_damaged, "", index,
                d.marker + " does not begin with its comma: \"" + printable(d.marker_text.substr(0, 40)) + "\"");
    return;
  }
  std::string read = entries_text(d.table);
  if (d.marker_size > read.size()) {
    std::string rest = d.marker_text.size() > read.size() ? d.marker_text.substr(read.size()) : "";
    add_finding(set, Problem::marker_damaged, "", index,
                d.marker + " holds " + std::to_string(d.marker_size - read.size()) +
                    " bytes after the entries Restore reads from it: \"" + printable(rest.substr(0, 80)) +
                    (rest.size() > 80 ? "..." : "") + "\"");
  }
  for (const SplitEntry& e : d.table.slot) {
    if (e.name[0] == 0) continue;
    if (e.firstDisk > d.number || (e.nextDisk != 0 && e.nextDisk <= d.number)) {
      add_finding(set, Problem::marker_damaged, e.name, index,
                  "its entry names diskettes " + std::to_string(e.firstDisk) + " and " + std::to_string(e.nextDisk) +
                      ", out of order for diskette " + std::to_string(d.number));
    }
  }
}

// Puts the diskettes in the order of their numbers (unnumbered ones last, in
// the order given); the findings made while opening follow their diskettes.
void sort_by_number(Set& set) {
  std::vector<Diskette> given = set.diskettes;
  std::vector<int> place(given.size());
  for (std::size_t i = 0; i < place.size(); ++i) place[i] = static_cast<int>(i);
  std::stable_sort(place.begin(), place.end(), [&given](int a, int b) {
    const Diskette& x = given[static_cast<std::size_t>(a)];
    const Diskette& y = given[static_cast<std::size_t>(b)];
    if (x.has_marker != y.has_marker) return x.has_marker;
    return x.has_marker && x.number < y.number;
  });
  std::vector<int> moved_to(given.size());
  for (std::size_t k = 0; k < place.size(); ++k) {
    set.diskettes[k] = given[static_cast<std::size_t>(place[k])];
    moved_to[static_cast<std::size_t>(place[k])] = static_cast<int>(k);
  }
  for (Finding& f : set.findings)
    if (f.diskette >= 0) f.diskette = moved_to[static_cast<std::size_t>(f.diskette)];
}

// Marks the repeated diskettes, finds the missing numbers and the unnumbered
// diskettes of a numbered set, and looks at each marker.
void order(Set& set) {
  sort_by_number(set);
  bool numbered = false;
  for (const Diskette& d : set.diskettes) numbered = numbered || d.has_marker;
  int last = -1;
  std::vector<int> numbers;
  for (std::size_t i = 0; i < set.diskettes.size(); ++i) {
    Diskette& d = set.diskettes[i];
    int index = static_cast<int>(i);
    if (!d.used) continue;
    if (!d.has_marker) {
      if (numbered) add_finding(set, Problem::unnumbered_diskette, "", index, "the diskette has no ~BACKUP~ marker");
      continue;
    }
    if (d.number == last) {
      d.used = false;
      const Diskette* first = nullptr;
      for (const Diskette& e : set.diskettes)
        if (e.used && e.has_marker && e.number == d.number) first = &e;
      std::string what = first != nullptr && same_bytes(first->image, d.image)
                             ? "the same diskette as " + first->shown + ", given twice"
                             : "another diskette numbered " + std::to_string(d.number) + " besides " +
                                   (first != nullptr ? first->shown : std::string("the first"));
      add_finding(set, Problem::repeated_diskette, "", index, what + "; it is not read");
      continue;
    }
    last = d.number;
    numbers.push_back(d.number);
  }
  for (std::size_t i = 1; i < numbers.size(); ++i)
    for (int n = numbers[i - 1] + 1; n < numbers[i]; ++n) set.missing_numbers.push_back(n);
  for (int n : set.missing_numbers) add_finding(set, Problem::missing_diskette, "", -1, "diskette " + std::to_string(n));
  for (std::size_t i = 0; i < set.diskettes.size(); ++i) check_marker(set, static_cast<int>(i));
}

}  // namespace

bool open_images(const Options& options, Set& set, std::string& error) {
  std::vector<std::string> paths = options.images;
  if (!options.images_folder.empty()) {
    std::error_code ec;
    if (!fs::is_directory(options.images_folder, ec)) {
      error = options.images_folder + " is not a folder";
      return false;
    }
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(options.images_folder, ec))
      if (e.is_regular_file(ec) && image_name(e.path())) found.push_back(e.path().string());
    std::sort(found.begin(), found.end());
    if (found.empty()) {
      error = "no diskette images (*.img, *.ima) in " + options.images_folder;
      return false;
    }
    paths.insert(paths.end(), found.begin(), found.end());
    set.described = options.images_folder;
  }
  for (const std::string& p : paths) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) {
      error = p + (fs::exists(p, ec) ? " is not a file" : " does not exist");
      return false;
    }
  }
  if (set.described.empty()) set.described = paths.size() == 1 ? paths.front() : std::to_string(paths.size()) + " images";
  set.root = std::string(1, SET_DRIVE) + ":\\";
  for (const std::string& p : paths) set.diskettes.push_back(open_image(set, p));
  order(set);
  return true;
}

bool open_directory(const std::string& path, Set& set, std::string& error) {
  char full[128];
  if (dos::full_path(path.c_str(), full, sizeof full) != 0) {
    error = path + " is not a path of the machine";
    return false;
  }
  std::string root = full;
  if (root.back() != '\\') root += '\\';
  // The medium of a diskette drive is checked as the image it is.
  if (root.size() == 3) {
    for (const machine::DisketteStatus& s : machine::diskettes()) {
      if (s.letter != root[0]) continue;
      if (s.image.empty()) {
        error = std::string("there is no diskette in drive ") + s.letter + ":";
        return false;
      }
      fs::path image = fs::path(s.image).is_absolute() ? fs::path(s.image)
                                                       : fs::path(machine::current().diskette_folder) / s.image;
      Options one;
      one.images.push_back(image.string());
      bool ok = open_images(one, set, error);
      set.described = std::string(1, s.letter) + ": (" + image.filename().string() + ")";
      return ok;
    }
  }
  dos::find_t entry;
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  unsigned found = dos::_dos_findfirst((root + "*.*").c_str(), dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_SUBDIR, &entry);
  SetErrorMode(previous);
  if (found != 0 && found != dos::ERROR_NO_MORE_FILES && found != dos::ERROR_FILE_NOT_FOUND) {
    error = path + ": " + dos::error_text(found);
    return false;
  }
  Diskette d;
  d.shown = root;
  // At the root of a drive a marker may say which diskette it was copied from.
  if (root.size() == 3) read_identity(d, root[0]);
  set.root = root;
  set.described = path;
  set.diskettes.push_back(d);
  order(set);
  return true;
}

}  // namespace vrcheck
