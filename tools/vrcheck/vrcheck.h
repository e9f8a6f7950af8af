// vrcheck: checks a backup set without restoring it.
//
// A set is the diskettes of one backup (diskette images, read-only) or a
// directory of the machine that a backup wrote to. The check reads every
// diskette once, in the order of the numbers in their markers, with the
// program's own readers: the marker and its split entries (vrlite/fs), the
// compressed file's signature and stream (vrlite/compress: decoded in full by
// our explode into a sink), the fragments of a file cut across diskettes
// followed as Restore follows them, and the FAT driver's consistency check of
// each image. It writes nothing: no image, marker, file, stamp or attribute.
//
// What it finds is a list of problems, each by a name that scripts can rely
// on (the table in problem_name()), and with --against the comparison of each
// file with the file it backs up.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/drive.h"
#include "vrlite/fs/backup_disk.h"

namespace vrcheck {

// The problems a set can have, and the differences --against can find.
enum class Problem {
  missing_diskette,     // a number between the first and the last given is not there
  repeated_diskette,    // a second diskette of a number already given (not used)
  unnumbered_diskette,  // a diskette without marker in a numbered set
  not_fat,              // an image that holds no FAT volume
  fat_not_clean,        // an image that the FAT consistency check finds fault with
  marker_damaged,       // a marker whose content Restore cannot read in full
  chain_open,           // a fragment chain that does not close
  fragment_missing,     // a marker lists a fragment that is not on its diskette
  fragment_short,       // a fragment that goes on ends before its diskette was full
  fragment_stale,       // a fragment written by a later backup than the first
  stream_not_ended,     // a compressed stream that does not decode to its end marker
  data_after_end,       // a compressed stream whose end marker comes before the end of the file
  unreadable,           // a file that cannot be read
  // --against
  differs,              // the bytes differ, the source not newer than the copy
  newer_at_source,      // the bytes differ and the source is newer: changed since the backup
  missing_at_source,    // a file of the set with no file at the source
  missing_in_set,       // a file at the source with no copy in the set
};
const char* problem_name(Problem p);
bool is_difference(Problem p);  // one of the --against findings

struct Finding {
  Problem problem;
  std::string path;   // "\\DATA\\X.TXT" in the set, or the source's full path; "" for a diskette
  int diskette = -1;  // index into Set::diskettes, -1 for none
  std::string detail;
};

// One diskette (or the one directory) of the set.
struct Diskette {
  std::string image;       // host path of the image; "" for a directory of the machine
  std::string shown;       // how the report names it: the image's file name, or the path
  bool has_marker = false;
  int number = 0;          // from the marker's name
  std::string marker;      // the marker's name ("~BACKUP~.001")
  std::string marker_text; // its content (the first bytes)
  std::uint32_t marker_size = 0;
  SplitTable table{};      // its split entries as Restore reads them
  bool marker_unreadable = false;  // found, but it could not be read
  std::shared_ptr<dos::detail::Drive> drive;  // open read-only; null when unusable
  std::uint32_t free_clusters = 0;
  std::uint32_t cluster_bytes = 0;
  bool used = true;        // false for a repeated or unusable diskette
  std::size_t files = 0;   // files the walk found on it
};

// One file of the set: a whole copy on one diskette, or a file put together
// from fragments on several.
struct SetFile {
  std::string path;        // "\\DATA\\X.TXT"
  bool compressed = false;
  bool split = false;
  bool decoded = false;    // a compressed file decoded to its end marker
  std::uint64_t size = 0;  // the file's bytes: decoded (compressed), joined (split)
  std::uint64_t stored = 0;  // bytes on the media
  unsigned date = 0, time = 0;  // DOS words of the copy (the first fragment's)
  unsigned attributes = 0;
  std::vector<int> diskettes;   // indexes into Set::diskettes, in order
  bool ok = true;          // no problem of its own
  // --against
  bool compared = false;
  Problem against = Problem::differs;  // when compared and not equal
  bool equal = false;
  bool restore = false;    // Restore would copy it back (no target, or the copy is newer)
  std::string target;      // the source file compared with
};

struct Options {
  std::string machine_file;
  std::string images_folder;
  std::vector<std::string> images;  // host files
  std::string set_path;             // a directory of the machine (DOS or network path)
  std::string against;              // a path of the machine
  bool json = false;
};

struct Set {
  std::vector<Diskette> diskettes;   // in the order they are checked
  std::vector<int> missing_numbers;  // between the first and the last number given
  std::vector<SetFile> files;
  std::vector<Finding> findings;
  std::string root;                  // "A:\\" or the directory of the machine, with its backslash
  std::string against_root;          // the --against path with its backslash, "" without
  std::string described;             // what was checked, for the report
  std::set<std::string> directories;  // directories of the set that hold files ("\\", "\\DATA\\")
  std::set<std::string> all_directories;  // every directory of the set
};

// The drive letter the diskettes of a set are read through.
inline constexpr char SET_DRIVE = 'A';

// Finds and orders the diskettes (images given, or those of a folder): opens
// each read-only, reads its marker and checks its file system. False with a
// message for bad use (no image, an image that does not exist).
bool open_images(const Options& options, Set& set, std::string& error);
// A directory of the machine as a set of one: a diskette drive's medium is
// taken as its image; any other path is read through its drive.
bool open_directory(const std::string& path, Set& set, std::string& error);

// Reads the whole set: every file of every diskette, the fragments of split
// files across diskettes, every compressed stream; compares with the source
// when against_root is set. progress: one line a diskette on standard error.
void check_set(Set& set, bool progress);

// Lists the source's files that the set lacks (in the directories the set
// covers); each file of the set is compared as it is read (compare.h).
void find_missing_in_set(Set& set);

// The report: human text, or JSON for scripts.
void print_text(const Set& set);
void print_json(const Set& set);

// Shared helpers.
std::string dos_stamp(unsigned date, unsigned time);        // "1994-03-14 10:20:30"
std::string with_commas(std::uint64_t n);                   // 1457664 -> "1,457,664"
void add_finding(Set& set, Problem p, const std::string& path, int diskette, const std::string& detail);

}  // namespace vrcheck
