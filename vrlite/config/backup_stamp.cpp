// Reading and writing the last-backup stamp, the first line of vorlanel.cfg.
#include "vrlite/config/backup_stamp.h"

#include <cstring>

#include "platform/win/windows.h"
#include "vrlite/app/app.h"
#include "vrlite/config/replace_file.h"

namespace {

inline constexpr unsigned long MAX_SETTINGS_FILE = 65536;

bool settings_path(char* path) { return program_file_path(path, "vorlanel.cfg") != FALSE; }

int rewrite_with_placeholder(bool keep_first_line);
bool stamp_line_in_place(const char* path);

}  // namespace

int read_backup_stamp(char* text) {
  text[0] = 0;
  char path[PATH_SIZE];
  if (!settings_path(path)) return 0;
  dos::FILE* file = dos::fopen(path, "rt");
  if (file == nullptr) return 0;
  char line[PATH_SIZE];
  int found = 0;
  if (dos::fgets(line, sizeof line, file) != nullptr && line[0] == '$') {
    std::strcpy(text, line + 1);
    found = 1;
  }
  dos::fclose(file);
  return found;
}

int write_backup_stamp() {
  char path[PATH_SIZE];
  if (!settings_path(path)) return 0;
  dos::FILE* file = dos::fopen(path, "r+t");
  if (file == nullptr) file = dos::fopen(path, "w+t");
  if (file == nullptr) return 0;

  int first = dos::fgetc(file);
  if (first != dos::EOF_ && (first != '$' || !stamp_line_in_place(path))) {
    // No stamp line yet, or one that a new stamp would not exactly cover (a
    // different length, a line end of LF alone): the file is rewritten with
    // the placeholder first, so that the lines behind it stay whole.
    dos::fclose(file);
    if (!rewrite_with_placeholder(first != '$')) return 0;
    file = dos::fopen(path, "r+t");
    if (file == nullptr) return 0;
  }
  dos::fseek(file, 0, 0);

  dos::dosdate_t date;
  dos::dostime_t time;
  dos::_dos_getdate(&date);
  dos::_dos_gettime(&time);
  char line[STAMP_TEXT_SIZE];
  format_stamp_line(date, time, line);
  bool written = dos::fputs(line, file) >= 0;
  if (dos::fclose(file) != 0) written = false;
  return written ? 1 : 0;
}

namespace {

// Writes the placeholder line and then the file's content, keeping its first
// line or not, under another name, and puts that in place of the file once it
// is complete.
int rewrite_with_placeholder(bool keep_first_line) {
  char path[PATH_SIZE];
  char temp[PATH_SIZE];
  char kept[PATH_SIZE];
  if (!settings_path(path) || !program_file_path(temp, "VORLANEL.$$$") || !program_file_path(kept, "VORLANEL.BAK")) {
    return 0;
  }
  dos::FILE* in = dos::fopen(path, "rt");
  if (in == nullptr) return 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, MAX_SETTINGS_FILE);
  char* content = block != nullptr ? static_cast<char*>(GlobalLock(block)) : nullptr;
  if (content == nullptr) {
    if (block != nullptr) GlobalFree(block);
    dos::fclose(in);
    return 0;
  }
  std::size_t size = dos::fread(content, 1, MAX_SETTINGS_FILE, in);
  bool readable = dos::ferror(in) == 0 && size < MAX_SETTINGS_FILE;
  dos::fclose(in);

  std::size_t from = 0;
  if (!keep_first_line) {
    while (from < size && content[from] != '\n') ++from;
    if (from < size) ++from;
  }
  bool written = false;
  if (readable) {
    dos::FILE* out = dos::fopen(temp, "wt");
    if (out != nullptr) {
      written = dos::fputs(STAMP_PLACEHOLDER, out) >= 0 && dos::fwrite(content + from, 1, size - from, out) == size - from;
      if (dos::fclose(out) != 0) written = false;
      if (!written) dos::remove(temp);
    }
  }
  GlobalUnlock(block);
  GlobalFree(block);
  if (!written) return 0;
  return replace_file(temp, path, kept);
}

// Whether the file begins with a stamp line of the placeholder's length
// ended by CR LF, which a new stamp can overwrite in place.
bool stamp_line_in_place(const char* path) {
  dos::FILE* file = dos::fopen(path, "rb");
  if (file == nullptr) return false;
  char line[sizeof STAMP_PLACEHOLDER + 1];
  std::size_t got = dos::fread(line, 1, sizeof line - 1, file);
  dos::fclose(file);
  const std::size_t length = sizeof STAMP_PLACEHOLDER - 2;  // "$" and 17 characters
  if (got != length + 2 || line[length] != '\r' || line[length + 1] != '\n') return false;
  return std::memchr(line, '\n', length) == nullptr && std::memchr(line, '\r', length) == nullptr;
}

}  // namespace

int insert_stamp_line() { return rewrite_with_placeholder(true); }
