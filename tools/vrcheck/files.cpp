// The files of a set, diskette by diskette in the order of their numbers:
// each file read once, plain copies through, compressed ones decoded in full
// into a sink, files cut across diskettes followed from fragment to fragment
// as Restore follows them. As Restore does, a file whose first fragment is on
// the diskette being read waits until the rest of that diskette is done, so
// that each diskette is read once.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/dcl/dcl.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_name.h"
#include "tools/vrcheck/compare.h"
#include "tools/vrcheck/vrcheck.h"
#include "vrlite/compress/compressed_file.h"
#include "vrlite/compress/compression_job.h"

namespace vrcheck {

namespace {

// Every file, hidden, system and read-only ones included; every directory.
constexpr unsigned FILE_MASK = dos::_A_RDONLY | dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_ARCH;
constexpr unsigned DIRECTORY_MASK = dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_SUBDIR;
constexpr unsigned BLOCK = 32768;

struct Entry {
  std::string path;  // "\\DATA\\X.TXT"
  std::uint32_t size;
  unsigned date, time, attributes;
};

// The marker of a backup diskette, "~BACKUP~.nnn", which Restore never restores.
bool is_disk_marker(const char* name) {
  std::size_t length = sizeof MARKER_NAME - 1;
  return std::strncmp(name, MARKER_NAME, length) == 0 && (name[length] == '.' || name[length] == 0);
}

// The files below `root` + rel in the order Restore meets them: a
// directory's files, then each subdirectory, depth first.
void list_tree(Set& set, int diskette, const std::string& root, const std::string& rel, std::vector<Entry>& out,
               int depth) {
  set.all_directories.insert(rel);
  std::string pattern = root + rel.substr(1) + "*.*";
  dos::find_t f;
  bool any = false;
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  for (unsigned r = dos::_dos_findfirst(pattern.c_str(), FILE_MASK, &f); r == 0; r = dos::_dos_findnext(&f)) {
    if (f.attrib & dos::_A_SUBDIR) continue;
    if (is_disk_marker(f.name)) continue;
    // A damaged directory may hold a name no DOS file has ("..", "A\\B"):
    // it is told, never made into a path.
    if (!dos::detail::split_name(f.name, dos::detail::NameChars::code_page)) {
      add_finding(set, Problem::unreadable, rel + f.name, diskette, "its name is not a DOS name: it is not read");
      continue;
    }
    out.push_back({rel + f.name, f.size, f.wr_date, f.wr_time, static_cast<unsigned char>(f.attrib)});
    any = true;
  }
  if (any) set.directories.insert(rel);
  std::vector<std::string> below;
  for (unsigned r = dos::_dos_findfirst(pattern.c_str(), DIRECTORY_MASK, &f); r == 0; r = dos::_dos_findnext(&f))
    if ((f.attrib & dos::_A_SUBDIR) && dos::detail::split_name(f.name, dos::detail::NameChars::code_page))
      below.push_back(f.name);
  SetErrorMode(previous);
  if (depth > 32) return;
  for (const std::string& name : below) list_tree(set, diskette, root, rel + name + "\\", out, depth + 1);
}

std::string error_text(int error) { return dos::error_text(static_cast<unsigned>(error)); }

// The slot (0 or 1) of a path among the entries of a table, -1 when it has none.
int slot_of(const SplitTable& table, const std::string& path) {
  for (int i = 0; i < SPLIT_SLOTS; ++i)
    if (table.slot[i].name[0] != 0 && path == table.slot[i].name) return i;
  return -1;
}

// The run over one set.
class Walk {
 public:
  explicit Walk(Set& set) : set_(set) {}

  void run(bool progress) {
    std::size_t count = 0;
    for (const Diskette& d : set_.diskettes) count += d.used ? 1 : 0;
    std::size_t done = 0;
    for (std::size_t i = 0; i < set_.diskettes.size(); ++i) {
      if (!set_.diskettes[i].used) continue;
      ++done;
      if (progress && count > 3) {
        std::fprintf(stderr, "vrcheck: diskette %zu of %zu (%s)\n", done, count, set_.diskettes[i].shown.c_str());
      }
      check_diskette(static_cast<int>(i));
    }
    note_files_behind_missing();
  }

