// Profile strings over INI files on DOS paths, read and written through the
// DOS layer in text mode. A file name without a drive or directory lives in
// the Windows directory. Sections and keys compare without regard to case;
// the rest of a file (comments, order, other sections) is kept as it is.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/win/internal.h"

namespace win::detail {

namespace {

// Reads and edits INI files as lists of text lines, with no cache between calls. Each read
// resolves the file name, loads all lines and scans for the section and key; each write does the
// same, changes the list in memory and rewrites the whole file. Untouched lines go back with their
// text unchanged, which is how comments survive. The integer reader is built on the string reader,
// and the functions without a file argument pass WIN.INI to the private ones.
std::string trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

// A name with a backslash, slash or colon is used as given. Otherwise "APP.INI" with the directory
// "C:\WINDOWS" becomes "C:\WINDOWS\APP.INI".
std::string resolve(LPCSTR file) {
  std::string name = file ? file : "";
  if (name.find('\\') != std::string::npos || name.find(':') != std::string::npos || name.find('/') != std::string::npos)
    return name;
  char dir[144] = "";
  GetWindowsDirectory(dir, sizeof dir);
  std::string path = dir;
  // A root directory already ends in a backslash and must not get a second one.
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path + name;
}

bool read_lines(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  dos::FILE* f = dos::fopen(path.c_str(), "rt");
  if (!f) return false;
  char buffer[1024];
  std::string pending;
  // One read returns at most 1023 characters, so longer lines are joined in pending until their
  // newline arrives.
  while (dos::fgets(buffer, sizeof buffer, f)) {
    pending += buffer;
    if (!pending.empty() && pending.back() == '\n') {
      pending.pop_back();
      if (!pending.empty() && pending.back() == '\r') pending.pop_back();
      lines.push_back(pending);
      pending.clear();
    }
  }
  // A last line without a newline still counts.
  if (!pending.empty()) lines.push_back(pending);
  dos::fclose(f);
  return true;
}

bool write_lines(const std::string& path, const std::vector<std::string>& lines) {
  // Opening for writing empties the file, so lines must hold its full contents by now.
  dos::FILE* f = dos::fopen(path.c_str(), "wt");
  if (!f) return false;
  bool ok = true;
  for (auto& l : lines) {
    if (dos::fputs(l.c_str(), f) < 0 || dos::fputc('\n', f) < 0) {
      ok = false;
      break;
    }
  }
  // Buffered text may reach the disk only on closing, so a failure here counts as a failed write.
  if (dos::fclose(f) != 0) ok = false;
  return ok;
}

// The name of a "[section]" line, or false.
bool section_name(const std::string& line, std::string* name) {
  std::string t = trim(line);
  if (t.size() < 2 || t[0] != '[') return false;
  // Text after the bracket is ignored: "[ Fonts ] x" names the section "Fonts".
  std::size_t close = t.find(']');
  if (close == std::string::npos) return false;
  *name = trim(t.substr(1, close - 1));
  return true;
}

// A "key=value" line's key and value, or false (comments, blank lines).
bool key_line(const std::string& line, std::string* key, std::string* value) {
  std::string t = trim(line);
  if (t.empty() || t[0] == ';') return false;
  // The first equals sign splits the line, so "a=b=c" has the value "b=c".
  std::size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  *key = trim(t.substr(0, eq));
  *value = trim(t.substr(eq + 1));
  return true;
}

// Strips one pair of matching quotes; a single quote character alone is left as it is.
std::string unquote(const std::string& v) {
  if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
    return v.substr(1, v.size() - 2);
  return v;
}

// Copies a list of zero-terminated names with a final zero.
int copy_list(const std::vector<std::string>& names, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  int pos = 0;
  for (auto& n : names) {
    // There must be room for the name, its zero and the final zero: a 3-letter name fits a buffer
    // of 5 but not of 4. Names are left out whole, never cut.
    if (pos + static_cast<int>(n.size()) + 1 >= size) break;
    std::memcpy(buffer + pos, n.data(), n.size());
    pos += static_cast<int>(n.size());
    buffer[pos++] = 0;
  }
  buffer[pos] = 0;
  if (pos + 1 < size) buffer[pos + 1] = 0;
  // The count includes each name's zero but not the final one: "AB" and "C" give 5.
  return pos;
}

}  // namespace

}  // namespace win::detail

using namespace win::detail;

