// The setup script: loading with its normalisation, and the lookups.
//
// Normalisation, byte by byte ("in quotes" starts clear):
//   ;        a comment: skipped up to the next LF, CR, NUL or 0x1A, which is
//            then handled as the next byte
//   blank    (space, TAB) kept only in quotes
//   CR       dropped
//   "        toggles "in quotes" and is kept
//   LF       the blanks, LFs and CRs after it are skipped; unless the next byte
//            starts a comment the line ends with a NUL, and one more NUL comes
//            before a section header; "in quotes" is cleared
//   other    kept
// The last byte of the file is never handled (it is normally the final line
// end), and the image ends with NUL, NUL, 0x1A.
//
// Keys and section names compare with each byte OR 0x20, which also equates
// pairs such as '[' and '{'. Every scan stops at the line's NUL, so no lookup
// reads past the image, whatever bytes the file held.
#include "install/inf/inf.h"

#include <cstring>

#include "install/copy/copy.h"
#include "install/install.h"
#include "platform/dos/dos.h"

LPINF pinfDefault = nullptr;

namespace {

constexpr unsigned char END_MARK = 0x1A;
constexpr int READ_CHUNK = 1024;

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// One byte compared as the script compares: OR 0x20 on both sides. The end of
// a line never matches.
bool same(char a, char b) { return a != 0 && b != 0 && (a | 0x20) == (b | 0x20); }

// TRUE when the first len(word) characters of text equal word.
bool starts_with(const char* text, const char* word) {
  for (; *word; ++text, ++word)
    if (!same(*text, *word)) return false;
  return true;
}

// Copies text[0..n) into out, cut at the buffer's size.
void copy_out(const char* text, std::size_t n, LPSTR out, int size) {
  if (!out || size <= 0) return;
  if (n > static_cast<std::size_t>(size - 1)) n = static_cast<std::size_t>(size - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
}

void clear_out(LPSTR out, int size) {
  if (out && size > 0) out[0] = 0;
}

// Where bytes come from while loading: a file through a 1024-byte buffer, or
// memory. get() gives -1 past the end; last() tells whether the byte taken
// last was the file's last byte.
class Source {
 public:
  Source(HFILE file, long size, char* buffer) : file_(file), size_(size), buffer_(buffer) {}
  Source(const unsigned char* bytes, long size) : size_(size), bytes_(bytes) {}

  int get() {
    if (count_ >= size_) return -1;
    int c;
    if (bytes_) {
      c = bytes_[count_];
    } else {
      // Refilled whenever the running count is a multiple of the buffer size.
      if (count_ % READ_CHUNK == 0) {
        UINT n = _lread(file_, buffer_, READ_CHUNK);
        if (n == static_cast<UINT>(HFILE_ERROR)) n = 0;
        filled_ = static_cast<long>(n);
      }
      long at = count_ % READ_CHUNK;
      if (at >= filled_) {  // the file is shorter than it said
        count_ = size_;
        return -1;
      }
      c = static_cast<unsigned char>(buffer_[at]);
    }
    ++count_;
    return c;
  }
  bool last() const { return count_ >= size_; }

 private:
  HFILE file_ = HFILE_ERROR;
  long size_ = 0;
  char* buffer_ = nullptr;
  long filled_ = 0;
  const unsigned char* bytes_ = nullptr;
  long count_ = 0;
};

// Normalises the bytes of src into out, which holds at least 2 * size + 3
// bytes (a line end can grow into two NULs); returns the image's length.
std::size_t normalise(Source& src, char* out) {
  std::size_t n = 0;
  bool in_quotes = false;
  int c = src.get();
  while (c >= 0 && !src.last()) {
    switch (c) {
      case ';':
        do c = src.get();
        while (c >= 0 && !src.last() && c != '\n' && c != '\r' && c != 0 && c != END_MARK);
        continue;
      case ' ':
      case '\t':
        if (in_quotes) out[n++] = static_cast<char>(c);
        break;
      case '\r':
        break;
      case '"':
        in_quotes = !in_quotes;
        out[n++] = '"';
        break;
      case '\n':
        do c = src.get();
        while (c >= 0 && !src.last() && is_space(c));
        if (c != ';') out[n++] = 0;
        if (c == '[') out[n++] = 0;
        in_quotes = false;
        continue;
      default:
        out[n++] = static_cast<char>(c);
        break;
    }
    c = src.get();
  }
  out[n++] = 0;
  out[n++] = 0;
  out[n++] = static_cast<char>(END_MARK);
  return n;
}

LPINF load(Source& src, long size) {
  // A line end may become two NULs, so the image can be longer than the file.
  DWORD room = static_cast<DWORD>(size) * 2 + 3;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, room);
  if (!block) return nullptr;
  char* image = static_cast<char*>(GlobalLock(block));
  if (!image) {
    GlobalFree(block);
    return nullptr;
  }
  normalise(src, image);
  return image;
}

LPINF image_or_default(LPINF inf) { return inf ? inf : pinfDefault; }

// The end of the line: its terminating NUL.
const char* line_end(const char* line) { return line + std::strlen(line); }

// The first unquoted ',' or '=' at or after p, or the line's end.
const char* next_separator(const char* p) {
  bool quoted = false;
  for (; *p; ++p) {
    if (*p == '"') quoted = !quoted;
    else if (!quoted && (*p == ',' || *p == '=')) return p;
  }
  return p;
}

// Copies the field that starts at p: leading blanks skipped, quotes toggling
// and dropped, up to the next unquoted separator, trailing blanks and quotes
// removed.
void copy_field(const char* p, LPSTR out, int size) {
  while (is_space(*p)) ++p;
  char field[1024];
  std::size_t n = 0;
  bool quoted = false;
  for (; *p; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && (*p == ',' || *p == '=')) break;
    if (n < sizeof field - 1) field[n++] = *p;
  }
  while (n > 0 && (is_space(field[n - 1]) || field[n - 1] == '"')) --n;
  copy_out(field, n, out, size);
}

}  // namespace

