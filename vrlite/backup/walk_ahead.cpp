#include "vrlite/backup/walk_ahead.h"

#include <cstring>

#include "platform/win/windows.h"
#include "vrlite/fs/selection.h"

namespace {

// Every entry of a search, read to its end.
void list(const char* pattern, unsigned mask, std::vector<dos::find_t>& out) {
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  dos::find_t entry{};
  for (bool more = dos::_dos_findfirst(pattern, mask, &entry) == 0; more; more = dos::_dos_findnext(&entry) == 0)
    out.push_back(entry);
  SetErrorMode(previous);
}

// True when a pattern's name part is "*.*": its search finds every file of
// its directory.
bool takes_every_file(const PathText& pattern) {
  const char* text = pattern.c_str();
  const char* name = std::strrchr(text, '\\');
  name = name != nullptr ? name + 1 : (text[0] != 0 && text[1] == ':' ? text + 2 : text);
  return std::strcmp(name, "*.*") == 0;
}

}  // namespace

void WalkAhead::begin(const char* pattern, const char* destination, int include_subdirectories,
                      const char* file_pattern) {
  levels_.clear();
  passes_ = 0;
  include_subdirectories_ = include_subdirectories != 0;
  active_ = file_pattern_.copy(file_pattern);
  Level top;
  if (!active_ || !top.pattern.copy(pattern) || !top.destination.copy(destination)) {
    active_ = false;
    return;
  }
  top.pass = passes_++;
  levels_.push_back(std::move(top));
}

void WalkAhead::end() {
  levels_.clear();
  levels_.shrink_to_fit();
  active_ = false;
}

bool WalkAhead::next(std::uint64_t& turn, PathText& path, dos::find_t& entry) {
  while (active_ && !levels_.empty()) {
    Level& level = levels_.back();
    if (!level.listed) {
      if (include_subdirectories_ && takes_every_file(level.pattern)) {
        // One search for both: the files in their order, the subdirectories
        // in theirs, as the two searches of the walk find them.
        std::vector<dos::find_t> all;
        list(level.pattern.c_str(), FILE_SEARCH_MASK | dos::_A_SUBDIR, all);
        for (const dos::find_t& e : all)
          ((e.attrib & dos::_A_SUBDIR) != 0 ? level.subdirectories : level.files).push_back(e);
        level.subdirectories_listed = true;
      } else {
        list(level.pattern.c_str(), FILE_SEARCH_MASK, level.files);
      }
      level.listed = true;
    }
    if (level.next_file < level.files.size()) {
      std::size_t index = level.next_file++;
      entry = level.files[index];
      turn = turn_number(level.pass, static_cast<unsigned>(index));
      if (entry_path(path, level.pattern.c_str(), entry.name)) return true;
      continue;
    }
    // The files are done: the subdirectories follow, each a level of its
    // own, when the walk takes them.
    level.files.clear();
    level.files.shrink_to_fit();
    PathText directory = level.pattern;
    cut_to_directory(directory);
    if (include_subdirectories_ && !level.subdirectories_listed) {
      PathText all = directory;
      if (all.append("*.*")) list(all.c_str(), SUBDIRECTORY_SEARCH_MASK, level.subdirectories);
      level.subdirectories_listed = true;
    }
    Level below;
    bool found = false;
    while (!found && level.next_subdirectory < level.subdirectories.size()) {
      const dos::find_t& sub = level.subdirectories[level.next_subdirectory++];
      below.destination = level.destination;
      found = walks_into(sub) &&
              subdirectory_pattern(below.pattern, directory.c_str(), sub.name, file_pattern_.c_str()) &&
              below.destination.append(sub.name) && below.destination.append('\\');
    }
    if (!found) {
      levels_.pop_back();
      continue;
    }
    below.pass = passes_++;
    levels_.push_back(std::move(below));
  }
  return false;
}