// A null section lists the section names, and a null key lists the keys of the section. With both
// given, the first matching key wins and the default is used when there is none.
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, int size, LPCSTR file) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  std::vector<std::string> lines;
  // The result is not checked: a file that cannot be opened leaves no lines and so yields the
  // default or an empty list.
  read_lines(resolve(file), lines);
  std::vector<std::string> names;
  std::string current;
  bool in_section = false;
  for (auto& line : lines) {
    std::string name, k, v;
    if (section_name(line, &name)) {
      current = name;
      // A section that appears twice switches this on again, so reading covers both blocks.
      in_section = section && iequals(name, section);
      if (!section) names.push_back(name);
      continue;
    }
    if (!in_section || !key_line(line, &k, &v)) continue;
    if (!key) {
      names.push_back(k);
      continue;
    }
    if (iequals(k, key)) return static_cast<int>(copy_text(unquote(v), static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
  }
  if (!section || !key) return copy_list(names, buffer, size);
  return static_cast<int>(copy_text(default_value ? default_value : "", static_cast<WPARAM>(size),
                                    reinterpret_cast<LPARAM>(buffer)));
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int default_value, LPCSTR file) {
  char value[64];
  // Serves as a default unlikely to occur in a file, so a missing key can be told from a present
  // one.
  static const char missing[] = "\x01";
  GetPrivateProfileString(section, key, missing, value, sizeof value, file);
  if (std::strcmp(value, missing) == 0) return static_cast<UINT>(default_value);
  const char* p = value;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  long v = 0;
  // Stops at the first character that is no digit: "12abc" gives 12, and "abc" gives 0 rather than
  // the default.
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p - '0');
    // Ends the loop long before v could overflow; the digit that passed the limit is still
    // included.
    if (v > 0xFFFFFF) break;
    ++p;
  }
  // A negative number wraps into the unsigned result, and a caller gets it back by casting to int.
  return static_cast<UINT>(negative ? -v : v);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (!section) return TRUE;  // flushing the cache: nothing is cached
  std::string path = resolve(file);
  std::vector<std::string> lines;
  // A missing file reads as an empty list, so writing a value creates it.
  read_lines(path, lines);
  // Find the section.
  std::size_t start = lines.size(), end = lines.size();
  // start is the header's index, or lines.size() if there is none; end is the next header or the
  // end of the file. Only the first section of that name is edited.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (!section_name(lines[i], &name)) continue;
    if (start != lines.size()) {
      end = i;
      break;
    }
    if (iequals(name, section)) start = i;
  }
  // A null key removes the whole section, header included. If it does not exist, that is success
  // and the file is not rewritten.
  if (!key) {
    if (start == lines.size()) return TRUE;
    // The blank lines before the next section go with it.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(start), lines.begin() + static_cast<std::ptrdiff_t>(end));
    return write_lines(path, lines) ? TRUE : FALSE;
  }
  if (start == lines.size()) {
    if (!value) return TRUE;
    // Sets the new section apart with a blank line, unless the file is empty or already ends in
    // one.
    if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back("");
    lines.push_back(std::string("[") + section + "]");
    lines.push_back(std::string(key) + "=" + value);
    return write_lines(path, lines) ? TRUE : FALSE;
  }
  // Starting at the header puts the first key of an empty section directly below it. Otherwise a
  // new key follows the last one, ahead of trailing blank lines and comments.
  std::size_t last_key = start;
  for (std::size_t i = start + 1; i < end; ++i) {
    std::string k, v;
    if (!key_line(lines[i], &k, &v)) continue;
    last_key = i;
    // A match is rewritten with the spelling the key has in the file, or erased when value is
    // null. Later duplicates stay.
    if (!iequals(k, key)) continue;
    if (value)
      lines[i] = k + "=" + value;
    else
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    return write_lines(path, lines) ? TRUE : FALSE;
  }
  if (!value) return TRUE;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last_key + 1), std::string(key) + "=" + value);
  return write_lines(path, lines) ? TRUE : FALSE;
}

// The bare name makes resolve place WIN.INI in the Windows directory.
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
  return WritePrivateProfileString(section, key, value, "WIN.INI");
}
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, int size) {
  return GetPrivateProfileString(section, key, default_value, buffer, size, "WIN.INI");
}
UINT GetProfileInt(LPCSTR section, LPCSTR key, int default_value) {
  return GetPrivateProfileInt(section, key, default_value, "WIN.INI");
}