  // The fragment chain of one file, as the job's next-fragment hook sees it.
  struct Chain {
    Walk* walk;
    std::size_t file;   // index into set.files
    std::string full;   // "A:\\DATA\\X.DAT"
    short first;
    std::uint32_t first_time;
    int current;        // the diskette of the fragment being read
    bool broken = false;    // stopped before its last fragment (a finding says why)
    bool closed = false;    // reached the fragment whose entry goes on to 0
  };

  static int next_fragment(void* param) {
    Chain& c = *static_cast<Chain*>(param);
    return c.walk->follow(c);
  }

 private:
  const Diskette& diskette(int i) const { return set_.diskettes[static_cast<std::size_t>(i)]; }
  SetFile& file(std::size_t i) { return set_.files[i]; }

  // The diskette given with this number, -1 when none is (or it is not used).
  int index_of(int number) const {
    for (std::size_t i = 0; i < set_.diskettes.size(); ++i)
      if (set_.diskettes[i].used && set_.diskettes[i].has_marker && set_.diskettes[i].number == number)
        return static_cast<int>(i);
    return -1;
  }
  bool missing(int number) const {
    return std::find(set_.missing_numbers.begin(), set_.missing_numbers.end(), number) !=
           set_.missing_numbers.end();
  }

  // Puts diskette i in the set's drive, with its entries in the split table.
  void insert(int i) {
    const Diskette& d = diskette(i);
    if (d.drive) {
      dos::detail::mount(SET_DRIVE, d.drive);
      read_split_table(SET_DRIVE);
    } else {
      splitTable = d.table;
    }
  }

  std::string full_path(const std::string& path) const { return set_.root + path.substr(1); }

  std::size_t new_file(const Entry& e, int diskette) {
    SetFile f;
    f.path = e.path;
    f.stored = e.size;
    f.date = e.date;
    f.time = e.time;
    f.attributes = e.attributes;
    f.diskettes.push_back(diskette);
    set_.files.push_back(f);
    return set_.files.size() - 1;
  }

  void problem(std::size_t f, Problem p, int diskette, const std::string& detail) {
    file(f).ok = false;
    add_finding(set_, p, file(f).path, diskette, detail);
  }

  std::string number_text(int i) const {
    const Diskette& d = diskette(i);
    return d.has_marker ? "diskette " + std::to_string(d.number) : d.shown;
  }

  void check_diskette(int i) {
    insert(i);
    std::vector<Entry> entries;
    list_tree(set_, i, set_.root, "\\", entries, 0);
    set_.diskettes[static_cast<std::size_t>(i)].files = entries.size();
    const Diskette& d = diskette(i);
    const SplitTable table = splitTable;
    std::vector<std::pair<Entry, int>> heads;  // files whose first fragment is here
    std::vector<std::string> seen;
    for (const Entry& e : entries) {
      seen.push_back(e.path);
      int slot = slot_of(table, e.path);
      if (slot >= 0 && table.slot[slot].firstDisk == d.number) {
        heads.push_back({e, slot});
      } else if (slot >= 0) {
        continuation(i, e, table.slot[slot]);
      } else if (consumed_.count({i, e.path}) == 0 && !head_without_entry(i, e)) {
        whole(i, e);
      }
    }
    for (int slot = 0; slot < SPLIT_SLOTS; ++slot) {
      const SplitEntry& s = table.slot[slot];
      if (s.name[0] == 0 || s.firstDisk != d.number) continue;
      if (std::find(seen.begin(), seen.end(), std::string(s.name)) == seen.end()) {
        add_finding(set_, Problem::fragment_missing, s.name, i,
                    "the marker lists its first fragment, but the diskette does not hold the file");
      }
    }
    for (const auto& [e, slot] : heads) {
      insert(i);
      chain(i, e, slot);
    }
  }