LPINF infLoadFile(HFILE file) {
  LONG size = _llseek(file, 0, 2);
  if (size == HFILE_ERROR || _llseek(file, 0, 0) == HFILE_ERROR) return nullptr;
  HLOCAL buffer_block = LocalAlloc(LMEM_FIXED, READ_CHUNK);
  if (!buffer_block) return nullptr;
  char* buffer = static_cast<char*>(LocalLock(buffer_block));
  Source src(file, size, buffer);
  LPINF image = buffer ? load(src, size) : nullptr;
  LocalUnlock(buffer_block);
  LocalFree(buffer_block);
  return image;
}

LPINF infLoadBytes(const unsigned char* bytes, std::size_t size) {
  if (size > 0x3FFFFFFF) return nullptr;
  Source src(bytes, static_cast<long>(size));
  return load(src, static_cast<long>(size));
}

LPINF INFOPEN(LPCSTR file) {
  char name[DISK_PATH_SIZE];
  if (!file) file = WSLOADSZ(436, name);
  // The name as given, then below the destination, then along PATH.
  char tries[4][DISK_PATH_SIZE];
  int count = 0;
  lstrcpyn(tries[count++], file, DISK_PATH_SIZE);
  if (szSetupPath[0]) {
    lstrcpyn(tries[count], szSetupPath, DISK_PATH_SIZE);
    CATPATH(tries[count], "SYSTEM", DISK_PATH_SIZE);
    if (CATPATH(tries[count], file, DISK_PATH_SIZE)) ++count;
    lstrcpyn(tries[count], szSetupPath, DISK_PATH_SIZE);
    if (CATPATH(tries[count], file, DISK_PATH_SIZE)) ++count;
  }
  HFILE fh = HFILE_ERROR;
  for (int i = 0; i < count && fh == HFILE_ERROR; ++i) fh = _lopen(tries[i], OF_READ);
  if (fh == HFILE_ERROR) {
    const char* path = dos::getenv("PATH");
    while (path && *path && fh == HFILE_ERROR) {
      const char* end = std::strchr(path, ';');
      std::size_t len = end ? static_cast<std::size_t>(end - path) : std::strlen(path);
      char candidate[DISK_PATH_SIZE];
      copy_out(path, len, candidate, sizeof candidate);
      if (candidate[0] && CATPATH(candidate, file, sizeof candidate)) fh = _lopen(candidate, OF_READ);
      path = end ? end + 1 : nullptr;
    }
  }
  if (fh == HFILE_ERROR) return nullptr;
  LPINF image = infLoadFile(fh);
  _lclose(fh);
  if (image && !pinfDefault) pinfDefault = image;
  return image;
}

