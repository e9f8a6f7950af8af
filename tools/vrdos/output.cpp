// vrdos output: buffered printing, DOS number, date and time forms, DOS error
// messages, and the path helpers the commands share.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/dos/services.h"
#include "tools/vrdos/vrdos.h"

namespace vrdos {

namespace {
// Gathers what the commands print in one buffer and turns DOS dates, times, error numbers and
// paths into the forms they share. say and say_raw add to g_out, which reaches standard output
// when it grows past 65536 bytes or when flush_output is called. complain flushes first and then
// writes to standard error, and report and check_drive end in it. split_spec cuts a path into
// directory and pattern, which find_all joins again for the DOS search.
std::string g_out;
}

void say(const char* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text would need, so text of 1024 characters or more is
  // cut to the 1023 that fit. A negative result adds nothing.
  if (n > 0) g_out.append(buf, static_cast<std::size_t>(n) < sizeof buf ? n : sizeof buf - 1);
  if (g_out.size() > 65536) flush_output();
}

// Takes a size and no format, so zero bytes and '%' pass unchanged and the 1023-character limit of
// say does not apply.
void say_raw(const char* data, std::size_t size) {
  g_out.append(data, size);
  if (g_out.size() > 65536) flush_output();
}

void flush_output() {
  std::fwrite(g_out.data(), 1, g_out.size(), stdout);
  std::fflush(stdout);
  g_out.clear();
}

int complain(const std::string& message) {
  // Buffered output goes out first, so the message appears after the lines printed before it.
  flush_output();
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// `writing` only picks the word in messages that can go either way; write protect, write fault and
// read fault have theirs fixed. The result is the 1 from complain, so a command can return it
// directly.
int report(int error, const std::string& path, bool writing) {
  std::string drive(1, drive_of(path));
  const char* rw = writing ? "writing" : "reading";
  switch (error) {
    case dos::ERROR_FILE_NOT_FOUND: return complain("File not found - " + path);
    case dos::ERROR_PATH_NOT_FOUND: return complain("Path not found - " + path);
    case dos::ERROR_TOO_MANY_OPEN_FILES: return complain("Too many files open");
    case dos::ERROR_ACCESS_DENIED: return complain("Access denied - " + path);
    case dos::ERROR_INVALID_DRIVE: return complain("Invalid drive specification");
    case dos::ERROR_CURRENT_DIRECTORY: return complain("Attempt to remove current directory - " + path);
    case dos::ERROR_NOT_SAME_DEVICE: return complain("Not same device");
    case dos::ERROR_WRITE_PROTECT: return complain("Write protect error writing drive " + drive);
    case dos::ERROR_NOT_READY: return complain(std::string("Not ready ") + rw + " drive " + drive);
    case dos::ERROR_NOT_DOS_DISK: return complain(std::string("Non-DOS disk error ") + rw + " drive " + drive);
    case dos::ERROR_WRITE_FAULT: return complain("Write fault error writing drive " + drive);
    case dos::ERROR_READ_FAULT: return complain("Read fault error reading drive " + drive);
    case dos::ERROR_GEN_FAILURE: return complain(std::string("General failure ") + rw + " drive " + drive);
    case dos::ERROR_SHARING_VIOLATION: return complain(std::string("Sharing violation ") + rw + " drive " + drive);
    case dos::ERROR_WRONG_DISK: return complain(std::string("Invalid disk change ") + rw + " drive " + drive);
    case dos::ERROR_HANDLE_DISK_FULL: return complain("Insufficient disk space");
    case dos::ERROR_FILE_EXISTS: return complain("File exists - " + path);
    case dos::ERROR_BAD_UNIT: return complain("Drive " + drive + ": is not a diskette drive");
    default: return complain("DOS error " + std::to_string(error) + " - " + path);
  }
}

int check_drive(const std::string& path) {
  // A path without a letter and colon in front names no drive, so there is nothing to check.
  if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0]))) return 0;
  if (dos::detail::drive_for(static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))))) return 0;
  return report(dos::ERROR_INVALID_DRIVE, path, false);
}