  // A file of the marker that began on an earlier diskette. Read already when
  // its chain came here; otherwise the chain did not reach it, and why is
  // told once.
  void continuation(int i, const Entry& e, const SplitEntry& entry) {
    if (consumed_.count({i, e.path})) return;
    if (reported_.count(e.path)) return;  // its chain's problem is told already
    std::size_t f = new_file(e, i);
    file(f).split = true;
    int first = index_of(entry.firstDisk);
    if (first < 0) {
      if (missing(entry.firstDisk)) {
        file(f).ok = false;
        behind_missing_[entry.firstDisk].push_back(e.path);
        return;
      }
      problem(f, Problem::chain_open, i,
              "it goes on from diskette " + std::to_string(entry.firstDisk) + ", which was not given");
      return;
    }
    if (slot_of(diskette(first).table, e.path) < 0) {
      problem(f, Problem::chain_open, i,
              "it goes on from diskette " + std::to_string(entry.firstDisk) + ", whose marker does not list it");
      return;
    }
    problem(f, Problem::chain_open, i,
            "its fragment chain from diskette " + std::to_string(entry.firstDisk) + " does not come to it");
  }

  // A file not in the marker that the next diskette's marker says goes on
  // there: the first fragment of a file whose entry was lost here. Restore
  // would take it for a whole copy.
  bool head_without_entry(int i, const Entry& e) {
    const Diskette& d = diskette(i);
    if (!d.has_marker) return false;
    int next = index_of(d.number + 1);
    if (next < 0) return false;
    int slot = slot_of(diskette(next).table, e.path);
    if (slot < 0 || diskette(next).table.slot[slot].firstDisk != d.number) return false;
    std::size_t f = new_file(e, i);
    file(f).split = true;
    problem(f, Problem::chain_open, i,
            "its marker entry is missing on " + number_text(i) + ", while diskette " + std::to_string(d.number + 1) +
                " goes on with it: Restore would take this first fragment for the whole file");
    consumed_.insert({next, e.path});
    reported_.insert(e.path);
    return true;
  }

  // Reads a whole file: a plain copy through, a compressed one decoded.
  void whole(int i, const Entry& e) {
    std::size_t f = new_file(e, i);
    std::string full = full_path(e.path);
    Comparer compare(set_, file(f));
    int kind = compressed_file_kind(full.c_str());
    if (kind == FILE_UNREADABLE) {
      problem(f, Problem::unreadable, i, "its first bytes cannot be read: " + error_text(dos::_doserrno));
    } else if (kind == FILE_COMPRESSED) {
      file(f).compressed = true;
      StreamCheck check = check_compressed_file(full.c_str(), 0, 0, Comparer::sink, &compare, nullptr, nullptr);
      stream_findings(f, i, check);
    } else {
      read_plain(f, i, full, compare, nullptr);
    }
    compare.finish();
  }

  // Reads a plain file (with a chain: fragment after fragment) into the
  // comparison. The job's input carries the handle, as the fragments take it.
  void read_plain(std::size_t f, int i, const std::string& full, Comparer& compare, Chain* chain) {
    CompressionJob& job = compressionJob;
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
    job.input = dos::_open(full.c_str(), dos::_O_RDONLY | dos::_O_BINARY);
    SetErrorMode(previous);
    if (job.input == -1) {
      problem(f, Problem::unreadable, i, std::string("it cannot be opened: ") + dos::error_text(dos::_doserrno));
      return;
    }
    std::vector<char> block(BLOCK);
    std::uint64_t total = 0;
    for (;;) {
      int got = dos::_read(job.input, block.data(), BLOCK);
      if (got < 0) {
        problem(f, Problem::unreadable, chain ? chain->current : i,
                std::string("a read failed after ") + with_commas(total) + " bytes: " +
                    dos::error_text(dos::_doserrno));
        break;
      }
      if (got == 0) {
        if (chain == nullptr) break;
        dos::_close(job.input);
        job.input = -1;
        if (follow(*chain) != FRAGMENT_CONTINUE) break;
        continue;
      }
      total += static_cast<unsigned>(got);
      compare.feed(block.data(), static_cast<unsigned>(got));
    }
    if (job.input != -1) dos::_close(job.input);
    job.input = -1;
    file(f).size = total;
  }

