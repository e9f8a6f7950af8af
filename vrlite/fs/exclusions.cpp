// The exclusion list's match: a file path against the patterns of the "What
// Not" list, and the upper-casing the exclusion dialog stores them with.
//
// A pattern with a backslash is a path pattern, split like a path into
// drive, directory, name and extension; one that names no file is taken as a
// directory (its files, not those of its subdirectories). A pattern without
// a backslash is a bare name and applies in every directory of every drive.
// Drive and directory, when the pattern has them, must be equal; name and
// extension must agree, with a comparison of its own for wildcards.
#include <cstring>

#include "vrlite/config/config_records.h"
#include "vrlite/fs/selection.h"

namespace {

// A path split the usual DOS way. A pattern with "\*.*" appended can be a
// little longer than a path, hence the room.
constexpr std::size_t PART_SIZE = 88;
struct PathParts {
  char drive[3];          // "C:" or empty
  char directory[PART_SIZE];  // "\DATA\SUB\" or empty
  char name[PART_SIZE];       // up to the last dot
  char extension[PART_SIZE];  // from the last dot on, the dot included, or empty
};

void copy_span(char* out, const char* from, std::size_t length) {
  if (length >= PART_SIZE) length = PART_SIZE - 1;
  std::memcpy(out, from, length);
  out[length] = '\0';
}

// Drive, then directory through the last backslash, then name and extension
// of what follows.
PathParts split_path(const char* path) {
  PathParts parts{};
  if (path[0] != '\0' && path[1] == ':') {
    copy_span(parts.drive, path, 2);
    path += 2;
  }
  const char* last_backslash = std::strrchr(path, '\\');
  const char* file = last_backslash ? last_backslash + 1 : path;
  copy_span(parts.directory, path, static_cast<std::size_t>(file - path));
  const char* dot = std::strrchr(file, '.');
  if (dot == nullptr) dot = file + std::strlen(file);
  copy_span(parts.name, file, static_cast<std::size_t>(dot - file));
  copy_span(parts.extension, dot, std::strlen(dot));
  return parts;
}

// A bare name: extension from its last dot on, name before it; no drive, no
// directory.
PathParts split_bare_name(const char* pattern) {
  PathParts parts{};
  const char* dot = std::strrchr(pattern, '.');
  if (dot == nullptr) dot = pattern + std::strlen(pattern);
  copy_span(parts.name, pattern, static_cast<std::size_t>(dot - pattern));
  copy_span(parts.extension, dot, std::strlen(dot));
  return parts;
}

bool has_wildcard(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

// A part of a pattern against the same part of the file. Without wildcards
// they must be equal. With them, character by character from the start: "?"
// takes any character, "*" takes the rest, anything else must be equal; the
// comparison also agrees as soon as either text ends (so AB? agrees with AB
// and ABCD).
bool agrees(const char* pattern, const char* file) {
  if (!has_wildcard(pattern)) return std::strcmp(pattern, file) == 0;
  for (; *pattern != '\0' && *file != '\0'; ++pattern, ++file) {
    if (*pattern == '*') return true;
    if (*pattern != '?' && *pattern != *file) return false;
  }
  return true;
}

bool names_a_file(const char* path) {
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  dos::find_t found{};
  bool found_file = dos::_dos_findfirst(path, FILE_SEARCH_MASK, &found) == 0;
  SetErrorMode(previous);
  return found_file;
}

// The parts of an exclusion pattern.
PathParts pattern_parts(const char* pattern) {
  if (std::strchr(pattern, '\\') == nullptr) return split_bare_name(pattern);
  char full[PART_SIZE];
  std::size_t length = std::strlen(pattern);
  copy_span(full, pattern, length);
  if (!has_wildcard(pattern) && !names_a_file(pattern)) {
    // A directory: the files directly in it.
    const char* rest = length > 0 && pattern[length - 1] == '\\' ? "*.*" : "\\*.*";
    std::strncat(full, rest, PART_SIZE - 1 - std::strlen(full));
  }
  return split_path(full);
}

bool entry_matches(const PathParts& entry, const PathParts& file) {
  return (entry.drive[0] == '\0' || std::strcmp(entry.drive, file.drive) == 0) &&
         (entry.directory[0] == '\0' || std::strcmp(entry.directory, file.directory) == 0) &&
         agrees(entry.extension, file.extension) && agrees(entry.name, file.name);
}

}  // namespace

bool is_excluded(const char* path) {
  if (configRoot == nullptr) return false;
  PathParts file = split_path(path);
  for (const ExclusionEntry* e = configRoot->exclusionList; e != nullptr && e->pattern[0] != '\0'; e = e->next) {
    if (entry_matches(pattern_parts(e->pattern), file)) return true;
  }
  return false;
}

void upcase_in_place(char* text) {
  for (char* c = text; *c != '\0'; ++c) {
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  }
}
