// The selection of a walk: completing a source entry into a source pattern,
// the tests a file passes in their order, and the paths of a walk level.
#include "vrlite/fs/selection.h"

#include <cstring>

#include "vrlite/fs/dos_services.h"

PreviewTotals previewTotals = {0, 0};
short anyFileFound = 0;

namespace {

bool has_wildcard(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

// Appends text to the 80-byte entry when the result fits; else leaves it.
void append_if_room(char* entry, const char* text) {
  // The text is joined in a separate PathText because entry is a bare buffer; a refused append
  // then leaves entry as it was. The + 1 carries the terminator over.
  PathText completed;
  if (completed.copy(entry) && completed.append(text)) std::memcpy(entry, completed.c_str(), completed.length() + 1);
}

}  // namespace

int drive_of(const char* path) {
  if (path[0] != '\0' && path[1] == ':') {
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    // "A" is 0x41, so "c:\DATA" is raised to "C" (0x43) and gives 3.
    return letter - 0x40;
  }
  return 0;
}

bool drive_not_ready(int drive) {
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  bool not_ready = free_bytes(drive) == FREE_BYTES_UNKNOWN;
  SetErrorMode(previous);
  return not_ready;
}

int complete_source_spec(char* entry) {
  if (has_wildcard(entry)) return 1;
  // Covers "C:\" and also "C:", which becomes "C:*.*", and an empty entry, which becomes "*.*".
  if (std::strlen(entry) <= 3) {
    append_if_room(entry, "*.*");
    return 1;
  }
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  dos::find_t found{};
  int result = 1;
  // This mask has no directory bit, so a path naming a directory fails here and goes on to the
  // second search.
  if (dos::_dos_findfirst(entry, FILE_SEARCH_MASK, &found) != 0) {
    if (free_bytes(drive_of(entry)) == 0xFFFFFFFFu) {
      // The wider mask also returns plain files, hence the test of the attribute found.
      result = -1;
    } else if (dos::_dos_findfirst(entry, SUBDIRECTORY_SEARCH_MASK, &found) == 0 && (found.attrib & dos::_A_SUBDIR)) {
      // When "\*.*" does not fit, entry stays without a pattern and the result is still 1.
      append_if_room(entry, "\\*.*");
    }
  }
  SetErrorMode(previous);
  return result;
}

bool passes_exclusions(const char* path, int do_exclusions) { return !do_exclusions || !is_excluded(path); }

bool passes_stamp(unsigned date, unsigned time, unsigned attributes, const DateWindow& window, int incremental) {
  return stamp_in_window(date, time, window) && (!incremental || (attributes & dos::_A_ARCH) != 0);
}

void cut_to_directory(PathText& pattern) {
  if (std::strchr(pattern.c_str(), '\\') != nullptr) {
    cut_after_last_backslash(pattern.chars);
  } else {
    // A bare "*.TXT" is cut to nothing, so names joined to it are relative to the current
    // directory.
    pattern.truncate(pattern.chars[0] != '\0' && pattern.chars[1] == ':' ? 2 : 0);
  }
}

bool entry_path(PathText& out, const char* pattern, const char* name) {
  PathText path;
  if (!path.copy(pattern)) return false;
  cut_to_directory(path);
  if (!path.append(name)) return false;
  out = path;
  return true;
}

// Entering "." or ".." would walk the same level or its parent again without end.
bool walks_into(const dos::find_t& entry) { return (entry.attrib & dos::_A_SUBDIR) != 0 && entry.name[0] != '.'; }

bool subdirectory_pattern(PathText& out, const char* directory, const char* name, const char* file_pattern) {
  PathText pattern;
  // "C:\DATA\", "SUB" and "*.TXT" give "C:\DATA\SUB\*.TXT".
  if (!pattern.copy(directory) || !pattern.append(name) || !pattern.append('\\') || !pattern.append(file_pattern))
    return false;
  out = pattern;
  return true;
}