  // What a checked stream says of its file.
  void stream_findings(std::size_t f, int i, const StreamCheck& check) {
    SetFile& sf = file(f);
    sf.size = check.decoded;
    if (!check.opened) {
      problem(f, Problem::unreadable, i, std::string("it cannot be opened: ") + dos::error_text(check.read_error));
    } else if (check.read_error != 0) {
      problem(f, Problem::unreadable, i,
              std::string("a read failed after ") + with_commas(check.decoded) + " bytes of output: " +
                  dos::error_text(check.read_error));
    } else if (check.result != dcl::CMP_NO_ERROR) {
      std::string what =
          check.cut_short ? "the stream ends before its end marker, after " + with_commas(check.decoded) +
                                " bytes of output: the file is cut short"
          : check.result == dcl::CMP_INVALID_MODE ? std::string("the stream is not in the binary mode of a backup")
          : check.result == dcl::CMP_INVALID_DICTSIZE
              ? std::string("the stream's dictionary size is none that implode writes")
              : "the stream is damaged after " + with_commas(check.decoded) + " bytes of output";
      problem(f, Problem::stream_not_ended, i, what);
    } else if (check.after_end != 0) {
      problem(f, Problem::data_after_end, i,
              with_commas(check.after_end) + (check.after_end == 1 ? " byte follows" : " bytes follow") +
                  " the stream's end marker");
    } else {
      sf.decoded = true;
    }
  }

  // A file cut across diskettes, from its first fragment on diskette i.
  void chain(int i, const Entry& e, int slot) {
    std::size_t f = new_file(e, i);
    file(f).split = true;
    Chain c{this, f, full_path(e.path), static_cast<short>(diskette(i).number),
            static_cast<std::uint32_t>(e.date) << 16 | e.time, i};
    Comparer compare(set_, file(f));
    int kind = compressed_file_kind(c.full.c_str());
    if (kind == FILE_UNREADABLE) {
      problem(f, Problem::unreadable, i, "its first bytes cannot be read: " + error_text(dos::_doserrno));
    } else if (kind == FILE_COMPRESSED) {
      file(f).compressed = true;
      StreamCheck check = check_compressed_file(c.full.c_str(), static_cast<short>(slot), 1, Comparer::sink, &compare,
                                                next_fragment, &c);
      if (!c.broken && file(f).ok) {
        stream_findings(f, c.current, check);
        if (check.opened && check.result == dcl::CMP_NO_ERROR &&
            splitTable.slot[compressionJob.split_index & 1].nextDisk != 0) {
          problem(f, Problem::data_after_end, c.current,
                  "the stream ends on " + number_text(c.current) + ", but its fragments go on to diskette " +
                      std::to_string(splitTable.slot[compressionJob.split_index & 1].nextDisk));
          file(f).decoded = false;
          pass_over_rest(c);
        }
      }
    } else {
      compressionJob.split_index = static_cast<short>(slot);
      read_plain(f, i, c.full, compare, &c);
    }
    if (c.broken) file(f).ok = false;
    file(f).stored = 0;
    for (int d : file(f).diskettes) file(f).stored += fragment_size(d, e.path);
    compare.finish();
  }

  // The size of the file's fragment on diskette d (by its directory entry).
  std::uint32_t fragment_size(int d, const std::string& path) {
    insert(d);
    dos::stat_t info{};
    return dos::_stat(full_path(path).c_str(), &info) == 0 ? info.size : 0;
  }

  // The fragments after the one where a stream ended: not read, but part
  // of the file (its chain's problem is told).
  void pass_over_rest(Chain& c) {
    short next = splitTable.slot[compressionJob.split_index & 1].nextDisk;
    std::string path = file(c.file).path;
    while (next != 0) {
      int d = index_of(next);
      if (d < 0) break;
      int slot = slot_of(diskette(d).table, path);
      if (slot < 0) break;
      consumed_.insert({d, path});
      file(c.file).diskettes.push_back(d);
      next = diskette(d).table.slot[slot].nextDisk;
    }
  }