void INFCLOSE(LPINF inf) {
  if (!inf) return;
  if (inf == pinfDefault) pinfDefault = nullptr;
  HGLOBAL block = GlobalHandle(inf);
  if (!block) return;
  GlobalUnlock(block);
  GlobalFree(block);
}

LPINF INFSETDEFAULT(LPINF inf) {
  LPINF previous = pinfDefault;
  pinfDefault = inf;
  return previous;
}

LPSTR INFFINDSECTION(LPINF inf, LPCSTR section) {
  char* p = image_or_default(inf);
  if (!p || !section) return nullptr;
  std::size_t len = std::strlen(section);
  while (static_cast<unsigned char>(*p) != END_MARK) {
    bool match = *p == '[' && starts_with(p + 1, section) && p[1 + len] == ']';
    p += std::strlen(p);
    while (*p == 0) ++p;
    if (match) return *p == '[' || static_cast<unsigned char>(*p) == END_MARK ? nullptr : p;
  }
  return nullptr;
}

BOOL INFGETPROFILESTRING(LPINF inf, LPCSTR section, LPCSTR key, LPSTR out, int size) {
  clear_out(out, size);
  if (!key) return FALSE;
  std::size_t key_len = std::strlen(key);
  for (LPSTR line = INFFINDSECTION(inf, section); line; line = INFNEXTLINE(line)) {
    if (!starts_with(line, key)) continue;
    const char* p = line + key_len;
    while (is_space(*p)) ++p;
    if (*p != '=') continue;
    ++p;
    if (*next_separator(p)) {
      // Several fields: the value as it stands.
      copy_out(p, std::strlen(p), out, size);
      return TRUE;
    }
    while (is_space(*p) || *p == '"') ++p;
    const char* end = line_end(p);
    while (end > p && (is_space(end[-1]) || end[-1] == '"')) --end;
    copy_out(p, static_cast<std::size_t>(end - p), out, size);
    return TRUE;
  }
  return FALSE;
}

BOOL INFLOOKUP(LPCSTR name, LPSTR out, int size) {
  clear_out(out, size);
  if (!name) return FALSE;
  const char* dot = std::strrchr(name, '.');
  if (!dot) return FALSE;
  char section[256];
  copy_out(name, static_cast<std::size_t>(dot - name), section, sizeof section);
  return INFGETPROFILESTRING(nullptr, section, dot + 1, out, size);
}

BOOL INFPARSEFIELD(LPCSTR line, int n, LPSTR out, int size) {
  clear_out(out, size);
  if (!line || n < 0) return FALSE;
  const char* first = next_separator(line);
  bool keyed = *first == '=';
  if (n == 0) {
    if (!keyed) return FALSE;
    copy_field(line, out, size);
    return TRUE;
  }
  const char* p = keyed ? first + 1 : line;
  for (int i = 1; i < n; ++i) {
    p = next_separator(p);
    if (!*p) return FALSE;
    ++p;
  }
  copy_field(p, out, size);
  return TRUE;
}

LPSTR INFNEXTLINE(LPCSTR line) {
  if (!line) return nullptr;
  const char* p = line;
  // A NUL followed by a blank does not end the line.
  for (;;) {
    p += std::strlen(p);
    if (p[1] == ' ') {
      ++p;
      continue;
    }
    break;
  }
  ++p;
  if (*p == 0) return nullptr;
  return const_cast<LPSTR>(p);
}

int INFLINECOUNT(LPCSTR line) {
  int n = 0;
  for (const char* p = line; p; p = INFNEXTLINE(p)) ++n;
  return n;
}

namespace {

void fix_up(HWND hwnd) {
  char text[TMP_SIZE];
  char value[TMP_SIZE];
  if (GetWindowText(hwnd, text, sizeof text) > 0 && INFLOOKUP(text, value, sizeof value)) SetWindowText(hwnd, value);
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) fix_up(child);
}

}  // namespace

void INFDLGFIXUP(HWND hwnd) {
  if (hwnd) fix_up(hwnd);
}
