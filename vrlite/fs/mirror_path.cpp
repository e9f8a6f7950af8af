// mirror_source_path: the source's directory path repeated below the
// destination.
#include "vrlite/fs/mirror_path.h"

#include <cstring>

#include "platform/dos/dos.h"
#include "platform/win/windows.h"
#include "vrlite/fs/selection.h"
#include "vrlite/fs/text.h"

namespace {

// Appends text[from, to) to path; false when it would not fit.
bool append_range(PathText& path, const char* from, const char* to) {
  // An empty or reversed range counts as success: for C:\*.TXT and A:\, first has been stepped
  // past last, and nothing is to be added.
  if (to <= from) return true;
  PathText part;
  std::size_t n = static_cast<std::size_t>(to - from);
  if (n > PathText::capacity) return false;
  std::memcpy(part.chars, from, n);
  part.chars[n] = 0;
  return path.append(part.c_str());
}

}  // namespace

const char* mirror_source_path(char* source, char* destination) {
  PathText src;
  PathText dest;
  if (!src.copy(source) || !dest.copy(destination)) return nullptr;
  const char* first = std::strchr(source, '\\');
  const char* last = std::strrchr(source, '\\');
  std::size_t dest_length = dest.length();
  bool dest_has_backslash = dest_length > 0 && dest.chars[dest_length - 1] == '\\';
  if (first != nullptr && dest_has_backslash) ++first;

  // With critical errors masked, a search on an empty drive fails back to this code instead of
  // raising a system box; the old mode returns before any exit.
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  bool ok = true;
  dos::find_t found{};
  if (std::strpbrk(source, "*?") != nullptr) {
    // The range stops before the last backslash, leaving the pattern out: C:\DATA\*.TXT adds only
    // \DATA to A:\BACK.
    if (first != nullptr) ok = append_range(dest, first, last);
  } else if (std::strlen(source) <= 3) {
    ok = src.append("*.*");
  } else if (dos::_dos_findfirst(source, FILE_SEARCH_MASK, &found) == 0) {
    if (first != nullptr) ok = append_range(dest, first, last);
  } else if (drive_not_ready(drive_of(source))) {
    ok = false;
  } else if (dos::_dos_findfirst(source, SUBDIRECTORY_SEARCH_MASK, &found) == 0 &&
             (found.attrib & dos::_A_SUBDIR) != 0) {
    if (first != nullptr) ok = append_range(dest, first, first + std::strlen(first));
    ok = ok && src.append("\\*.*");
  }
  SetErrorMode(previous);
  if (!ok) return nullptr;

  dest_length = dest.length();
  if (dest_length == 0 || dest.chars[dest_length - 1] != '\\') {
    if (!dest.append('\\')) return nullptr;
  }
  if (drive_not_ready(drive_of(dest.c_str()))) return nullptr;
  // Both buffers are written only after the last check, so a null return leaves them untouched;
  // first and last also point into source until here.
  std::memcpy(source, src.c_str(), src.length() + 1);
  std::memcpy(destination, dest.c_str(), dest.length() + 1);
  const char* pattern = std::strrchr(source, '\\');
  return pattern != nullptr ? pattern + 1 : source;
}