  // At the end of a fragment: the next one, on the diskette its entry names.
  int follow(Chain& c) {
    SetFile& sf = file(c.file);
    short next = splitTable.slot[compressionJob.split_index & 1].nextDisk;
    if (next == 0) {
      c.closed = true;
      return FRAGMENT_STOP;
    }
    // A fragment that goes on was cut because its diskette was full.
    const Diskette& here = diskette(c.current);
    if (here.drive && here.cluster_bytes != 0) {
      dos::stat_t info{};
      dos::_stat(c.full.c_str(), &info);
      if (here.free_clusters != 0 || info.size % here.cluster_bytes != 0) {
        std::string why = here.free_clusters != 0
                              ? " with " + with_commas(static_cast<std::uint64_t>(here.free_clusters) * here.cluster_bytes) +
                                    " bytes free on the diskette"
                              : ", which leave its last cluster part empty";
        problem(c.file, Problem::fragment_short, c.current,
                "its fragment on " + number_text(c.current) + " holds " + with_commas(info.size) + " bytes" + why +
                    ": a fragment that goes on ends only where its diskette is full");
      }
    }
    int d = index_of(next);
    if (d < 0) {
      c.broken = true;
      reported_.insert(sf.path);
      if (missing(next)) {
        sf.ok = false;
        behind_missing_[next].push_back(sf.path);
      } else {
        problem(c.file, Problem::chain_open, c.current,
                "its marker entry on " + number_text(c.current) + " goes on to diskette " + std::to_string(next) +
                    ", which was not given");
      }
      return FRAGMENT_STOP;
    }
    insert(d);
    int error = 0;
    int taken = take_next_fragment(c.full.c_str(), c.first, c.first_time, &error);
    if (taken == NEXT_FRAGMENT_OPEN) {
      consumed_.insert({d, sf.path});
      sf.diskettes.push_back(d);
      c.current = d;
      return FRAGMENT_CONTINUE;
    }
    c.broken = true;
    reported_.insert(sf.path);
    const SplitTable& there = diskette(d).table;
    int slot = slot_of(there, sf.path);
    dos::stat_t info{};
    bool held = dos::_stat(c.full.c_str(), &info) == 0;
    if (taken == NEXT_FRAGMENT_NOT_LISTED) {
      std::string why = slot < 0 ? "does not list it"
                        : slot == 1
                            ? "lists it second, where Restore does not look for a fragment that goes on"
                            : "lists it as begun on diskette " + std::to_string(there.slot[slot].firstDisk);
      if (held && slot < 0) {
        why += ", though the diskette holds the file: Restore would take that fragment for a whole file";
        consumed_.insert({d, sf.path});
      }
      problem(c.file, Problem::chain_open, c.current,
              "its marker entry on " + number_text(c.current) + " goes on to diskette " + std::to_string(next) +
                  ", whose marker " + why);
    } else if (taken == NEXT_FRAGMENT_STALE) {
      problem(c.file, Problem::fragment_stale, d,
              "its fragment on " + number_text(d) +
                  " is stamped later than the first fragment: a later backup wrote it, and Restore gives the file up");
    } else if (error == dos::ERROR_FILE_NOT_FOUND || error == dos::ERROR_PATH_NOT_FOUND) {
      problem(c.file, Problem::fragment_missing, d, "the marker of " + number_text(d) +
                                                        " lists its next fragment, but the diskette does not hold it");
    } else {
      problem(c.file, Problem::unreadable, d,
              "its fragment on " + number_text(d) + " cannot be opened: " + dos::error_text(static_cast<unsigned>(error)));
    }
    return FRAGMENT_STOP;
  }

  // The missing diskettes' findings say which files run through them.
  void note_files_behind_missing() {
    for (Finding& finding : set_.findings) {
      if (finding.problem != Problem::missing_diskette) continue;
      for (auto& [number, paths] : behind_missing_) {
        if (finding.detail != "diskette " + std::to_string(number)) continue;
        std::string list;
        for (const std::string& p : paths) list += (list.empty() ? "" : ", ") + p;
        finding.detail += ", which " + list + (paths.size() == 1 ? " runs" : " run") + " through";
      }
    }
  }

  Set& set_;
  std::set<std::pair<int, std::string>> consumed_;  // fragments read as part of their chain
  std::set<std::string> reported_;                 // files whose chain's problem is told
  std::map<int, std::vector<std::string>> behind_missing_;
};

}  // namespace

void check_set(Set& set, bool progress) {
  Walk(set).run(progress);
  if (!set.against_root.empty()) find_missing_in_set(set);
}

}  // namespace vrcheck
