// The files a backup walk will come to, in the walk's order, ahead of the
// walk: the entries of a level's files pass, then its subdirectories' levels
// one after the other, each taken as backup_tree takes them. A compressed
// backup reads the files it names ahead of their turns.
//
// Its searches are its own, each read to its end at once (so that none stays
// open beside the walk's own), with critical errors failing quietly: it
// changes nothing and shows nothing. What it names is only a guess at what
// the walk will meet; each turn checks its file itself.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dos/dos.h"
#include "vrlite/fs/text.h"

// Where a file's turn lies in a walk: the number of its level's files pass,
// in the order the walk begins them (0 for the source entry's own), and its
// place in that pass's search. Later turns have larger numbers.
inline std::uint64_t turn_number(unsigned pass, unsigned index) {
  return static_cast<std::uint64_t>(pass) << 32 | index;
}

class WalkAhead {
 public:
  // A walk from the source pattern into the destination directory (with
  // include_subdirectories and the file pattern of its subdirectories, as
  // backup_tree has them).
  void begin(const char* pattern, const char* destination, int include_subdirectories, const char* file_pattern);
  // Nothing more is named.
  void end();
  bool active() const { return active_; }

  // The next file entry of the walk: its turn number, full path and entry.
  // False at the end of the walk.
  bool next(std::uint64_t& turn, PathText& path, dos::find_t& entry);

 private:
  struct Level {
    PathText pattern;  // of its files pass
    PathText destination;
    unsigned pass;
    bool listed = false;
    std::vector<dos::find_t> files;
    std::size_t next_file = 0;
    bool subdirectories_listed = false;
    std::vector<dos::find_t> subdirectories;
    std::size_t next_subdirectory = 0;
  };
  std::vector<Level> levels_;  // the level being named and those above it
  unsigned passes_ = 0;        // passes numbered so far
  bool include_subdirectories_ = false;
  PathText file_pattern_;
  bool active_ = false;
};
