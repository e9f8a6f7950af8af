// DOS paths: 8.3 names, and the resolution of a path against the current
// drive and the current directory of each drive. A resolved path never leaves
// its drive's root: ".." at the root stays at the root.
#include <cctype>

#include "platform/dos/services.h"

namespace dos::detail {

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool dos_name(std::string_view name, Wildcards wild, std::string* out) {
  // "NAME." is the name without extension, as DOS reads it.
  if (name.size() > 1 && name.back() == '.' && name.find('.') == name.size() - 1) name.remove_suffix(1);
  if (!split_name(name, NameChars::code_page, nullptr, wild)) return false;
  // A valid name is its base, the point and its extension as they stand:
  // its DOS form is the same characters in upper case.
  if (out) {
    out->resize(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) (*out)[i] = upper_char(name[i]);
  }
  return true;
}

std::string full_text(char letter, const Components& parts) {
  std::string s;
  s.reserve(64);
  s.push_back(letter);
  s.append(":\\");
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) s.push_back('\\');
    s.append(parts[i]);
  }
  return s;
}

namespace {

// Drive letter and the rest of the path; the letter is the current drive when none is given.
int split_drive(std::string_view path, char& letter, std::string_view& rest) {
  if (path.size() >= 2 && path[1] == ':') {
    unsigned char c = static_cast<unsigned char>(path[0]);
    if (!std::isalpha(c)) return ERROR_INVALID_DRIVE;
    letter = static_cast<char>(std::toupper(c));
    rest = path.substr(2);
  } else {
    letter = state().current;
    rest = path;
  }
  if (!drive_ptr(letter)) return ERROR_INVALID_DRIVE;
  return 0;
}

// Applies the components of `rest` to `parts`.
int walk(std::string_view rest, Components& parts) {
  std::size_t i = 0;
  while (i < rest.size()) {
    std::size_t j = i;
    while (j < rest.size() && !is_sep(rest[j])) ++j;
    std::string_view piece = rest.substr(i, j - i);
    i = j + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    // Made in place: no name to move into the list.
    if (!dos_name(piece, Wildcards::refused, &parts.emplace_back())) {
      parts.pop_back();
      return ERROR_PATH_NOT_FOUND;
    }
  }
  return 0;
}

std::size_t full_length(const Components& parts) {
  std::size_t n = 3;
  for (std::size_t i = 0; i < parts.size(); ++i) n += parts[i].size() + (i ? 1 : 0);
  return n;
}

}  // namespace

int resolve(std::string_view path, Path& out) {
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  std::string_view rest;
  int r = split_drive(path, out.letter, rest);
  if (r) return r;
  if (!rest.empty() && is_sep(rest[0]))
    out.parts.clear();
  else
    out.parts = state().cwd[out.letter - 'A'];
  // Room for the components of most paths at once, instead of growing by steps.
  out.parts.reserve(8);
  r = walk(rest, out.parts);
  if (r) return r;
  if (full_length(out.parts) > kMaxPath) return ERROR_PATH_NOT_FOUND;
  return 0;
}

int resolve_pattern(std::string_view path, Path& directory, std::string& pattern) {
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  std::string_view rest;
  int r = split_drive(path, directory.letter, rest);
  if (r) return r;
  std::size_t cut = rest.find_last_of("\\/");
  std::string_view dir = cut == std::string_view::npos ? std::string_view{} : rest.substr(0, cut + 1);
  std::string_view last = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
  if (!dir.empty() && is_sep(dir[0]))
    directory.parts.clear();
  else
    directory.parts = state().cwd[directory.letter - 'A'];
  r = walk(dir, directory.parts);
  if (r) return r;
  if (last.empty()) return ERROR_FILE_NOT_FOUND;
  if (last == "." || last == "..") {
    pattern.assign(last);
  } else if (!dos_name(last, Wildcards::allowed, &pattern)) {
    return ERROR_PATH_NOT_FOUND;
  }
  if (full_length(directory.parts) + pattern.size() + (directory.parts.empty() ? 0 : 1) > kMaxPath)
    return ERROR_PATH_NOT_FOUND;
  return 0;
}

}  // namespace dos::detail