std::string commas(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left, this one included, are a multiple of
    // three: 1457664 gets one at i = 1 (six left) and i = 4 (three left).
    if (i && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string date_text(unsigned date) {
  char buf[16];
  // Day is bits 0-4, month bits 5-8 and the years since 1980 start at bit 9: 7359 is 14, 5, 31 and
  // gives "05-31-94". The remainder turns the year 2000 (20 + 80 = 100) into "00".
  std::snprintf(buf, sizeof buf, "%02u-%02u-%02u", (date >> 5) & 15, date & 31, ((date >> 9) + 80) % 100);
  return buf;
}

std::string time_text(unsigned time) {
  unsigned hour = time >> 11, minute = (time >> 5) & 63;
  char buf[16];
  // Hours 0 and 12 both print as 12, told apart by 'a' and 'p'. 12992 holds hour 6 and minute 22
  // and gives " 6:22a"; the low five bits, the seconds, are dropped.
  std::snprintf(buf, sizeof buf, "%2u:%02u%c", hour % 12 == 0 ? 12 : hour % 12, minute, hour < 12 ? 'a' : 'p');
  return buf;
}

char drive_of(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  // _getdrive counts from 1 for A, hence the minus one.
  return static_cast<char>('A' + dos::_getdrive() - 1);
}

bool has_wildcards(const std::string& path) { return path.find_first_of("*?") != std::string::npos; }

bool is_switch(const std::string& word) { return word.size() >= 2 && word[0] == '/'; }

bool is_directory(const std::string& path) {
  unsigned attributes = 0;
  // A path whose attributes cannot be read counts as no directory.
  return dos::_dos_getfileattr(path.c_str(), &attributes) == 0 && (attributes & dos::_A_SUBDIR);
}

std::string join(const std::string& dir, const std::string& name) {
  // A root such as "C:\" already ends in a backslash and must not get a second one.
  if (!dir.empty() && dir.back() == '\\') return dir + name;
  return dir + "\\" + name;
}

std::string full(const std::string& path) {
  char buf[128];
  if (dos::full_path(path.c_str(), buf, sizeof buf) == 0) return buf;
  return path;
}

int split_spec(const std::string& path, Spec& out) {
  // Clears the result first, so a failed call leaves no values from an earlier one.
  out = Spec{};
  std::string p = path.empty() ? std::string(".") : path;
  bool drive_only = p.size() == 2 && p[1] == ':';
  bool trailing = !p.empty() && (p.back() == '\\' || p.back() == '/');
  // The wildcard test comes first, so DOS is not asked for the attributes of a pattern.
  if (drive_only || trailing || (!has_wildcards(p) && is_directory(p))) {
    char buf[128];
    // "A:" becomes "A:.", the current directory of that drive.
    std::string d = drive_only ? p + "." : p;
    if (int r = dos::full_path(d.c_str(), buf, sizeof buf)) return r;
    out.dir = buf;
    out.pattern = "*.*";
    out.named_directory = true;
    return 0;
  }
  std::size_t cut = p.find_last_of("\\/");
  std::string dir, last;
  if (cut == std::string::npos) {
    bool has_drive = p.size() >= 2 && p[1] == ':';
    // "A:X.TXT" has no backslash but does have a drive: it splits into "A:." and "X.TXT".
    dir = has_drive ? p.substr(0, 2) + "." : ".";
    last = has_drive ? p.substr(2) : p;
  } else {
    // The backslash stays when it marks the root: "A:\X" gives "A:\", since "A:" alone would mean
    // the drive's current directory. "A:\X\*.TXT" gives "A:\X".
    dir = cut == 0 || (cut == 2 && p[1] == ':') ? p.substr(0, cut + 1) : p.substr(0, cut);
    last = p.substr(cut + 1);
  }
  char buf[128];
  if (int r = dos::full_path(dir.c_str(), buf, sizeof buf)) return r;
  out.dir = buf;
  out.pattern = last;
  return 0;
}

int find_all(const std::string& dir, const std::string& pattern, unsigned mask, std::vector<dos::find_t>& out) {
  out.clear();
  dos::find_t f;
  std::string spec = join(dir, pattern);
  unsigned r = dos::_dos_findfirst(spec.c_str(), mask, &f);
  // Finding nothing is a success with an empty list; other errors of the first search go back to
  // the caller.
  if (r == dos::ERROR_NO_MORE_FILES || r == dos::ERROR_FILE_NOT_FOUND) return 0;
  if (r) return static_cast<int>(r);
  do out.push_back(f);
  while (dos::_dos_findnext(&f) == 0);
  return 0;
}

}  // namespace vrdos
